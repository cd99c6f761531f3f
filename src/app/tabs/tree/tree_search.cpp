#include "app/tabs/tree/tree_search.hpp"

#include <algorithm>

namespace kolvaro::app {

namespace {
constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 20;
}

void SearchIndex::close_block() {
    if (blocks_.empty()) return;
    blocks_.back().text.push_back('\0');
    blocks_.back().text.shrink_to_fit();
}

std::uint32_t SearchIndex::add_prefix(std::string folded) {
    prefixes_.push_back(std::move(folded));
    return static_cast<std::uint32_t>(prefixes_.size() - 1);
}

void SearchIndex::begin_row(std::uint32_t prefix) {
    if (prefix != NO_PREFIX || !row_prefix_.empty()) {
        row_prefix_.resize(row_count(), NO_PREFIX);  // the rows before the first with a prefix
        row_prefix_.push_back(prefix);
    }
    if (blocks_.empty() || blocks_.back().text.size() >= BLOCK_SIZE) {
        close_block();
        blocks_.push_back({std::string(), row_count()});
        blocks_.back().text.reserve(BLOCK_SIZE + BLOCK_SIZE / 16);
    } else {
        blocks_.back().text.push_back('\0');
    }
    ++rows_;
}

void SearchIndex::finish() {
    close_block();
    row_prefix_.shrink_to_fit();
}

std::string_view SearchIndex::RowWalk::own_text(std::uint32_t row) {
    const auto& blocks = index_.blocks_;
    while (block_ + 1 < blocks.size() && blocks[block_ + 1].first_row <= row) {
        ++block_;
        at_ = 0;
        row_ = blocks[block_].first_row;
    }
    const std::string_view text(blocks[block_].text);
    for (; row_ < row; ++row_) at_ = text.find('\0', at_) + 1;
    return text.substr(at_, text.find('\0', at_) - at_);
}

void SearchIndex::find_with_prefixes(std::string_view query, std::vector<std::uint32_t>& hits) const {
    // For each prefix: whether it holds the query, else the lengths k for which it ends with the
    // query's first k bytes, so that a row beginning with the rest holds it across the two.
    std::vector<char> whole(prefixes_.size(), 0);
    std::vector<std::vector<std::size_t>> splits(prefixes_.size());
    bool any = false;
    for (std::size_t p = 0; p < prefixes_.size(); ++p) {
        const std::string_view prefix(prefixes_[p]);
        if (prefix.find(query) != std::string_view::npos) {
            whole[p] = 1;
            any = true;
            continue;
        }
        for (std::size_t k = std::min(prefix.size(), query.size() - 1); k > 0; --k) {
            if (prefix.substr(prefix.size() - k) == query.substr(0, k)) splits[p].push_back(k);
        }
        any = any || !splits[p].empty();
    }
    if (!any) return;
    RowWalk walk(*this);
    for (std::uint32_t row = 0; row < row_prefix_.size(); ++row) {
        const auto p = row_prefix_[row];
        if (p == NO_PREFIX || (!whole[p] && splits[p].empty())) continue;
        bool found = whole[p] != 0;
        if (!found) {
            const std::string_view own = walk.own_text(row);
            for (const std::size_t k : splits[p]) {
                if (own.substr(0, query.size() - k) == query.substr(k)) {
                    found = true;
                    break;
                }
            }
        }
        if (found) hits.push_back(row);
    }
}

std::vector<std::uint32_t> SearchIndex::find(std::string_view folded_query) const {
    std::vector<std::uint32_t> hits;
    // A NUL in the query could only match across two rows.
    if (folded_query.empty() || folded_query.find('\0') != std::string_view::npos) return hits;
    for (const Block& block : blocks_) {
        const std::string_view text(block.text);
        // The rows are told by the NULs between them, counted from the last hit on.
        std::uint32_t row = block.first_row;
        std::size_t from = 0;
        while (true) {
            const auto found = text.find(folded_query, from);
            if (found == std::string_view::npos) break;
            row += static_cast<std::uint32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                                         text.begin() + static_cast<std::ptrdiff_t>(found), '\0'));
            hits.push_back(row);
            // Go on at the next row: one hit per row.
            const auto end = text.find('\0', found);
            if (end == std::string_view::npos) break;
            from = end + 1;
            ++row;
        }
    }
    if (!row_prefix_.empty()) {
        find_with_prefixes(folded_query, hits);
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }
    return hits;
}

}  // namespace kolvaro::app
