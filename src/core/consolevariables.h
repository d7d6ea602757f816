#pragma once

// What the editor tells the console it starts, in the console's environment.
namespace ruko::consolevariables {

// The 1-based number of the script line that runs the user's program: that line
// alone gets the keyboard. Absent: no line does.
inline constexpr char kProgramLine[] = "RUKOJAVA_PROGRAM_LINE";
// The class that was only compiled (it is neither a program nor an applet); the
// console says so when every line ran well.
inline constexpr char kCompileOnly[] = "RUKOJAVA_COMPILE_ONLY";

} // namespace ruko::consolevariables
