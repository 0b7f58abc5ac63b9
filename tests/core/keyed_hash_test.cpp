// The keyed hash behind the reader's table of keys: SipHash-2-4 as its authors define it.
#include "core/keyed_hash.h"

#include <gtest/gtest.h>

#include <string>

TEST(KeyedHash, givesTheReferenceValuesOfSipHash24)
{
    // The reference key 00 01 .. 0f and the messages 00 01 .. (n - 1) of the authors' test vectors.
    const KeyedHash hash({0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL});
    std::string message;
    for (int i = 0; i < 16; ++i)
        message += char(i);
    struct Case {
        std::size_t length;
        quint64 value;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL}, {2, 0x0d6c8009d9a94f5aULL},
        {3, 0x85676696d7fb7e2dULL},  {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hash(std::string_view(message).substr(0, c.length)), c.value) << c.length << " bytes";
}

TEST(KeyedHash, anotherKeyGivesOtherValues)
{
    const KeyedHash one({1, 2});
    const KeyedHash other({1, 3});
    EXPECT_NE(one("answer"), other("answer"));
    EXPECT_EQ(one("answer"), KeyedHash({1, 2})("answer"));
    EXPECT_EQ(KeyedHash::ofProcess()("answer"), KeyedHash::ofProcess()("answer"));
}
