#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <random>
#include <string>

// Damages valid inputs for the fuzz tests of the readers of outside input. It is seeded: the same
// seed gives the same inputs on every machine and in every run, so a failure names an input that
// can be made again (the seed and the round).
class ByteMutator {
public:
    // `tokens` are byte sequences that mean something to the reader under test (a quote, a length
    // field, a thousand opening brackets); edits insert and overwrite them besides random bytes.
    explicit ByteMutator(std::uint32_t seed, QList<QByteArray> tokens = {});

    // A number in [0, bound).
    qsizetype below(qsizetype bound);

    // One to four edits: bytes overwritten, a token or a random byte inserted, a run of bytes
    // dropped, a run copied elsewhere.
    QByteArray mutate(QByteArray bytes);

    // The input split into pieces of 1 to `maxPiece` bytes, as a socket may hand it over.
    QList<QByteArray> pieces(const QByteArray &bytes, qsizetype maxPiece);

    // The input in hexadecimal, its first 400 bytes, for a failure's message.
    static std::string shown(const QByteArray &bytes);

private:
    QByteArray token();

    std::mt19937 m_random;
    QList<QByteArray> m_tokens;
};
