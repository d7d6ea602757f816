/*
 * Finds and starts a system-information program, trying the registry's MSINFO PATH value first.
 * Next comes the Shared Tools Location folder with MSINFO32.EXE, used only if that file exists,
 * and last the first listed desktop tool found on the search paths. The first candidate found is
 * the only one started: if it fails, or nothing is found, the unavailable message is shown.
 * GetKeyValue reads a string or DWORD value through the Registry interface.
 */
#include "sysinfo.h"

#include "platform/msgbox.h"
#include "platform/programstarter.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QtEndian>

namespace ruko {

namespace {

const QString kTitle = QStringLiteral("Ruko Java");
const QString kUnavailable = QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");
const QString kMsinfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kMsinfoValue = QStringLiteral("PATH");
const QString kLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kLocationValue = QStringLiteral("MSINFO");
const QString kMsinfoFile = QStringLiteral("\\MSINFO32.EXE");

constexpr quint32 kBufferSize = 1024;

// The error text is dropped; only whether the start succeeded matters.
bool startProgram(ProgramStarter &starter, const QString &program, const QStringList &arguments)
{
    QString error;
    return starter.start(program, arguments, QString(), {}, &error);
}

void sayUnavailable(MsgBox &msgBox)
{
    msgBox.show(kUnavailable, MsgButtons::Ok, MsgIcon::None, kTitle);
}

} // namespace

// On Windows there is no fallback list. Elsewhere the tools are tried in this order, and
// gnome-control-center is given the info-overview argument.
QList<SysInfoTool> desktopSysInfoTools()
{
#ifdef Q_OS_WIN
    return {};
#else
    return {
        {QStringLiteral("hardinfo2"), {}},
        {QStringLiteral("hardinfo"), {}},
        {QStringLiteral("kinfocenter"), {}},
        {QStringLiteral("xfce4-about"), {}},
        {QStringLiteral("gnome-control-center"), {QStringLiteral("info-overview")}},
    };
#endif
}

// On failure KeyVal is cleared and false is returned. A value that is neither a string nor a DWORD
// still returns true, and KeyVal is left unchanged.
bool GetKeyValue(Registry &registry, RegKey KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal)
{
    RegKey key = 0;
    // Reading a value needs read rights only.
    if (registry.openKey(KeyRoot, KeyName.toLocal8Bit(), 0, kKeyRead, &key) != kErrorSuccess) {
        KeyVal.clear();
        return false;
    }
    char buffer[kBufferSize] = {};
    quint32 size = kBufferSize;
    quint32 type = 0;
    if (registry.queryValue(key, SubKeyRef.toLocal8Bit(), &type, buffer, &size) != kErrorSuccess) {
        KeyVal.clear();
        registry.closeKey(key);
        return false;
    }
    switch (type) {
    case kRegSz:
        // The text ends at the first NUL; the zeroed buffer always holds one after the value.
        KeyVal = QString::fromLocal8Bit(buffer, qsizetype(qstrnlen(buffer, kBufferSize)));
        break;
    case kRegDword:
        // The first four bytes are read as a little-endian number and written in decimal.
        KeyVal = QString::number(qFromLittleEndian<quint32>(buffer));
        break;
    default:
        break;
    }
    registry.closeKey(key);
    return true;
}

void StartSysInfo(const SysInfoServices &services)
{
    QString path;
    if (GetKeyValue(services.registry, kHkeyLocalMachine, kMsinfoKey, kMsinfoValue, path)) {
        // A path found in the registry is final: if starting it fails, only the message follows
        // and no other tool is tried.
        if (!startProgram(services.starter, path, {}))
            sayUnavailable(services.msgBox);
        return;
    }
    if (GetKeyValue(services.registry, kHkeyLocalMachine, kLocationKey, kLocationValue, path)) {
        // The location value names a folder; kMsinfoFile supplies the leading backslash. If that
        // file is missing, the search goes on to the desktop tools.
        path += kMsinfoFile;
        if (QFileInfo(path).isFile()) {
            if (!startProgram(services.starter, path, {}))
                sayUnavailable(services.msgBox);
            return;
        }
    }
    for (const SysInfoTool &tool : services.tools) {
        // When searchPaths is empty, Qt searches the system PATH.
        const QString program = QStandardPaths::findExecutable(tool.program, services.searchPaths);
        if (program.isEmpty())
            continue;
        if (!startProgram(services.starter, program, tool.arguments))
            sayUnavailable(services.msgBox);
        return;
    }
    sayUnavailable(services.msgBox);
}

} // namespace ruko
