#pragma once

// Helpers shared by the telephony engine's source files.
#include <QList>
#include <QString>

#include <exception>
#include <utility>

namespace olvex::sip_internal {

inline QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The registry keeps its entries in insertion order: small keyed lists.
template <class V> V *find(QList<std::pair<QString, V>> &list, const QString &key)
{
    for (auto &[k, v] : list) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

template <class V> const V *find(const QList<std::pair<QString, V>> &list, const QString &key)
{
    for (const auto &[k, v] : list) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

template <class V> void put(QList<std::pair<QString, V>> &list, const QString &key, V value)
{
    if (V *existing = find(list, key))
        *existing = std::move(value);
    else
        list.append({ key, std::move(value) });
}

template <class V> void erase(QList<std::pair<QString, V>> &list, const QString &key)
{
    list.removeIf([&](const auto &entry) { return entry.first == key; });
}

} // namespace olvex::sip_internal
