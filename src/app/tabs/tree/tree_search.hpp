#pragma once
// Case-insensitive search over the rows of a tree: full Unicode case folding (ß matches ss,
// STRASSE finds Straße) and a substring test on the folded texts.
//
// Toolkit-free; the texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/unicode.hpp"

namespace kolvaro::app {

// Full default case folding of UTF-8 text; malformed UTF-8 comes back as it was.
using kolvaro::text::append_folded;
using kolvaro::text::fold_case;

// The folded texts of every row of a tree, in row order, in blocks of about a megabyte, so that
// a search over hundreds of thousands of rows is one pass of a substring search per block and
// building it never holds a second copy of the whole text.
//
// A row's text may begin with a shared prefix (a label that thousands of rows have): it is kept
// once, and a query is found in it, in the row's own text or across the two, as if each row held
// the whole.
class SearchIndex {
public:
    static constexpr std::uint32_t NO_PREFIX = 0xFFFFFFFFu;

    // A folded text that rows can begin with; returns its id.
    std::uint32_t add_prefix(std::string folded);
    // Rows are added in order; the text of each row is appended to `text()` between begin_row
    // and the next begin_row (or finish), after the prefix when one is given.
    void begin_row(std::uint32_t prefix = NO_PREFIX);
    std::string& text() { return blocks_.back().text; }
    void finish();

    std::uint32_t row_count() const { return rows_; }
    // Every row whose folded text holds `folded_query`, in row order. An empty query finds none.
    std::vector<std::uint32_t> find(std::string_view folded_query) const;

private:
    struct Block {
        std::string text;             // each row's text followed by a NUL, which no XML text holds
        std::uint32_t first_row = 0;  // rows first_row … the next block's first_row - 1
    };
    void close_block();
    // The rows whose prefix holds the query or ends where the row's own text goes on with it.
    void find_with_prefixes(std::string_view folded_query, std::vector<std::uint32_t>& hits) const;
    // The rows' own texts, for rows asked for in rising order: found by counting the NULs on
    // from the row asked for before, so that no offset per row needs to be kept.
    class RowWalk {
    public:
        explicit RowWalk(const SearchIndex& index) : index_(index) {}
        std::string_view own_text(std::uint32_t row);

    private:
        const SearchIndex& index_;
        std::size_t block_ = 0;
        std::size_t at_ = 0;  // where row_'s text starts in the block
        std::uint32_t row_ = 0;
    };

    std::vector<Block> blocks_;
    std::uint32_t rows_ = 0;
    std::vector<std::string> prefixes_;
    std::vector<std::uint32_t> row_prefix_;  // by row, once any row has a prefix
};

}  // namespace kolvaro::app
