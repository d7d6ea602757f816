#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace ruko {

// What a compiled source is run as: an applet in the viewer, a program with java, or
// neither (a class for others, only compiled).
struct ProgramKind
{
    bool program = false;   // a top-level class has main and none extends an applet class
    QString mainClass;      // the class java starts, when a program
    bool package = false;   // the source has a package declaration
    bool applet = false;    // a top-level class extends Applet or JApplet
    QStringList bases = {}; // the classes that top-level classes extend, by simple name

    friend bool operator==(const ProgramKind &, const ProgramKind &) = default;
};

// JDK 25 launches a main that is not public, not static or without parameters, and a
// compact source (methods and fields outside any class).
inline constexpr int kFirstJdkWithSimpleMains = 25;

// Reads the source's code (comments and literals left out). A program is a source whose
// top-level classes extend neither Applet nor JApplet and one of which declares a main
// that the JDK of jdkRelease launches (0: not known, as JDK 17): before JDK 25
// `public static void main(String[] ...)`; from JDK 25 any non-private `void main`
// taking a String[] or nothing, where one without static needs a class that java can
// make an object of. Its main class is fileClass when that one has main, else the
// first that has; for a compact source, fileClass.
ProgramKind programKind(QStringView source, QStringView fileClass, int jdkRelease = 0);

// Whether the source is a program only from JDK 25 on (a compact source, or a main
// that only JDK 25 launches) and jdkRelease is older (0: not known, as JDK 17).
bool needsJdkWithSimpleMains(QStringView source, QStringView fileClass, int jdkRelease);

// Whether a class of the source extends an applet through classes of its folder
// (class Game extends MyApplet, MyApplet extends Applet). `sourceOf` gives the text of
// the folder's source for a class name, or nothing.
using SourceOf = std::function<std::optional<QString>(const QString &className)>;
bool extendsAppletThroughFolder(const ProgramKind &kind, const SourceOf &sourceOf);

// The kind of a source among the folder's sources: a class that extends an applet of
// the folder is an applet; one that inherits a main that java launches from a class
// of the folder (class Hello extends Base, Base declaring main) is a program run as
// itself. Cycles and classes without a source end the search.
ProgramKind programKindInFolder(QStringView source, QStringView fileClass, int jdkRelease,
                                const SourceOf &sourceOf);

} // namespace ruko
