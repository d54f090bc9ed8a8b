// The name's number seeds a player's strategy and shuffles under a given
// seed: it must stay the 32-bit FNV-1a of the name's UTF-8 bytes, or runs
// with one seed would no longer replay the same games.

#include "player/RunOutput.h"

#include <gtest/gtest.h>

TEST(RunOutput, TheNameHashIsTheFnv1aOfTheNamesBytes) {
    const struct {
        QString Name;
        uint32_t Hash;
    } cases[] = {
        {"", 0x811c9dc5u},
        {"a", 0xe40c292cu},
        {"foobar", 0xbf9cf968u},
        // Two bytes in UTF-8: the same as the bytes 0xC3 0xA9.
        {QString::fromUtf8("\xc3\xa9"), (((0x811c9dc5u ^ 0xc3u) * 16777619u) ^ 0xa9u) * 16777619u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameHash(c.Name), c.Hash) << c.Name.toStdString();
}
