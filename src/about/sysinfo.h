#pragma once

#include "platform/registry.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruko {

class MsgBox;
class ProgramStarter;

// A desktop's system-information program and the arguments that open its overview.
struct SysInfoTool
{
    QString program;
    QStringList arguments;
};

// Tried in this order where the registry names no tool: none on Windows; elsewhere
// hardinfo2, hardinfo, kinfocenter, xfce4-about and GNOME Settings' overview panel.
QList<SysInfoTool> desktopSysInfoTools();

struct SysInfoServices
{
    SysInfoServices(Registry &r, ProgramStarter &s, MsgBox &m) : registry(r), starter(s), msgBox(m)
    {
    }
    Registry &registry;
    ProgramStarter &starter;
    MsgBox &msgBox;
    QList<SysInfoTool> tools = desktopSysInfoTools();
    QStringList searchPaths; // where the tools are looked for; empty: PATH
};

// Reads one registry value as text into KeyVal: a string as it is, a 32-bit number
// as unsigned decimal digits; any other type leaves KeyVal as it was. On failure
// KeyVal becomes empty and the result is false.
bool GetKeyValue(Registry &registry, RegKey KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal);

// Starts the system-information tool the registry names, or a desktop's own;
// otherwise says that none is available.
void StartSysInfo(const SysInfoServices &services);

} // namespace ruko
