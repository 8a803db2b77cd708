// What the link keeps of the encoder's output under a box: in order, and
// bounded in memory however the boxes and the drains take turns.

#include "encoder_link/core/KeptOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::size_t kLimit = 1024;
constexpr std::size_t kRead = 64;

// Keeps reads of `kRead` numbered bytes until the store refuses; returns the
// next number.
unsigned Fill(KeptOutput& kept, unsigned next) {
    while (kept.MakeRoom()) {
        const std::size_t before = kept.Memory();
        std::string read(kRead, '\0');
        for (char& byte : read) {
            byte = static_cast<char>(next++ % 251);
        }
        kept.Append(read.data(), read.size());
        EXPECT_EQ(kept.Memory(), before) << "grown after the room was made";
    }
    return next;
}

// A box opens while the last one's output still drains, again and again: the
// store takes no more memory than the bound and one read, and hands out
// every byte once, in order.
TEST(KeptOutput, BoxesWhileItDrainsNeverTakeMoreThanTheBound) {
    KeptOutput kept(kLimit, kRead);
    unsigned written = Fill(kept, 0);
    EXPECT_GE(kept.Unread(), kLimit);
    EXPECT_LE(kept.Unread(), kLimit + kRead);
    unsigned read = 0;
    for (const std::size_t drained : {kRead, kLimit / 2, kLimit - kRead, std::size_t{1}, kLimit}) {
        for (std::size_t i = 0; i < drained && kept.Unread() > 0; ++i, ++read) {
            ASSERT_EQ(static_cast<unsigned char>(kept.Front()[0]), read % 251) << read;
            kept.Consume(1);
        }
        written = Fill(kept, written); // the next box
        EXPECT_LE(kept.Memory(), kept.MostMemory()) << "after draining " << drained;
        EXPECT_LE(kept.Unread(), kLimit + kRead);
    }
    while (kept.Unread() > 0) {
        ASSERT_EQ(static_cast<unsigned char>(kept.Front()[0]), read % 251) << read;
        kept.Consume(1);
        ++read;
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(kept.Memory(), 0u) << "its memory goes back once all is read";
}

TEST(KeptOutput, RefusesOnlyAtTheBoundOfUnreadBytes) {
    KeptOutput kept(kLimit, kRead);
    Fill(kept, 0);
    const std::size_t full = kept.Unread();
    kept.Consume(full - kLimit + 1); // one below the bound
    EXPECT_TRUE(kept.MakeRoom());
    kept.Consume(kept.Unread());
    EXPECT_TRUE(kept.MakeRoom());
    kept.Clear();
    EXPECT_EQ(kept.Unread(), 0u);
    EXPECT_EQ(kept.Memory(), 0u);
}

} // namespace
