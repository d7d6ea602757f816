#pragma once

// What the editor tells the console it starts about the script, in the console's
// environment.
namespace ruko::scriptvariables {

// The 1-based number of the script line that runs the user's program (the line that
// gets the console's input line). Absent when no line runs one: an applet, a class
// that is only compiled.
inline constexpr char kProgramLine[] = "RUKOJAVA_PROGRAM_LINE";

// Set to the class name when the source holds neither a program nor an applet: the
// script only compiles it, and the console says so once javac has succeeded.
inline constexpr char kCompileOnly[] = "RUKOJAVA_COMPILE_ONLY";

} // namespace ruko::scriptvariables
