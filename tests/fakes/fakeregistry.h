/*
 * Serves registry reads from the keys table: openKey hands out handles that are 1-based indexes
 * into m_handles, and queryValue finds the key through that index. Opens and closes are only
 * counted, so a test compares openKeys with zero to see that every key was closed.
 */
#pragma once

#include "platform/registry.h"

#include <QHash>
#include <QList>
#include <cstring>

namespace ruko::test {

// Keys under HKEY_LOCAL_MACHINE with their values; records every open and the
// rights asked for, and counts the keys left open.
class FakeRegistry : public Registry
{
public:
    struct Value
    {
        quint32 type = kRegSz;
        QByteArray data;
    };
    QHash<QByteArray, QHash<QByteArray, Value>> keys;
    QList<QByteArray> opened;
    QList<quint32> rights;
    int openKeys = 0;

    long openKey(RegKey root, const QByteArray &subKey, quint32, quint32 access,
                 RegKey *key) override
    {
        opened.append(subKey);
        rights.append(access);
        // The open and its rights are recorded even when it fails; only keys listed in keys, under
        // HKEY_LOCAL_MACHINE, open.
        if (root != kHkeyLocalMachine || !keys.contains(subKey))
            return kErrorFileNotFound;
        m_handles.append(subKey);
        *key = RegKey(m_handles.size());
        ++openKeys;
        return kErrorSuccess;
    }

    long queryValue(RegKey key, const QByteArray &valueName, quint32 *type, char *data,
                    quint32 *size) override
    {
        const auto values = keys.value(m_handles.value(qsizetype(key) - 1));
        if (!values.contains(valueName))
            return kErrorFileNotFound;
        const Value &value = values[valueName];
        const auto needed = quint32(value.data.size());
        // A buffer that is too small gets the needed size and kErrorMoreData, so a caller can ask
        // again; e.g. 12 bytes against size 8 sets size to 12.
        if (needed > *size) {
            *size = needed;
            return kErrorMoreData;
        }
        std::memcpy(data, value.data.constData(), needed);
        *type = value.type;
        *size = needed;
        return kErrorSuccess;
    }

    long closeKey(RegKey) override
    {
        --openKeys;
        return kErrorSuccess;
    }

private:
    // Handles are never removed, so one stays usable after closeKey, and the same key opened twice
    // gets two handles.
    QList<QByteArray> m_handles;
};

} // namespace ruko::test
