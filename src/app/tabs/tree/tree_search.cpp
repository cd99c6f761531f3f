#include "app/tabs/tree/tree_search.hpp"

#include <algorithm>
#include <memory>

#include <unicode/ucasemap.h>

namespace kolvaro::app {
namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

UCaseMap* case_map() {
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, CaseMapCloser>(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
    }();
    return map.get();
}

void append_folded_icu(std::string& out, std::string_view text) {
    UCaseMap* const map = case_map();
    const auto old_size = out.size();
    // Folding grows UTF-8 text by at most three times (ΐ, 2 bytes, folds to 6); try a little more
    // first and retry with the exact size ICU reports.
    auto capacity = static_cast<std::int32_t>(text.size() + text.size() / 2 + 16);
    for (int attempt = 0; attempt < 2 && map != nullptr; ++attempt) {
        out.resize(old_size + static_cast<std::size_t>(capacity));
        UErrorCode status = U_ZERO_ERROR;
        const auto length = ucasemap_utf8FoldCase(map, out.data() + old_size, capacity, text.data(),
                                                  static_cast<std::int32_t>(text.size()), &status);
        if (U_SUCCESS(status)) {
            out.resize(old_size + static_cast<std::size_t>(length));
            return;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        capacity = length;
    }
    out.resize(old_size);
    out.append(text);
}

}  // namespace

void append_folded(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) break;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : static_cast<char>(c));
        ++i;
    }
    if (i < text.size()) append_folded_icu(out, text.substr(i));
}

std::string fold_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_folded(out, text);
    return out;
}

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
