#pragma once
// Builds an XmlTree from parser events. Private to the reader: only the XML parser uses it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::reader {

class XmlTreeBuilder {
public:
    // `input_bytes` sizes the reservations; the buffers still grow when the guess is short.
    explicit XmlTreeBuilder(std::size_t input_bytes);

    // Adds a name in braced form and returns its id. The caller hands in each distinct name
    // once (it keeps its own cache from the parser's raw names).
    std::uint32_t add_name(std::string braced);

    // Events in document order. Attributes belong to the element started last and come before
    // any of its content. Throws std::length_error when a 32-bit index would overflow.
    void start_element(std::uint32_t name);
    void add_attribute(std::uint32_t name, std::string_view value);
    void characters(std::string_view text);
    void end_element();
    std::size_t open_elements() const { return open_.size(); }

    // The finished tree; the builder is spent afterwards.
    std::shared_ptr<const XmlTree> finish();

private:
    static constexpr std::size_t SHARED_BLANKS = 256;  // longest run of blanks shared, exclusive

    std::uint32_t append_chars(std::string_view text);
    // Ends the text or tail that characters() fill: one of only blanks may share an earlier copy.
    void close_run();

    std::shared_ptr<XmlTree> tree_;
    std::vector<std::uint32_t> open_;       // indices of the elements not yet ended
    std::uint32_t target_ = XmlTree::NONE;  // element whose text or tail receives characters
    bool target_is_tail_ = false;
    std::array<std::uint32_t, SHARED_BLANKS> shared_blanks_{};  // by length: offset of a run of blanks
};

}  // namespace kolvaro::reader
