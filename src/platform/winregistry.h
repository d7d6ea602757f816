#pragma once

#include "registry.h"

#ifdef Q_OS_WIN

namespace ruko {

// The Windows registry through RegOpenKeyExA, RegQueryValueExA and RegCloseKey.
class WinRegistry : public Registry
{
public:
    long openKey(RegKey root, const QByteArray &subKey, quint32 options, quint32 access,
                 RegKey *key) override;
    long queryValue(RegKey key, const QByteArray &valueName, quint32 *type, char *data,
                    quint32 *size) override;
    long closeKey(RegKey key) override;
};

} // namespace ruko

#endif
