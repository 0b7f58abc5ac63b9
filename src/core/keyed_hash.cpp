/*
 * Turns a byte string into a 64-bit value: the key fills four words of state, the text is mixed in
 * eight bytes at a time, and the state is folded into one word. A hash object holds nothing but
 * its key, so calls do not affect each other. Two values can be compared only when they come from
 * the same key.
 */
#include "core/keyed_hash.h"

#include <QRandomGenerator>

namespace {

constexpr quint64 rotl(quint64 x, int b)
{
    // `b` must lie between 1 and 63: a shift by 64 bits is undefined.
    return (x << b) | (x >> (64 - b));
}

struct State {
    quint64 v0, v1, v2, v3;

    void round()
    {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void absorb(quint64 m)
    {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
};

// Takes at most 8 bytes and gives the same word on any machine: "ab" gives 0x6261, no bytes give
// 0.
quint64 littleEndian(const char *p, std::size_t n)
{
    quint64 word = 0;
    for (std::size_t i = 0; i < n; ++i)
        word |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    return word;
}

} // namespace

KeyedHash::KeyedHash(Key key)
    : m_key(key)
{
}

const KeyedHash &KeyedHash::ofProcess()
{
    // Drawn once per process, so a value means nothing to another run and must not be stored.
    static const KeyedHash hash([] {
        Key key;
        QRandomGenerator::system()->fillRange(&key.k0, 1);
        QRandomGenerator::system()->fillRange(&key.k1, 1);
        return key;
    }());
    return hash;
}

quint64 KeyedHash::operator()(std::string_view bytes) const noexcept
{
    State s{m_key.k0 ^ 0x736f6d6570736575ULL, m_key.k1 ^ 0x646f72616e646f6dULL, m_key.k0 ^ 0x6c7967656e657261ULL,
            m_key.k1 ^ 0x7465646279746573ULL};
    const char *p = bytes.data();
    // The size rounded down to a multiple of 8: of 13 bytes, 8 go through the loop and 5 remain.
    const std::size_t whole = bytes.size() & ~std::size_t(7);
    for (std::size_t at = 0; at < whole; at += 8)
        s.absorb(littleEndian(p + at, 8));
    // At most 7 bytes remain, so they never reach the top byte, which holds the size modulo 256.
    s.absorb((quint64(bytes.size()) << 56) | littleEndian(p + whole, bytes.size() - whole));
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}
