#pragma once

#include <QList>
#include <QString>

#include <optional>

// A modifier of a hot key, in stored index order; the names are the texts of the hot key file and
// the system hot key service ("control", "alt").
enum class KeyModifier { capsLock, shift, control, alt, meta, fn };

namespace KeyModifiers {

inline constexpr int count = 6;

QString name(KeyModifier modifier);
std::optional<KeyModifier> fromName(const QString &name);

} // namespace KeyModifiers
