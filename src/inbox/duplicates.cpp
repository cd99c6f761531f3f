#include "inbox/duplicates.hpp"

namespace kolvaro::inbox {

namespace {

std::string folded(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace

std::string number_key(std::string_view seller, std::string_view invoice_number) {
    const std::string who = folded(seller);
    const std::string number = folded(invoice_number);
    if (who.empty() || number.empty()) return {};
    return who + '\n' + number;
}

std::optional<std::size_t> DuplicateIndex::add(std::size_t order, std::string_view sha256, std::string_view seller,
                                               std::string_view invoice_number) {
    std::optional<std::size_t> first;
    if (!sha256.empty()) {
        const auto [at, added] = by_bytes_.try_emplace(std::string(sha256), order);
        if (!added) first = at->second;
    }
    if (const std::string key = number_key(seller, invoice_number); !key.empty()) {
        const auto [at, added] = by_number_.try_emplace(key, order);
        if (!added && (!first || at->second < *first)) first = at->second;
    }
    return first;
}

void DuplicateIndex::clear() {
    by_bytes_.clear();
    by_number_.clear();
}

}  // namespace kolvaro::inbox
