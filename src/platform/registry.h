#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace ruko {

// A key handle as the Windows registry hands it out; root keys are fixed values.
using RegKey = quintptr;

// HKEY_LOCAL_MACHINE, sign-extended as Windows defines it on 64-bit systems.
inline constexpr RegKey kHkeyLocalMachine = RegKey(qintptr(qint32(0x80000002u)));

// Access rights: read only.
inline constexpr quint32 kKeyRead = 0x20019;

// Value types.
inline constexpr quint32 kRegSz = 1;
inline constexpr quint32 kRegDword = 4;

// Results, numbered as the Windows registry numbers them.
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorMoreData = 234;

// The registry, reduced to what reading one value needs. Names are bytes in the
// system's ANSI code page.
class Registry
{
public:
    virtual ~Registry() = default;
    // kErrorSuccess and the opened key in *key, or an error.
    virtual long openKey(RegKey root, const QByteArray &subKey, quint32 options, quint32 access,
                         RegKey *key) = 0;
    // *size holds the buffer's capacity on entry and the value's size on return.
    // A value larger than the buffer fails with kErrorMoreData.
    virtual long queryValue(RegKey key, const QByteArray &valueName, quint32 *type, char *data,
                            quint32 *size) = 0;
    virtual long closeKey(RegKey key) = 0;
};

// A registry without any keys: what every system but Windows has.
class EmptyRegistry : public Registry
{
public:
    long openKey(RegKey, const QByteArray &, quint32, quint32, RegKey *) override
    {
        return kErrorFileNotFound;
    }
    long queryValue(RegKey, const QByteArray &, quint32 *, char *, quint32 *) override
    {
        return kErrorFileNotFound;
    }
    long closeKey(RegKey) override { return kErrorSuccess; }
};

// This system's registry: the Windows registry, or an empty one elsewhere.
std::unique_ptr<Registry> makeSystemRegistry();

} // namespace ruko
