#include "hash_collisions.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace HashCollisions {

namespace {

// The constants of libstdc++'s _Hash_bytes and of std::hash<std::string>'s seed.
constexpr std::uint64_t mul = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t seed = 0xc70f6907ULL;

std::uint64_t shiftMix(std::uint64_t v)
{
    return v ^ (v >> 47);
}

// The inverse of `mul` modulo 2^64, by Newton's steps (each doubles the bits that are right).
constexpr std::uint64_t inverseOfMul()
{
    std::uint64_t inverse = mul;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - mul * inverse;
    return inverse;
}
constexpr std::uint64_t mulInverse = inverseOfMul();
static_assert(mul * mulInverse == 1);

// What a word adds to the hash, and its inverse (the shift mix undoes itself: 2 * 47 > 64).
std::uint64_t mix(std::uint64_t word)
{
    return shiftMix(word * mul) * mul;
}
std::uint64_t unmix(std::uint64_t mixed)
{
    return shiftMix(mixed * mulInverse) * mulInverse;
}

bool isPlain(char c)
{
    return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
}

// The n-th first word: its digits in base 64 over letters, digits, '-' and '_'.
std::uint64_t firstWord(std::uint64_t n)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = digits[(n >> (6 * i)) & 63];
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// `count` pieces of two words that each lead the hash from `start` to one state, and that state.
std::pair<std::vector<std::string>, std::uint64_t> pieces(std::uint64_t start, std::size_t count)
{
    const std::uint64_t wanted = ((start ^ mix(firstWord(0))) * mul ^ mix(firstWord(1))) * mul;
    std::vector<std::string> found;
    found.reserve(count);
    for (std::uint64_t n = 0; found.size() < count; ++n) {
        if (n == std::uint64_t(1) << 48)
            throw std::runtime_error("no more colliding pieces");
        const std::uint64_t first = firstWord(n);
        const std::uint64_t afterFirst = (start ^ mix(first)) * mul;
        const std::uint64_t second = unmix((wanted * mulInverse) ^ afterFirst);
        char piece[16];
        std::memcpy(piece, &first, 8);
        std::memcpy(piece + 8, &second, 8);
        bool plain = true;
        for (int i = 8; i < 16 && plain; ++i)
            plain = isPlain(piece[i]);
        if (plain)
            found.emplace_back(piece, 16);
    }
    return {std::move(found), wanted};
}

} // namespace

std::vector<std::string> keys(std::size_t count)
{
    std::size_t side = 1;
    while (side * side < count)
        ++side;
    // The hash of a 32-byte text starts from the seed mixed with its length.
    const auto [firstHalves, middle] = pieces(seed ^ (32 * mul), side);
    const std::vector<std::string> secondHalves = pieces(middle, side).first;
    std::vector<std::string> found;
    found.reserve(count);
    for (std::size_t i = 0; found.size() < count; ++i)
        found.push_back(firstHalves[i / side] + secondHalves[i % side]);
    return found;
}

} // namespace HashCollisions
