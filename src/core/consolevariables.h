#pragma once

// What the editor tells the console it starts, in the console's environment.
namespace ruko::consolevariables {

// The 1-based number of the script line that runs the user's program: that line
// alone gets the keyboard. Absent: no line does.
inline constexpr char kProgramLine[] = "RUKOJAVA_PROGRAM_LINE";
// The class that was only compiled (it is neither a program nor an applet); the
// console says so when every line ran well.
inline constexpr char kCompileOnly[] = "RUKOJAVA_COMPILE_ONLY";
// Set when the source is written in forms that javac accepts only from JDK 25 on
// (a compact source, an instance main) and the chosen javac is older: when javac
// rejects it, the console says which JDK it needs.
inline constexpr char kNeedsNewerJdk[] = "RUKOJAVA_NEEDS_NEWER_JDK";

} // namespace ruko::consolevariables
