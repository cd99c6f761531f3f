#pragma once
// The parsed element tree and the namespace-blind lookups every reader and view goes through.
//
// A tree is immutable once built and is shared through std::shared_ptr<const XmlTree>; an
// `Element` is a small handle (tree pointer + pre-order index) that stays valid as long as the
// tree it came from. The default `Element` is *absent*: every lookup accepts it and answers with
// an empty result, so chains of lookups need no checks between their links.
//
// Tags and attribute names are "{namespace-uri}local" for names in a namespace and the bare
// local name otherwise. All text is UTF-8. Names are interned: one copy per distinct name.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kolvaro::reader {

class XmlTree;
class XmlTreeBuilder;

struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

class Element {
public:
    Element() = default;

    bool absent() const { return tree_ == nullptr; }
    explicit operator bool() const { return tree_ != nullptr; }

    std::string_view tag() const;
    std::string_view local() const;  // local name of the tag
    std::string_view text() const;   // own text; empty when none
    std::string_view tail() const;   // text after the end tag; empty when none
    std::size_t attribute_count() const;
    XmlAttribute attribute(std::size_t i) const;  // in start-tag order
    std::size_t child_count() const;
    Element first_child() const;
    Element next_sibling() const;
    Element parent() const;
    std::vector<Element> child_elements() const;  // all direct children in order

    // Pre-order position in the tree: the root is 0, and every element below E has an index in
    // (E.index(), E.subtree_end()).
    std::uint32_t index() const { return index_; }
    std::uint32_t subtree_end() const;
    int depth() const;
    const XmlTree* tree() const { return tree_; }

    friend bool operator==(const Element& a, const Element& b) {
        return a.tree_ == b.tree_ && (a.tree_ == nullptr || a.index_ == b.index_);
    }

private:
    friend class XmlTree;
    Element(const XmlTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    const XmlTree* tree_ = nullptr;
    std::uint32_t index_ = 0;
};

class XmlTree {
public:
    // 36 bytes per element: offsets are 32-bit because a parsed document is at most
    // MAX_XML_BYTES of input, which never decodes to more than 4 GiB of text. In pre-order the
    // first child and the next sibling follow from the subtree ends (first_child_of,
    // next_sibling_of), so they are not stored: the children of P are P + 1, then each one's
    // subtree_end, while below P's own.
    struct Node {
        std::uint32_t name = 0;  // index into names
        std::uint32_t parent = NONE;
        std::uint32_t subtree_end = 0;  // one past the last descendant's index
        std::uint32_t child_count = 0;
        std::uint32_t attr_begin = 0;   // the attributes up to the next element's attr_begin
        std::uint32_t text_offset = 0;  // into the character buffer
        std::uint32_t text_length = 0;
        std::uint32_t tail_offset = 0;
        std::uint32_t tail_length = 0;
    };
    struct AttributeRecord {
        std::uint32_t name = 0;
        std::uint32_t value_offset = 0;
        std::uint32_t value_length = 0;
    };
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    XmlTree() = default;
    // Not copyable: the local-name views point into this tree's own name strings.
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    Element root() const { return nodes_.empty() ? Element() : Element(this, 0); }
    Element element(std::uint32_t index) const { return index < nodes_.size() ? Element(this, index) : Element(); }
    std::size_t element_count() const { return nodes_.size(); }

    const Node& node(std::uint32_t index) const { return nodes_[index]; }
    std::uint32_t first_child_of(std::uint32_t index) const {
        return nodes_[index].subtree_end > index + 1 ? index + 1 : NONE;
    }
    std::uint32_t next_sibling_of(std::uint32_t index) const {
        const Node& n = nodes_[index];
        return n.parent != NONE && n.subtree_end < nodes_[n.parent].subtree_end ? n.subtree_end : NONE;
    }
    // The root is 0; found by walking up, as deep as the element is.
    std::uint32_t depth_of(std::uint32_t index) const {
        std::uint32_t depth = 0;
        for (auto i = nodes_[index].parent; i != NONE; i = nodes_[i].parent) ++depth;
        return depth;
    }
    std::string_view name(std::uint32_t id) const { return names_[id]; }
    std::size_t name_count() const { return names_.size(); }  // ids are 0 … name_count() - 1
    std::string_view local_of(std::uint32_t id) const { return locals_[id]; }
    std::string_view chars(std::uint64_t offset, std::uint32_t length) const {
        return std::string_view(chars_).substr(offset, length);
    }
    const AttributeRecord& attribute_record(std::uint32_t i) const { return attributes_[i]; }
    // Attributes come with their start tag, before any element below or after, so an element's
    // run of them ends where the next element's begins.
    std::uint32_t attr_end_of(std::uint32_t index) const {
        return index + 1 < nodes_.size() ? nodes_[index + 1].attr_begin
                                         : static_cast<std::uint32_t>(attributes_.size());
    }

private:
    friend class XmlTreeBuilder;
    std::vector<Node> nodes_;
    std::vector<AttributeRecord> attributes_;
    std::vector<std::string> names_;        // braced form
    std::vector<std::string_view> locals_;  // views into names_
    std::string chars_;                     // every text, tail and attribute value, back to back
};

// --- lookups by local name, namespace-blind, case-sensitive --------------------------------

std::string_view local_name(std::string_view name);
std::string_view namespace_uri(std::string_view tag);

Element child(Element element, std::string_view local);
std::vector<Element> children(Element element, std::string_view local);
std::vector<Element> descendants(Element element, std::string_view local);  // self included
Element first_descendant(Element element, std::string_view local);

// The element's own text and that of everything below it, each piece trimmed, empty pieces
// dropped, joined with one space. The element's own tail is not included.
std::string element_text(Element element);
std::string child_text(Element element, std::string_view local);
std::string descendant_text(Element element, std::string_view local);

// Trimmed in the Unicode sense (the no-break space included).
std::string_view trim(std::string_view text);
std::string first_nonempty(std::initializer_list<std::string_view> texts);
std::vector<std::string> unique_texts(const std::vector<std::string>& texts);

std::string attribute_by_local_name(Element element, std::string_view local);

}  // namespace kolvaro::reader
