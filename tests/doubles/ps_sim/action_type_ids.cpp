/*
 * Turns names and four-character codes into 32-bit numbers and back. A name listed in the fixed
 * table takes the number packed from its code and touches no shared state. Another name gets the
 * next number of a process-wide counter, stored in two maps so that it can be looked up both ways,
 * under one mutex.
 */
#include "action_type_ids.h"

#include <QHash>

#include <mutex>

namespace ActionTypeIds {

namespace {

// String ids with a character code, as far as the simulated Action Manager uses them.
const QHash<QString, QString> &charCodes()
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("property"), QStringLiteral("Prpr")},  {QStringLiteral("document"), QStringLiteral("Dcmn")},
        {QStringLiteral("ordinal"), QStringLiteral("Ordn")},   {QStringLiteral("targetEnum"), QStringLiteral("Trgt")},
        {QStringLiteral("documentID"), QStringLiteral("DocI")}, {QStringLiteral("title"), QStringLiteral("Ttl ")},
        {QStringLiteral("resolution"), QStringLiteral("Rslt")}, {QStringLiteral("layer"), QStringLiteral("Lyr ")},
        {QStringLiteral("channel"), QStringLiteral("Chnl")},   {QStringLiteral("application"), QStringLiteral("capp")},
        {QStringLiteral("null"), QStringLiteral("null")},      {QStringLiteral("densityUnit"), QStringLiteral("#Rsl")},
        {QStringLiteral("pixelsUnit"), QStringLiteral("#Pxl")},
    };
    return codes;
}

// The first character lands in the highest byte: "Dcmn" gives 0x44636D6E. Needs four Latin-1
// characters, which fromCharId checks and the table's codes have. The uchar casts keep a byte
// above 0x7F from spreading its sign over the others.
int pack(const QString &code)
{
    const QByteArray bytes = code.toLatin1();
    return int((uint(uchar(bytes[0])) << 24) | (uint(uchar(bytes[1])) << 16) | (uint(uchar(bytes[2])) << 8)
               | uint(uchar(bytes[3])));
}

struct Session {
    std::mutex mutex;
    QHash<QString, int> ids;
    QHash<int, QString> names;
    // Below 0x01000000, so toCharId does not take a session number for a packed code.
    int next = 0x10000;
};

Session &session()
{
    static Session state;
    return state;
}

} // namespace

std::optional<int> fromCharId(const QString &code)
{
    if (code.size() != 4 || code.toLatin1().size() != 4)
        return std::nullopt;
    return pack(code);
}

int fromStringId(const QString &name)
{
    const auto code = charCodes().constFind(name);
    if (code != charCodes().constEnd())
        return pack(*code);
    Session &state = session();
    // Held over lookup and insertion, so two threads asking for one new name get the same number.
    std::lock_guard lock(state.mutex);
    auto found = state.ids.constFind(name);
    if (found != state.ids.constEnd())
        return *found;
    const int id = state.next++;
    state.ids.insert(name, id);
    state.names.insert(id, name);
    return id;
}

QString toCharId(int id)
{
    const uint value = uint(id);
    if (value < 0x01000000)
        return {};
    const char code[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QString::fromLatin1(code, 4);
}

QString toStringId(int id)
{
    for (auto it = charCodes().constBegin(); it != charCodes().constEnd(); ++it) {
        if (pack(it.value()) == id)
            return it.key();
    }
    Session &state = session();
    std::lock_guard lock(state.mutex);
    // An id never handed out gives an empty string.
    return state.names.value(id);
}

} // namespace ActionTypeIds
