#pragma once

// A JDK without the Applet API, made from a real one by jlink: what JDK 26 and
// later look like to javac and java.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace ruko::test {

// Makes the image at `image` from the JDK in `home`; false, with the reason.
inline bool makeImageWithoutAppletApi(const QString &home, const QString &image, QString *problem)
{
    const QString jlink = home + "/bin/jlink";
    const QString jmods = home + "/jmods";
    if (home.isEmpty() || !QFileInfo(jlink).isExecutable() || !QFileInfo(jmods).isDir()) {
        *problem = "jlink or the jmods of the JDK are missing: " + jlink + ", " + jmods;
        return false;
    }
    // The four classes of java.applet and JApplet leave; the nested classes keep the
    // package, which java.desktop exports, so jlink accepts the image.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(jlink, {"--module-path", jmods, "--add-modules", "java.desktop,jdk.compiler,jdk.zipfs",
                    "--exclude-resources",
                    "/java.desktop/java/applet/Applet.class,"
                    "/java.desktop/java/applet/AppletContext.class,"
                    "/java.desktop/java/applet/AppletStub.class,"
                    "/java.desktop/java/applet/AudioClip.class,"
                    "glob:/java.desktop/javax/swing/JApplet*.class",
                    "--no-header-files", "--no-man-pages", "--output", image});
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        *problem = "jlink failed: " + QString::fromLocal8Bit(p.readAll());
    return ok;
}

} // namespace ruko::test
