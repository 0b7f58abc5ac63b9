#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>

// The value of an enumeration whose names are listed in index order in `names`, found by name.
// The table of names is built once per enumeration.
template<typename Enum, std::size_t Count>
std::optional<Enum> enumFromName(const char *const (&names)[Count], const QString &name)
{
    static const QHash<QString, Enum> byName = [&names] {
        QHash<QString, Enum> map;
        for (std::size_t i = 0; i < Count; ++i)
            map.insert(QString::fromLatin1(names[i]), static_cast<Enum>(i));
        return map;
    }();
    const auto it = byName.constFind(name);
    if (it == byName.constEnd())
        return std::nullopt;
    return *it;
}
