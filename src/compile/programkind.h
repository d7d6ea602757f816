#pragma once

#include <QString>
#include <QStringView>

namespace ruko {

// What a compiled source is run as: an applet in the viewer, or a program with java.
struct ProgramKind
{
    bool program = false; // a top-level class has main and none extends an applet class
    QString mainClass;    // the class java starts, when a program
    bool package = false; // the source has a package declaration

    friend bool operator==(const ProgramKind &, const ProgramKind &) = default;
};

// Reads the source's code (comments and literals left out). A program is a source whose
// top-level classes extend neither Applet nor JApplet and one of which declares
// `public static void main(String[] ...)` of its own; its main class is fileClass when
// that one has main, else the first that has. Anything else is an applet.
ProgramKind programKind(QStringView source, QStringView fileClass);

} // namespace ruko
