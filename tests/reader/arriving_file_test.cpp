#include "reader/arriving_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "reader/load_control.hpp"
#include "test_support.hpp"

namespace kolvaro::reader {
namespace {

using test::TempDir;

// Across several of the reader's pieces, with bytes that tell each position apart.
std::string content(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

struct Case {
    const char* what;
    std::size_t size;
    std::size_t expected;  // the size taken before reading
    std::size_t read;      // what finish() hands over
    bool grew;
    bool leave_after_first = false;
};

TEST(ArrivingFile, HandsOverWhatTheFileHolds) {
    constexpr std::size_t MB = std::size_t{1} << 20;
    const Case cases[] = {
        {"as large as taken", 3 * MB + 17, 3 * MB + 17, 3 * MB + 17, false},
        {"shrunk since", 2 * MB, 3 * MB, 2 * MB, false},
        {"grown since: one byte more than taken", 3 * MB, 2 * MB, 2 * MB + 1, true},
        {"one byte", 1, 1, 1, false},
        {"only its first piece taken", 12 * MB, 12 * MB, 12 * MB, false, true},
    };
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = content(c.size);
        LoadControl control;
        ArrivingFile file(dir.file("f.xml", bytes), c.expected, &control);
        // The pieces come front to back and end with an empty one. Taking only the first and
        // leaving the rest must not stop the reading.
        std::string seen;
        for (std::string_view piece = file.next_piece(); !piece.empty(); piece = file.next_piece()) {
            seen.append(piece);
            if (c.leave_after_first) break;
        }
        EXPECT_EQ(seen, c.leave_after_first ? bytes.substr(0, seen.size()) : bytes.substr(0, c.read));
        EXPECT_EQ(file.finish(), bytes.substr(0, c.read));
        EXPECT_EQ(file.grew(), c.grew);
        EXPECT_EQ(control.done.load(), c.read);
    }
}

TEST(ArrivingFile, MissingFileFailsAtOnceAndACancelEndsTheReading) {
    const TempDir dir;
    EXPECT_THROW(ArrivingFile(dir.path() / "fehlt.xml", 10, nullptr), std::filesystem::filesystem_error);

    LoadControl control;
    control.cancelled = true;
    ArrivingFile file(dir.file("f.xml", content(4 << 20)), 4 << 20, &control);
    EXPECT_TRUE(file.next_piece().empty());
    EXPECT_TRUE(file.finish().empty());
    EXPECT_FALSE(file.grew());
}

TEST(ArrivingFile, LeftUnfinishedItStopsReading) {
    const TempDir dir;
    const std::string bytes = content(8 << 20);
    ArrivingFile file(dir.file("f.xml", bytes), bytes.size(), nullptr);
    EXPECT_FALSE(file.next_piece().empty());
    // The destructor stops the reading thread and waits for it.
}

}  // namespace
}  // namespace kolvaro::reader
