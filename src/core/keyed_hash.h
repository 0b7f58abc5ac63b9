#pragma once

#include <QtGlobal>

#include <string_view>

// SipHash-2-4 of byte strings under a 128-bit key. Where a table is keyed by text from outside, a
// hash without a secret key can be inverted: whoever sends the text makes keys of one hash value
// at will, and every lookup walks all of them. Under a key drawn at random for each process the
// values cannot be predicted, so keys that collide cannot be made.
class KeyedHash {
public:
    struct Key {
        quint64 k0 = 0;
        quint64 k1 = 0;
    };

    explicit KeyedHash(Key key);
    // The hash under this process's key, drawn from the system's random source at first use.
    static const KeyedHash &ofProcess();

    quint64 operator()(std::string_view bytes) const noexcept;

private:
    Key m_key;
};
