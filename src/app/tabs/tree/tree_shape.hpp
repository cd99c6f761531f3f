#pragma once
// The parent/child links of a tree whose rows are numbered in pre-order (depth-first, each row
// before its descendants), in the form a Qt model asks for them: the n-th child of a node in
// constant time, and the row of a node within its parent by a binary search among its siblings.
//
// Built once per document in one linear pass; about 8 bytes per row. The parents of an element
// tree are read from the tree itself, which the shape keeps.

#include <cstdint>
#include <memory>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::app {

class TreeShape {
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    static_assert(NONE == reader::XmlTree::NONE, "a tree's parents are used as they are");

    TreeShape() = default;
    // `parents[i]` is the parent of row i, NONE for a top-level row; parents come before their
    // children (pre-order).
    explicit TreeShape(std::vector<std::uint32_t> parents);
    // The elements of a parsed tree; row i is the element with pre-order index i.
    static TreeShape of(std::shared_ptr<const reader::XmlTree> tree);

    std::uint32_t size() const { return size_; }
    std::uint32_t parent(std::uint32_t id) const { return tree_ ? tree_->node(id).parent : parent_[id]; }
    std::uint32_t row(std::uint32_t id) const;
    std::uint32_t child_count(std::uint32_t id) const { return child_begin_[id + 1] - child_begin_[id]; }
    std::uint32_t child(std::uint32_t id, std::uint32_t row) const { return children_[child_begin_[id] + row]; }
    std::uint32_t top_count() const { return static_cast<std::uint32_t>(top_.size()); }
    std::uint32_t top(std::uint32_t row) const { return top_[row]; }

private:
    void link();

    std::shared_ptr<const reader::XmlTree> tree_;  // the parents, when the rows are its elements
    std::vector<std::uint32_t> parent_;            // the parents otherwise
    std::uint32_t size_ = 0;
    std::vector<std::uint32_t> child_begin_;  // size() + 1 offsets into children_
    std::vector<std::uint32_t> children_;     // each parent's children in increasing order
    std::vector<std::uint32_t> top_;          // in increasing order
};

}  // namespace kolvaro::app
