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

// Read by the viewer: the editor's frame and its text area, "x,y,w,h" in physical
// screen pixels, and its device pixel ratio, by which the viewer scales the applet.
inline constexpr char kEditorFrame[] = "RUKOJAVA_EDITOR_FRAME";
inline constexpr char kEditorText[] = "RUKOJAVA_EDITOR_TEXT";
inline constexpr char kEditorScale[] = "RUKOJAVA_EDITOR_SCALE";
// The charset the editor wrote the page in, for the viewer.
inline constexpr char kPageEncoding[] = "RUKOJAVA_PAGE_ENCODING";

// A spare console, started hidden ahead of the next Compile, is told its spare id,
// and the script that the last compile wrote, by which it starts a spare viewer.
inline constexpr char kSpare[] = "RUKOJAVA_SPARE";
inline constexpr char kSpareScript[] = "RUKOJAVA_SPARE_SCRIPT";

// What differs from one start of a console to the next without making a spare made
// for one unfit for the other: the console's id, the words about the script, and
// the editor's place (the viewer reads it when it is handed the page).
inline constexpr const char *kPerRunVariables[] = {
    "RUKOJAVA_CONSOLE_ID", kProgramLine, kCompileOnly, kNeedsNewerJdk, kEditorFrame, kEditorText};
// What the viewer reads from its environment only once it has been handed a page.
inline constexpr const char *kViewerHandedVariables[] = {kEditorFrame, kEditorText, kPageEncoding};

} // namespace ruko::consolevariables
