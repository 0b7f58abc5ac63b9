/*
 * Derives damaged inputs from valid ones with a seeded generator. All choices draw from that one
 * sequence through below(), so adding, dropping or reordering a draw changes every later input of
 * a seed.
 */
#include "support/byte_mutator.h"

#include <algorithm>
#include <utility>

ByteMutator::ByteMutator(std::uint32_t seed, QList<QByteArray> tokens)
    : m_random(seed)
    , m_tokens(std::move(tokens))
{
}

// A bound of 0 or 1 gives 0 without using up a number.
qsizetype ByteMutator::below(qsizetype bound)
{
    // mt19937's sequence is the same everywhere; the standard's distributions are not.
    return bound <= 1 ? 0 : static_cast<qsizetype>(m_random() % static_cast<std::uint32_t>(bound));
}

QByteArray ByteMutator::token()
{
    // Without tokens it is always one random byte; with them, one time in three.
    if (m_tokens.isEmpty() || below(3) == 0)
        return QByteArray(1, static_cast<char>(below(256)));
    return m_tokens.at(below(m_tokens.size()));
}

QByteArray ByteMutator::mutate(QByteArray bytes)
{
    const qsizetype edits = 1 + below(4);
    for (qsizetype edit = 0; edit < edits; ++edit) {
        const qsizetype at = below(bytes.size() + 1);
        switch (below(4)) {
        case 0: {
            const QByteArray with = token();
            // Near the end the overwriting grows the input: 3 bytes written at 4 of 5 replace one
            // and leave 7.
            bytes.replace(at, std::min(with.size(), bytes.size() - at), with);
            break;
        }
        case 1:
            bytes.insert(at, token());
            break;
        case 2:
            // A count past the end is cut short by remove().
            bytes.remove(at, 1 + below(8));
            break;
        default: {
            const QByteArray run = bytes.mid(below(bytes.size() + 1), 1 + below(16));
            bytes.insert(at, run);
            break;
        }
        }
    }
    return bytes;
}

QList<QByteArray> ByteMutator::pieces(const QByteArray &bytes, qsizetype maxPiece)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size();) {
        // At least 1, so the loop always advances, even for a maxPiece of 0. The last piece may be
        // shorter than drawn.
        const qsizetype size = 1 + below(maxPiece);
        out.append(bytes.mid(at, size));
        at += size;
    }
    return out;
}

std::string ByteMutator::shown(const QByteArray &bytes)
{
    constexpr qsizetype most = 400;
    return bytes.left(most).toHex().toStdString() + (bytes.size() > most ? "..." : "");
}
