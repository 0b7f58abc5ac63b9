#pragma once

#include "core/json.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <span>

class CancelFlag;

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
//
// Its work grows with the text alone, whatever the text: an object's repeated keys are found
// through a table keyed by a hash no sender can predict, and a reading can be cancelled as it goes.
namespace JsonReader {

// Far above any document the program reads or writes (theirs nest a few levels).
inline constexpr int maxDepth = 128;

// How often a reading looks at its cancel flag, in bytes of its text: often enough that a
// cancelled one ends within a millisecond, seldom enough that the look costs nothing.
inline constexpr qsizetype cancelCheckBytes = 16 << 10;

struct Limits {
    int depth = maxDepth;
    // Bytes the values may take while they are read and once they are; 0 for no bound.
    qint64 memory = 0;
    // Values (scalars, texts, arrays and objects) in all; 0 for no bound.
    qint64 values = 0;
    // Looked at every few KB of the text: once cancelled the reading ends as a refusal.
    std::shared_ptr<const CancelFlag> cancel = {};
};

// What a text from outside that comes with no cap of its own (a stored file, another window's
// message, an event's payload, a launch argument) may take once read: 64 MB besides five times
// the text (a long text takes about five times its length while it is read), and a million
// values, a thousand times what any such text holds.
inline constexpr qint64 textHeadroom = qint64(64) << 20;
inline constexpr qint64 textValues = 1000000;
Limits textLimits(qint64 textBytes);

// A value read, or a discarded value (Json::is_discarded()) and why.
struct Reading {
    Json value;
    QString error;
    // Refused because its values would take more memory, or be more, than the limits allow.
    bool tooLarge = false;
    // Refused because the reading was cancelled; `error` gives the reason.
    bool cancelled = false;
    // The comparisons of keys (and of their hashes) made to find the repeated keys of objects: the
    // measure of that work, which must grow with the members however their keys were chosen.
    qint64 keyComparisons = 0;
};

// A run of a text's bytes that a reading leaves out: where it starts, and its size.
struct Gap {
    qsizetype from = 0;
    qsizetype size = 0;
};

// The value of `text` (UTF-8) within `limits`, or a discarded value and why: the text is not one
// whole JSON value, nests deeper than the limit, would take more than the limits allow, or its
// reading was cancelled. With `gaps` (in the text's order, apart, none at its start or end) the
// text is read as if they were not there, and the limits hold as for that shorter text: a text
// read in place less some of its parts, with no copy of the rest.
Reading read(QByteArrayView text, const Limits &limits, std::span<const Gap> gaps = {});
// A text from outside with no cap of its own, within textLimits.
Reading readText(QByteArrayView text);

// The same for CBOR. A text that is not UTF-8 is refused, as in JSON text.
Reading readCbor(QByteArrayView bytes, const Limits &limits);

// Without bounds on memory or values: only for the program's own texts (the language files it
// ships), never for text from outside. The value, or a discarded value when the text is not one
// whole JSON value or nests deeper than `depthLimit` arrays and objects; `error` then says why.
Json parse(QByteArrayView text, QString *error = nullptr, int depthLimit = maxDepth);
Json parseCbor(QByteArrayView bytes, QString *error = nullptr, int depthLimit = maxDepth);

} // namespace JsonReader
