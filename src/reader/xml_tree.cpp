#include "reader/xml_tree.hpp"

#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "reader/xml_tree_builder.hpp"
#include "text/unicode.hpp"

namespace kolvaro::reader {

// --- Element ----------------------------------------------------------------------------------

std::string_view Element::tag() const {
    return tree_ ? tree_->name(tree_->node(index_).name) : std::string_view();
}

std::string_view Element::local() const {
    return tree_ ? tree_->local_of(tree_->node(index_).name) : std::string_view();
}

std::string_view Element::text() const {
    if (!tree_) return {};
    const auto& n = tree_->node(index_);
    return tree_->chars(n.text_offset, n.text_length);
}

std::string_view Element::tail() const {
    if (!tree_) return {};
    const auto& n = tree_->node(index_);
    return tree_->chars(n.tail_offset, n.tail_length);
}

std::size_t Element::attribute_count() const {
    if (!tree_) return 0;
    return tree_->attr_end_of(index_) - tree_->node(index_).attr_begin;
}

XmlAttribute Element::attribute(std::size_t i) const {
    if (i >= attribute_count()) return {};
    const auto& rec = tree_->attribute_record(tree_->node(index_).attr_begin + static_cast<std::uint32_t>(i));
    return {tree_->name(rec.name), tree_->chars(rec.value_offset, rec.value_length)};
}

std::size_t Element::child_count() const {
    return tree_ ? tree_->node(index_).child_count : 0;
}

Element Element::first_child() const {
    if (!tree_) return {};
    const auto i = tree_->first_child_of(index_);
    return i == XmlTree::NONE ? Element() : Element(tree_, i);
}

Element Element::next_sibling() const {
    if (!tree_) return {};
    const auto i = tree_->next_sibling_of(index_);
    return i == XmlTree::NONE ? Element() : Element(tree_, i);
}

Element Element::parent() const {
    if (!tree_) return {};
    const auto i = tree_->node(index_).parent;
    return i == XmlTree::NONE ? Element() : Element(tree_, i);
}

std::vector<Element> Element::child_elements() const {
    std::vector<Element> out;
    out.reserve(child_count());
    for (Element c = first_child(); c; c = c.next_sibling()) out.push_back(c);
    return out;
}

std::uint32_t Element::subtree_end() const {
    return tree_ ? tree_->node(index_).subtree_end : 0;
}

int Element::depth() const {
    return tree_ ? static_cast<int>(tree_->depth_of(index_)) : 0;
}

// --- XmlTreeBuilder ---------------------------------------------------------------------------

XmlTreeBuilder::XmlTreeBuilder(std::size_t input_bytes) : tree_(std::make_shared<XmlTree>()) {
    // Untouched reserved pages cost no resident memory, so the text buffer may be generous; a
    // typical invoice has one element per 60 to 100 bytes of markup.
    tree_->chars_.reserve(input_bytes);
    tree_->nodes_.reserve(input_bytes / 48 + 16);
    tree_->attributes_.reserve(input_bytes / 256 + 16);
    open_.reserve(64);
    shared_blanks_.fill(XmlTree::NONE);
}

std::uint32_t XmlTreeBuilder::add_name(std::string braced) {
    if (tree_->names_.size() >= XmlTree::NONE) throw std::length_error("too many XML names");
    tree_->names_.push_back(std::move(braced));
    return static_cast<std::uint32_t>(tree_->names_.size() - 1);
}

std::uint32_t XmlTreeBuilder::append_chars(std::string_view text) {
    auto& chars = tree_->chars_;
    if (text.size() > std::numeric_limits<std::uint32_t>::max() - chars.size())
        throw std::length_error("XML text exceeds 4 GiB");
    const auto offset = static_cast<std::uint32_t>(chars.size());
    chars.append(text);
    return offset;
}

// Indentation is most of a document's text: the same few runs of blanks between the tags, once
// for every element. A run that is blanks only keeps one copy per length; the last one of each
// length is the candidate, which is what a document indented one way finds every time.
void XmlTreeBuilder::close_run() {
    if (target_ == XmlTree::NONE) return;
    auto& n = tree_->nodes_[target_];
    auto& offset = target_is_tail_ ? n.tail_offset : n.text_offset;
    const std::uint32_t length = target_is_tail_ ? n.tail_length : n.text_length;
    auto& chars = tree_->chars_;
    if (length == 0 || length >= SHARED_BLANKS || offset + length != chars.size()) return;
    const std::string_view run(chars.data() + offset, length);
    // A plain loop: find_first_not_of looks each byte up with a call of its own.
    for (const char c : run)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
    std::uint32_t& shared = shared_blanks_[length];
    if (shared != XmlTree::NONE && std::string_view(chars.data() + shared, length) == run) {
        chars.resize(offset);
        offset = shared;
    } else {
        shared = offset;
    }
}

void XmlTreeBuilder::start_element(std::uint32_t name) {
    close_run();
    auto& nodes = tree_->nodes_;
    if (nodes.size() >= XmlTree::NONE - 1) throw std::length_error("too many XML elements");
    const auto index = static_cast<std::uint32_t>(nodes.size());
    XmlTree::Node n;
    n.name = name;
    n.attr_begin = static_cast<std::uint32_t>(tree_->attributes_.size());
    n.text_offset = n.tail_offset = static_cast<std::uint32_t>(tree_->chars_.size());
    if (!open_.empty()) {
        const auto parent = open_.back();
        n.parent = parent;
        ++nodes[parent].child_count;
    }
    nodes.push_back(n);
    open_.push_back(index);
    target_ = index;
    target_is_tail_ = false;
}

void XmlTreeBuilder::add_attribute(std::uint32_t name, std::string_view value) {
    auto& attrs = tree_->attributes_;
    if (attrs.size() >= XmlTree::NONE) throw std::length_error("too many XML attributes");
    XmlTree::AttributeRecord rec;
    rec.name = name;
    rec.value_offset = append_chars(value);
    rec.value_length = static_cast<std::uint32_t>(value.size());
    // Only ever for the element just started, which is still the last one.
    attrs.push_back(rec);
}

void XmlTreeBuilder::characters(std::string_view text) {
    if (target_ == XmlTree::NONE || text.empty()) return;
    auto& n = tree_->nodes_[target_];
    // A run grows only until the next tag, and nothing else is appended in between, so the
    // pieces expat delivers for one text are contiguous.
    const auto offset = append_chars(text);
    auto& length = target_is_tail_ ? n.tail_length : n.text_length;
    if (length == 0) (target_is_tail_ ? n.tail_offset : n.text_offset) = offset;
    length += static_cast<std::uint32_t>(text.size());
}

void XmlTreeBuilder::end_element() {
    close_run();
    const auto index = open_.back();
    open_.pop_back();
    tree_->nodes_[index].subtree_end = static_cast<std::uint32_t>(tree_->nodes_.size());
    // The root's tail is never filled: expat reports no character data after it.
    target_ = open_.empty() ? XmlTree::NONE : index;
    target_is_tail_ = true;
}

std::shared_ptr<const XmlTree> XmlTreeBuilder::finish() {
    close_run();
    auto& t = *tree_;
    t.locals_.reserve(t.names_.size());
    for (const auto& n : t.names_) t.locals_.push_back(local_name(n));
    // Give back the over-reservation of the element records only when it is large; the copy
    // is cheap next to the parse.
    if (t.nodes_.capacity() > t.nodes_.size() * 2 + 1024) t.nodes_.shrink_to_fit();
    if (t.attributes_.capacity() > t.attributes_.size() * 2 + 1024) t.attributes_.shrink_to_fit();
    return std::move(tree_);
}

// --- names ------------------------------------------------------------------------------------

std::string_view local_name(std::string_view name) {
    if (const auto brace = name.rfind('}'); brace != std::string_view::npos) return name.substr(brace + 1);
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) return name.substr(colon + 1);
    return name;
}

std::string_view namespace_uri(std::string_view tag) {
    if (tag.empty() || tag.front() != '{') return {};
    const auto close = tag.find('}');
    if (close == std::string_view::npos) return {};
    return tag.substr(1, close - 1);
}

// --- lookups ----------------------------------------------------------------------------------

Element child(Element element, std::string_view local) {
    for (Element c = element.first_child(); c; c = c.next_sibling())
        if (c.local() == local) return c;
    return {};
}

std::vector<Element> children(Element element, std::string_view local) {
    std::vector<Element> out;
    for (Element c = element.first_child(); c; c = c.next_sibling())
        if (c.local() == local) out.push_back(c);
    return out;
}

std::vector<Element> descendants(Element element, std::string_view local) {
    std::vector<Element> out;
    if (!element) return out;
    const XmlTree& tree = *element.tree();
    const auto end = element.subtree_end();
    for (auto i = element.index(); i < end; ++i)
        if (tree.local_of(tree.node(i).name) == local) out.push_back(tree.element(i));
    return out;
}

Element first_descendant(Element element, std::string_view local) {
    if (!element) return {};
    const XmlTree& tree = *element.tree();
    const auto end = element.subtree_end();
    for (auto i = element.index(); i < end; ++i)
        if (tree.local_of(tree.node(i).name) == local) return tree.element(i);
    return {};
}

std::string element_text(Element element) {
    std::string out;
    if (!element) return out;
    const XmlTree& tree = *element.tree();
    if (element.subtree_end() == element.index() + 1) {
        // Most elements asked are leaves: their own text alone, without the walk.
        const auto& n = tree.node(element.index());
        return std::string(trim(tree.chars(n.text_offset, n.text_length)));
    }
    auto add = [&](std::uint32_t offset, std::uint32_t length) {
        if (length == 0) return;
        const auto piece = trim(tree.chars(offset, length));
        if (piece.empty()) return;
        if (!out.empty()) out += ' ';
        out += piece;
    };
    // Pre-order walk without recursion (documents may nest deeply): an element's tail follows
    // the pieces of its whole subtree, so it is emitted when the walk leaves that subtree.
    std::vector<std::uint32_t> open;
    const auto first = element.index();
    const auto end = element.subtree_end();
    for (auto i = first; i < end; ++i) {
        while (!open.empty() && tree.node(open.back()).subtree_end <= i) {
            const auto& n = tree.node(open.back());
            add(n.tail_offset, n.tail_length);
            open.pop_back();
        }
        const auto& n = tree.node(i);
        add(n.text_offset, n.text_length);
        if (i != first) open.push_back(i);
    }
    while (!open.empty()) {
        const auto& n = tree.node(open.back());
        add(n.tail_offset, n.tail_length);
        open.pop_back();
    }
    return out;
}

std::string child_text(Element element, std::string_view local) {
    return element_text(child(element, local));
}

std::string descendant_text(Element element, std::string_view local) {
    return element_text(first_descendant(element, local));
}

std::string_view trim(std::string_view text) {
    return kolvaro::text::trim(text);
}

std::string first_nonempty(std::initializer_list<std::string_view> texts) {
    for (const auto text : texts)
        if (const auto t = trim(text); !t.empty()) return std::string(t);
    return {};
}

std::vector<std::string> unique_texts(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;  // views into `texts`, which outlive the call
    for (const auto& text : texts) {
        const auto t = trim(text);
        if (!t.empty() && seen.insert(t).second) out.emplace_back(t);
    }
    return out;
}

std::string attribute_by_local_name(Element element, std::string_view local) {
    const auto count = element.attribute_count();
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = element.attribute(i);
        if (local_name(a.name) == local) return std::string(a.value);
    }
    return {};
}

}  // namespace kolvaro::reader
