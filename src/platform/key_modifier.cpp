/*
 * Maps modifiers to texts and back through one table indexed by the enumeration's value. The
 * assertion checks its length only, not its order.
 */
#include "platform/key_modifier.h"

#include "core/enum_names.h"

namespace {

const char *const names[] = {"capsLock", "shift", "control", "alt", "meta", "fn"};
static_assert(std::size(names) == KeyModifiers::count);

} // namespace

namespace KeyModifiers {

QString name(KeyModifier modifier)
{
    return QString::fromLatin1(names[static_cast<int>(modifier)]);
}

std::optional<KeyModifier> fromName(const QString &name)
{
    return enumFromName<KeyModifier>(names, name);
}

} // namespace KeyModifiers
