#pragma once

#include "core/json_reader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <qcoro/qcorotask.h>

#include <memory>
#include <span>

class CancelFlag;

// An answer's bytes read as text: UTF-8 with each malformed sequence replaced by U+FFFD, as a text
// answer is delivered. The JSON reader refuses malformed UTF-8 anywhere in its text, so read from
// the bytes as they came, one character cut short would refuse a whole answer.
namespace AnswerText {

// The size of `bytes` once their malformed sequences are replaced: each maximal part of a sequence
// that cannot end well (one to three bytes) becomes the three bytes of U+FFFD, so a text may grow
// to three times its size.
qint64 repairedSize(QByteArrayView bytes);
// `bytes` with their malformed sequences replaced; the same bytes, not a copy, when they are UTF-8.
QByteArray repaired(QByteArray bytes);
// Appends `bytes` to `to` with their malformed sequences replaced.
void appendRepaired(QByteArray &to, QByteArrayView bytes);
// Overwrites each byte of each malformed sequence of `bytes` with `mask`: the text keeps its length
// and its well-formed characters, and a mask stands wherever a U+FFFD would.
void maskMalformed(std::span<char> bytes, char mask);

// The JSON value of an answer's body, kept under the reply cap `cap`: its malformed sequences
// replaced, the repaired copy within the room the cap leaves beside the body
// (NetSettings::answerRoom), then read within the limits of an answer
// (NetSettings::answerLimits); a large one on the JSON readers' pool (JsonTask), off the window's
// thread. A text whose repair would pass the room is refused as too large, unread. `cancel` (the
// request's) ends the reading as a refusal, as the window's close does.
QCoro::Task<JsonReader::Reading> readJson(QByteArray body, qint64 cap, std::shared_ptr<const CancelFlag> cancel = {});
// The same on the calling thread.
JsonReader::Reading readJsonNow(QByteArray body, qint64 cap, std::shared_ptr<const CancelFlag> cancel = {});

} // namespace AnswerText
