#pragma once

#include "core/json_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class CancelFlag;

// Finds the picture's text in an engine's answer without building the answer's document, so that
// the picture is copied once out of the answer: a JSON parser would copy it into its own buffer
// first, and build a batch's other pictures as values only to drop them.
//
// The answer's top level is read by the JSON reader's rules, so the scan and the reader never
// disagree on which text is the picture: a leading byte-order mark is passed over, key names are
// compared as they read once their escapes are undone, and a repeated key takes its last value.
// What the scan passes over is judged by the reader all the same: the rest of the answer (read in
// place, the picture's contents and the pictures not taken left out) must be the object it reads.
// The scan counts the values it passes as the reader counts them and stops where the reader would
// stop, holds nothing for what it passes over but where the pictures it leaves out lie, and looks
// at the reading's cancel flag as often as the reader does, in every pass over the answer. A
// picture's text that is not plain base64 (escapes, bytes above ASCII) is read out of its place as
// the reader reads it, and malformed UTF-8 in the rest is masked in place, not copied.
class AnswerScan {
public:
    // A text of an answer read in place: `holder` is the answer itself (or, for a text the scan
    // leaves to the reader, such as one with escapes, the text as the reader reads it) and the text
    // lies at [from, from + size).
    struct Text {
        QByteArray holder;
        qsizetype from = 0;
        qsizetype size = 0;
        QByteArrayView text() const { return QByteArrayView(holder).sliced(from, size); }
    };

    // The first element of the top-level list `key` ("images"), or with `single` the top-level
    // text `key` ("image"), as the JSON reader finds it in the answer read as a text answer (its
    // malformed UTF-8 replaced). Nothing when the answer is not a JSON object or holds no such
    // text, when the answer is past `limits` once read (their memory counts beside the answer's
    // own), or when the reading is cancelled through them. The answer's malformed UTF-8 outside
    // the picture is masked in it; an answer held with others is copied first, which counts
    // against the limits.
    static std::optional<Text> textOf(QByteArray answer, const std::string &key, bool single,
                                      const JsonReader::Limits &limits = {});

private:
    // A run of the answer's bytes: where it starts, and its size.
    using Span = std::pair<qsizetype, qsizetype>;

    struct Found {
        // The contents of the picture's text.
        Span picture;
        // Whether they stand in JSON as they mean, and hold only what base64 can (printable ASCII,
        // no escape): the contents of any other text are the reader's to read.
        bool plain = false;
        // How many of the runs left out of the rest lie before the picture's contents.
        qsizetype gapsBefore = 0;
    };

    // `answer` must outlive the scan.
    AnswerScan(QByteArrayView answer, const JsonReader::Limits &limits);

    // Where the last top-level `key`'s text (`single`) or its list's first element lies. Nothing
    // when the answer holds no such text or is not an object as far as the scan reads it, when it
    // holds more values than the limits allow, or when the reading is cancelled.
    std::optional<Found> find(const std::string &key, bool single);
    // Masks the malformed UTF-8 sequences of the answer outside its gaps in `answer` (the bytes
    // the scan reads), copying it first when it is held with others, which takes `memory` (0: no
    // bound); false when the copy would pass it, or when the reading is cancelled.
    bool maskRest(QByteArray &answer, qint64 &memory);
    // Whether the answer less its gaps reads as an object within `limits`.
    bool restIsObject(const JsonReader::Limits &limits) const;
    // The size of the text whose contents lie at `contents` as the reader reads them (escapes
    // undone, malformed UTF-8 replaced), and the text appended to `out` when given. Nothing when
    // the reader refuses it, or when the reading is cancelled.
    std::optional<qint64> readText(Span contents, QByteArray *out);

    // The value of the key at the scan's place: the picture when it is a text, or a list whose
    // first element is a text; `found` stays empty otherwise. False where the scan cannot go on.
    bool pictureText(std::optional<Found> &found);
    bool pictureList(std::optional<Found> &found);
    // Leaves the text just passed, with the comma before it, out of the rest; `joined` when the
    // element before was left out too, so that one gap holds both.
    bool leaveOut(const char *comma, bool joined);
    // The contents of the text that starts at the scan's place, and whether they are plain; false
    // when the text does not end.
    bool text(Span &contents, bool &plain);
    bool skipValue();
    bool skipScalar();
    void skipSpace();
    bool at(char c) const { return m_p < m_end && *m_p == c; }
    bool eat(char c);
    // One more value of the answer: false once they are more than the limits allow.
    bool counted();
    // Looks at the cancel flag once the scan has gone far enough since the last look. Once
    // cancelled, the scan stands at the answer's end, where every further step fails.
    bool live();
    // Looks at the cancel flag now: false once the reading is cancelled.
    bool lookAtFlag();
    // The bytes the gaps' list takes, its growth included.
    qint64 gapsHeld() const;

    // The answer's bytes; they move once, when a shared answer is copied to be masked.
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    std::shared_ptr<const CancelFlag> m_cancel;
    qint64 m_valueLimit;
    qint64 m_memoryLimit;
    qint64 m_values = 0;
    // The values in the gaps, which the reading of the rest does not see.
    qint64 m_leftOut = 0;
    // What the reading of the rest leaves out: the pictures not taken, and the picture's contents.
    // The first few (the picture's, and a batch's others, which join into one) lie in the scan
    // itself: they take nothing of the limits, as the reader takes nothing for a short picture.
    static constexpr qsizetype inlineGaps = 4;
    QVarLengthArray<JsonReader::Gap, inlineGaps> m_gaps;
    const char *m_nextLook;
    bool m_cancelled = false;
};
