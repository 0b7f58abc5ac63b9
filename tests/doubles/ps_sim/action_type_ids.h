#pragma once

#include <QString>

#include <optional>

// Photoshop's type ids: a four-character code packed into 32 bits, and string ids, which share
// the number of their character code where they have one ("document" and "Dcmn") and otherwise
// get a number of the running session.
namespace ActionTypeIds {

// Nothing when `code` is not four characters.
std::optional<int> fromCharId(const QString &code);
int fromStringId(const QString &name);
QString toStringId(int id);
QString toCharId(int id);

} // namespace ActionTypeIds
