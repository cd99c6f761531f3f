#include "app/tabs/tree/tree_shape.hpp"

#include <algorithm>
#include <utility>

namespace kolvaro::app {

TreeShape::TreeShape(std::vector<std::uint32_t> parents)
    : parent_(std::move(parents)), size_(static_cast<std::uint32_t>(parent_.size())) {
    link();
}

TreeShape TreeShape::of(std::shared_ptr<const reader::XmlTree> tree) {
    TreeShape shape;
    shape.size_ = static_cast<std::uint32_t>(tree->element_count());
    shape.tree_ = std::move(tree);
    shape.link();
    return shape;
}

void TreeShape::link() {
    const auto n = size_;
    child_begin_.assign(std::size_t{n} + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const auto p = parent(i); p != NONE) ++child_begin_[p + 1];
    }
    for (std::uint32_t i = 0; i < n; ++i) child_begin_[i + 1] += child_begin_[i];

    // Children of one parent come in increasing order in pre-order, so filling in row order
    // lists them in display order. Each parent's begin serves as its cursor meanwhile and ends
    // on the next parent's begin, so the offsets are shifted back afterwards.
    children_.resize(child_begin_[n]);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (const auto p = parent(i); p == NONE) {
            top_.push_back(i);
        } else {
            children_[child_begin_[p]++] = i;
        }
    }
    for (std::uint32_t i = n; i > 0; --i) child_begin_[i] = child_begin_[i - 1];
    child_begin_[0] = 0;
}

std::uint32_t TreeShape::row(std::uint32_t id) const {
    const auto p = parent(id);
    const auto* const first = p == NONE ? top_.data() : children_.data() + child_begin_[p];
    const auto* const last = p == NONE ? top_.data() + top_.size() : children_.data() + child_begin_[p + 1];
    return static_cast<std::uint32_t>(std::lower_bound(first, last, id) - first);
}

}  // namespace kolvaro::app
