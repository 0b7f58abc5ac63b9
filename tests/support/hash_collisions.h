#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Keys made to share one value of the standard library's std::hash<std::string>, as a sender who
// wants a table keyed by it to walk all of them on every lookup would make them. libstdc++ hashes
// a string with a murmur-like mix of 8-byte words whose every step can be undone: from a state of
// the hash, any first word fixes what the second must be for the state two words on to come out
// as wanted, and one first word in a few thousand gives a second word of printable characters.
// Pieces of two words that lead from one state to the same next state can follow each other in
// any combination: a list of such pieces for the first half of a key and one for the second give
// a key for each pair of them.
namespace HashCollisions {

// `count` distinct keys of 32 printable ASCII characters (no quote and no backslash, so each is
// a JSON text as it is) with one std::hash value.
std::vector<std::string> keys(std::size_t count);

} // namespace HashCollisions
