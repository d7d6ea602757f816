/*
 * Passes each registry call straight to the ANSI Win32 function, casting the opaque RegKey handles
 * to HKEY and back, and returns that call's own status code.
 */
#include "winregistry.h"

#ifdef Q_OS_WIN

#include <windows.h>

namespace ruko {

long WinRegistry::openKey(RegKey root, const QByteArray &subKey, quint32 options, quint32 access,
                          RegKey *key)
{
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExA(reinterpret_cast<HKEY>(root), subKey.constData(), options,
                                  REGSAM(access), &opened);
    // The out key is written only on success, so on failure the caller's handle is left as it was.
    if (rc == ERROR_SUCCESS)
        *key = reinterpret_cast<RegKey>(opened);
    return rc;
}

long WinRegistry::queryValue(RegKey key, const QByteArray &valueName, quint32 *type, char *data,
                             quint32 *size)
{
    DWORD valueType = 0;
    // The size goes in as the buffer's capacity and comes back as the size the call reported, and
    // it is written back whatever the status.
    DWORD valueSize = *size;
    const LONG rc = RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName.constData(), nullptr,
                                     &valueType, reinterpret_cast<BYTE *>(data), &valueSize);
    *type = valueType;
    *size = valueSize;
    return rc;
}

long WinRegistry::closeKey(RegKey key)
{
    return RegCloseKey(reinterpret_cast<HKEY>(key));
}

} // namespace ruko

#endif
