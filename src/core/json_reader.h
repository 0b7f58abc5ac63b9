#pragma once

#include "core/json.h"

#include <QByteArrayView>
#include <QString>

// The one way the program turns text from outside (a peer's answer, a file, a message of another
// window) into a Json value. The nesting is limited while the text is read: every walk over a
// value (copies, comparisons, dump(), the records' readers) recurses once per level, so a value
// of a hundred thousand nested brackets would exhaust the stack long after it was parsed.
//
// The memory the values take can be limited too, and their number. A value costs far more than
// its text: "{}," is three bytes of text and some eighty bytes of containers, so an answer of many
// tiny values held within any cap of its text would still swell the process twentyfold, and every
// walk over the value, its end included, takes as long. The reader counts what each value takes as
// the library holds it (its slot in its container with the container's growth, its heap parts, the
// library's token buffers) and stops at the first value past either limit, before building it; a
// text too long for what is left is not read to its end.
namespace JsonReader {

// Far above any document the program reads or writes (theirs nest a few levels).
inline constexpr int maxDepth = 128;

struct Limits {
    int depth = maxDepth;
    // Bytes the values may take while they are read and once they are; 0 for no bound.
    qint64 memory = 0;
    // Values (scalars, texts, arrays and objects) in all; 0 for no bound.
    qint64 values = 0;
};

// A value read, or a discarded value (Json::is_discarded()) and why.
struct Reading {
    Json value;
    QString error;
    // Refused because its values would take more memory, or be more, than the limits allow.
    bool tooLarge = false;
};

// The value of `text` (UTF-8), or a discarded value when the text is not one whole JSON value or
// nests deeper than `depthLimit` arrays and objects; `error` then says why.
Json parse(QByteArrayView text, QString *error = nullptr, int depthLimit = maxDepth);
Reading read(QByteArrayView text, const Limits &limits);

// The same for CBOR. A text that is not UTF-8 is refused, as in JSON text.
Json parseCbor(QByteArrayView bytes, QString *error = nullptr, int depthLimit = maxDepth);
Reading readCbor(QByteArrayView bytes, const Limits &limits);

} // namespace JsonReader
