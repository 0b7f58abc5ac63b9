#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Keys made to share one value of the standard library's std::hash<std::string>, as a sender who
// wants a table keyed by it to walk all of them on every lookup would make them. libstdc++ hashes
// a string with a murmur-like mix of 8-byte words whose every step can be undone: for a 16-byte
// key, any first word fixes what the second must be for the hash to come out as wanted, and one
// first word in a few thousand gives a second word of printable characters.
namespace HashCollisions {

// `count` distinct keys of 16 printable ASCII characters (no quote and no backslash, so each is
// a JSON text as it is) with one std::hash value.
std::vector<std::string> keys(std::size_t count);

} // namespace HashCollisions
