#include "app/tabs/tree/tree_shape.hpp"

#include <utility>

namespace kolvaro::app {

TreeShape::TreeShape(std::vector<std::uint32_t> parents) : parent_(std::move(parents)) {
    const auto n = size();
    row_.resize(n);
    child_begin_.assign(std::size_t{n} + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (parent_[i] != NONE) ++child_begin_[parent_[i] + 1];
    }
    for (std::uint32_t i = 0; i < n; ++i) child_begin_[i + 1] += child_begin_[i];

    // Children of one parent come in increasing order in pre-order, so filling in row order
    // lists them in display order; `fill` counts how many each parent has so far.
    children_.resize(child_begin_[n]);
    std::vector<std::uint32_t> fill(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto p = parent_[i];
        if (p == NONE) {
            row_[i] = static_cast<std::uint32_t>(top_.size());
            top_.push_back(i);
        } else {
            row_[i] = fill[p]++;
            children_[child_begin_[p] + row_[i]] = i;
        }
    }
}

TreeShape TreeShape::of(const reader::XmlTree& tree) {
    std::vector<std::uint32_t> parents(tree.element_count());
    for (std::uint32_t i = 0; i < parents.size(); ++i) {
        const auto p = tree.node(i).parent;
        parents[i] = p == reader::XmlTree::NONE ? NONE : p;
    }
    return TreeShape(std::move(parents));
}

}  // namespace kolvaro::app
