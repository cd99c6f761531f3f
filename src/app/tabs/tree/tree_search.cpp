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

void SearchIndex::begin_row() {
    if (blocks_.empty() || blocks_.back().text.size() >= BLOCK_SIZE) {
        close_block();
        blocks_.push_back({std::string(), row_count()});
        blocks_.back().text.reserve(BLOCK_SIZE + BLOCK_SIZE / 16);
    } else {
        blocks_.back().text.push_back('\0');
    }
    starts_.push_back(static_cast<std::uint32_t>(blocks_.back().text.size()));
}

void SearchIndex::finish() {
    close_block();
    starts_.shrink_to_fit();
}

std::vector<std::uint32_t> SearchIndex::find(std::string_view folded_query) const {
    std::vector<std::uint32_t> hits;
    // A NUL in the query could only match across two rows.
    if (folded_query.empty() || folded_query.find('\0') != std::string_view::npos) return hits;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const std::string_view text(blocks_[b].text);
        const auto first = starts_.begin() + blocks_[b].first_row;
        const auto last = b + 1 < blocks_.size() ? starts_.begin() + blocks_[b + 1].first_row : starts_.end();
        std::size_t from = 0;
        while (true) {
            const auto found = text.find(folded_query, from);
            if (found == std::string_view::npos) break;
            const auto next = std::upper_bound(first, last, static_cast<std::uint32_t>(found));
            hits.push_back(static_cast<std::uint32_t>(next - starts_.begin() - 1));
            // Go on at the next row: one hit per row.
            if (next == last) break;
            from = *next;
        }
    }
    return hits;
}

}  // namespace kolvaro::app
