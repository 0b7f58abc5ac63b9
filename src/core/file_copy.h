#pragma once

#include <QString>

namespace FileCopy {

// Copies `source` to `target` byte for byte, replacing what was there as a whole: a reader of
// `target` sees the old file or the new one, never a part. Reads in pieces, so a picture file of
// any size costs little memory. False when the source cannot be read or the target written.
bool replacing(const QString &source, const QString &target);

} // namespace FileCopy
