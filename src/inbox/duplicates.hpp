#pragma once
// The same invoice seen twice: byte for byte the same file, or the same seller and invoice
// number (a PDF and its XML sent separately, a reminder with the invoice attached again).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kolvaro::inbox {

class DuplicateIndex {
public:
    // Entries must come in their order. Returns the order of the first entry with the same bytes
    // or the same seller and number, if one came before.
    std::optional<std::size_t> add(std::size_t order, std::string_view sha256, std::string_view seller,
                                   std::string_view invoice_number);
    void clear();

private:
    std::unordered_map<std::string, std::size_t> by_bytes_;
    std::unordered_map<std::string, std::size_t> by_number_;
};

// Seller and number as compared: blanks collapsed, ASCII letters in lower case; empty when
// either is empty.
std::string number_key(std::string_view seller, std::string_view invoice_number);

}  // namespace kolvaro::inbox
