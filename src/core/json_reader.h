#pragma once

#include "core/json_fwd.h"

#include <QByteArrayView>
#include <QString>

// The one way the program turns text from outside (a peer's answer, a file, a message of another
// window) into a Json value. The nesting is limited while the text is read: every walk over a
// value (copies, comparisons, dump(), the records' readers) recurses once per level, so a value
// of a hundred thousand nested brackets would exhaust the stack long after it was parsed.
namespace JsonReader {

// Far above any document the program reads or writes (theirs nest a few levels).
inline constexpr int maxDepth = 128;

// The value of `text` (UTF-8), or a discarded value (Json::is_discarded()) when the text is not
// one whole JSON value or nests deeper than `depthLimit` arrays and objects; `error` then says why.
Json parse(QByteArrayView text, QString *error = nullptr, int depthLimit = maxDepth);

// The same for CBOR. A text that is not UTF-8 is refused, as in JSON text.
Json parseCbor(QByteArrayView bytes, QString *error = nullptr, int depthLimit = maxDepth);

} // namespace JsonReader
