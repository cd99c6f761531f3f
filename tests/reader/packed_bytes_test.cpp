/*
 * Checks PackedBytes against a plain string holding the same bytes: whatever goes in through a
 * packer must come back the same by range, by pieces and by comparison. Offsets sit on and around
 * the block borders, and the last test covers empty values and storage shared by copies.
 */
#include "reader/packed_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kolvaro::reader {
namespace {

constexpr std::size_t BLOCK = PackedBytes::BLOCK;

// Three and a half blocks whose bytes tell each position apart.
std::string content() {
    std::string bytes(3 * BLOCK + BLOCK / 2, '\0');
    // The cast keeps the low eight bits, so i * 131 alone would repeat every 256 bytes. The second
    // term shifts the pattern: byte 0 is 0, but byte 1024 is 1.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
    return bytes;
}

TEST(PackedBytes, ReadsBackAnyRange) {
    const std::string bytes = content();
    PackedBytes::Packer packer;
    // Appended in pieces that do not line up with the blocks.
    for (std::size_t at = 0; at < bytes.size(); at += 100'003)
        packer.append(std::string_view(bytes).substr(at, 100'003));
    const PackedBytes packed = packer.finish();
    ASSERT_EQ(packed.size(), bytes.size());
    EXPECT_EQ(packed, bytes);

    struct Range {
        std::size_t offset, count;
    };
    // BLOCK - 1 with 2 bytes crosses one border, and 5 with 2 * BLOCK + 9 runs from the first
    // block into the third. An empty range at the very end is valid.
    for (const Range r : {Range{0, 0}, Range{0, 1}, Range{BLOCK - 1, 2}, Range{BLOCK, BLOCK}, Range{5, 2 * BLOCK + 9},
                          Range{bytes.size() - 1, 1}, Range{bytes.size(), 0}, Range{0, bytes.size()}}) {
        SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.count));
        EXPECT_EQ(packed.read(r.offset, r.count), bytes.substr(r.offset, r.count));
    }
    EXPECT_THROW(packed.read(bytes.size(), 1), std::out_of_range);

    // Starting at the end must deliver no bytes and must not throw.
    for (const std::size_t from : {std::size_t{0}, BLOCK / 3, BLOCK, bytes.size() - 1, bytes.size()}) {
        SCOPED_TRACE(from);
        std::string seen;
        packed.for_each_piece(from, [&](std::string_view piece) {
            EXPECT_LE(piece.size(), BLOCK);
            seen.append(piece);
        });
        EXPECT_EQ(seen, bytes.substr(from));
    }
}

TEST(PackedBytes, EmptyAndShared) {
    const PackedBytes none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, "");
    EXPECT_EQ(PackedBytes::pack("").whole(), "");
    // Sharing means common storage, and an empty value has none, not even with itself.
    EXPECT_FALSE(none.shares_with(none));

    const PackedBytes packed = PackedBytes::pack("<r/>");
    const PackedBytes copy = packed;
    EXPECT_TRUE(copy.shares_with(packed));
    // Equal content packed twice does not count as shared.
    EXPECT_FALSE(PackedBytes::pack("<r/>").shares_with(packed));
    EXPECT_FALSE(packed == "<r>");
}

}  // namespace
}  // namespace kolvaro::reader
