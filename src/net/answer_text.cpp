#include "net/answer_text.h"

#include "core/json_task.h"
#include "core/number_text.h"
#include "net/net_settings.h"

#include <algorithm>
#include <optional>

namespace AnswerText {

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";
constexpr qsizetype replacementSize = sizeof replacement - 1;

// The length of the well-formed sequence at `p`; for a malformed one, minus the length of its
// maximal part that could have begun a well-formed sequence (the bytes one U+FFFD stands for).
int sequenceAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong form, no surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // No overlong form, nothing past U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int taken = 1; taken < length; ++taken) {
        if (p + taken >= end || p[taken] < low || p[taken] > high)
            return -taken;
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

// Hands each run of well-formed text of `bytes` to `run` and counts a malformed part with `bad`.
template<typename Run, typename Bad>
void walk(QByteArrayView bytes, Run run, Bad bad)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    const unsigned char *start = p;
    while (p < end) {
        const int length = sequenceAt(p, end);
        if (length > 0) {
            p += length;
            continue;
        }
        run(start, p);
        bad();
        p -= length;
        start = p;
    }
    run(start, end);
}

// The size of `bytes` repaired, and their repair made at that size: for text already found not to
// be UTF-8, so a large answer is checked once and walked once for each.
qint64 sizeOnceRepaired(QByteArrayView bytes)
{
    qint64 size = 0;
    walk(
        bytes, [&](const unsigned char *from, const unsigned char *to) { size += to - from; },
        [&] { size += replacementSize; });
    return size;
}

QByteArray repairOf(QByteArrayView bytes, qint64 size)
{
    QByteArray text;
    text.reserve(qsizetype(size));
    appendRepaired(text, bytes);
    return text;
}

// The body as UTF-8 within the room its cap leaves beside it, or the reading that refuses it.
struct Repair {
    QByteArray text;
    std::optional<JsonReader::Reading> refused;
};

Repair repairWithin(QByteArray body, qint64 cap)
{
    if (QByteArrayView(body).isValidUtf8())
        return {std::move(body), std::nullopt};
    // The repaired copy is held beside the body until it is whole.
    const qint64 room = NetSettings::answerRoom(cap, body.size());
    const qint64 size = sizeOnceRepaired(body);
    if (size > room)
        return {{},
                JsonReader::Reading{Json(Json::value_t::discarded),
                                    QStringLiteral("its text would take more than %1 with its malformed UTF-8 replaced")
                                        .arg(NumberText::byteSize(room)),
                                    true}};
    return {repairOf(body, size), std::nullopt};
}

} // namespace

void appendRepaired(QByteArray &to, QByteArrayView bytes)
{
    walk(
        bytes,
        [&](const unsigned char *from, const unsigned char *end) {
            to.append(reinterpret_cast<const char *>(from), qsizetype(end - from));
        },
        [&] { to.append(replacement, replacementSize); });
}

void maskMalformed(std::span<char> bytes, char mask)
{
    const auto *start = reinterpret_cast<const unsigned char *>(bytes.data());
    // The bytes of a malformed part lie between the end of one well-formed run and the start of
    // the next.
    const unsigned char *wellFormedEnd = start;
    walk(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())),
        [&](const unsigned char *from, const unsigned char *end) {
            std::fill(bytes.begin() + (wellFormedEnd - start), bytes.begin() + (from - start), mask);
            wellFormedEnd = end;
        },
        [] {});
}

qint64 repairedSize(QByteArrayView bytes)
{
    return bytes.isValidUtf8() ? bytes.size() : sizeOnceRepaired(bytes);
}

QByteArray repaired(QByteArray bytes)
{
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    return repairOf(bytes, sizeOnceRepaired(bytes));
}

JsonReader::Reading readJsonNow(QByteArray body, qint64 cap, std::shared_ptr<const CancelFlag> cancel)
{
    Repair repair = repairWithin(std::move(body), cap);
    if (repair.refused)
        return std::move(*repair.refused);
    JsonReader::Limits limits = NetSettings::answerLimits(cap, repair.text.size());
    limits.cancel = std::move(cancel);
    return JsonReader::read(repair.text, limits);
}

QCoro::Task<JsonReader::Reading> readJson(QByteArray body, qint64 cap, std::shared_ptr<const CancelFlag> cancel)
{
    if (body.size() < JsonTask::inlineBytes)
        co_return readJsonNow(std::move(body), cap, std::move(cancel));
    // The check of a large answer, and its repair, take their while too: on the readers' pool.
    auto repair = std::make_shared<Repair>();
    JsonReader::Limits repairLimits;
    repairLimits.cancel = cancel;
    auto repairing = JsonTask::run(std::move(repairLimits), [body = std::move(body), cap, repair](const JsonReader::Limits &) mutable {
        *repair = repairWithin(std::move(body), cap);
    });
    co_await repairing;
    if (repair->refused)
        co_return std::move(*repair->refused);
    JsonReader::Limits limits = NetSettings::answerLimits(cap, repair->text.size());
    limits.cancel = std::move(cancel);
    auto reading = JsonTask::read(std::move(repair->text), limits);
    co_return co_await reading;
}

} // namespace AnswerText
