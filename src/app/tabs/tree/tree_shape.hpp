#pragma once
// The parent/child links of a tree whose rows are numbered in pre-order (depth-first, each row
// before its descendants), in the form a Qt model asks for them: the row of a node within its
// parent and the n-th child of a node, both in constant time.
//
// Built once per document in one linear pass; about 16 bytes per row.

#include <cstdint>
#include <vector>

#include "reader/xml_tree.hpp"

namespace kolvaro::app {

class TreeShape {
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    TreeShape() = default;
    // `parents[i]` is the parent of row i, NONE for a top-level row; parents come before their
    // children (pre-order).
    explicit TreeShape(std::vector<std::uint32_t> parents);
    // The elements of a parsed tree; row i is the element with pre-order index i.
    static TreeShape of(const reader::XmlTree& tree);

    std::uint32_t size() const { return static_cast<std::uint32_t>(parent_.size()); }
    std::uint32_t parent(std::uint32_t id) const { return parent_[id]; }
    std::uint32_t row(std::uint32_t id) const { return row_[id]; }
    std::uint32_t child_count(std::uint32_t id) const { return child_begin_[id + 1] - child_begin_[id]; }
    std::uint32_t child(std::uint32_t id, std::uint32_t row) const { return children_[child_begin_[id] + row]; }
    std::uint32_t top_count() const { return static_cast<std::uint32_t>(top_.size()); }
    std::uint32_t top(std::uint32_t row) const { return top_[row]; }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> row_;
    std::vector<std::uint32_t> child_begin_;  // size() + 1 offsets into children_
    std::vector<std::uint32_t> children_;
    std::vector<std::uint32_t> top_;
};

}  // namespace kolvaro::app
