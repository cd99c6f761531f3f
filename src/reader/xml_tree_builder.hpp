#pragma once
// Builds an XmlTree from parser events. Private to the reader: only the XML parser uses it.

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
    std::uint32_t append_chars(std::string_view text);

    std::shared_ptr<XmlTree> tree_;
    std::vector<std::uint32_t> open_;        // indices of the elements not yet ended
    std::vector<std::uint32_t> last_child_;  // parallel to open_
    std::uint32_t target_ = XmlTree::NONE;   // element whose text or tail receives characters
    bool target_is_tail_ = false;
};

}  // namespace kolvaro::reader
