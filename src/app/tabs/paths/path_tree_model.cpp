#include "app/tabs/paths/path_tree_model.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/shared/qt_text.hpp"
#include "app/tabs/tree/cell_text.hpp"

namespace kolvaro::app {

std::string raw_attribute_text(reader::Element element, std::size_t limit) {
    std::string text;
    const auto count = element.attribute_count();
    for (std::size_t i = 0; i < count && text.size() <= limit; ++i) {
        const auto attribute = element.attribute(i);
        if (i > 0) text += " · ";
        text += reader::local_name(attribute.name);
        text += '=';
        text += attribute.value;
    }
    return text;
}

PathTreeModel::PathTreeModel(QObject* parent) : ShapedTreeModel(parent) {}

void PathTreeModel::show_elements(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape) {
    beginResetModel();
    tree_ = std::move(tree);
    sibling_index_.assign(tree_ ? tree_->element_count() : 0, 0);
    set_shape(std::move(shape));
    endResetModel();
}

void PathTreeModel::clear() {
    beginResetModel();
    tree_.reset();
    sibling_index_.clear();
    sibling_index_.shrink_to_fit();
    set_shape(nullptr);
    endResetModel();
}

std::vector<std::uint32_t> PathTreeModel::initially_open_rows() const {
    std::vector<std::uint32_t> open;
    if (!tree_ || !tree_->root()) return open;
    const auto root = tree_->root();
    open.push_back(root.index());
    for (auto child = root.first_child(); child; child = child.next_sibling()) {
        if (child.child_count() > 0) open.push_back(child.index());
    }
    return open;
}

std::uint32_t PathTreeModel::sibling_index(std::uint32_t id) const {
    if (sibling_index_[id] == 0) {
        const auto parent = tree_->node(id).parent;
        if (parent == reader::XmlTree::NONE) {
            sibling_index_[id] = 1;
        } else {
            // Counted by local name alone: the same name in two namespaces shares one count.
            std::unordered_map<std::string_view, std::uint32_t> counts;
            for (auto child = tree_->element(parent).first_child(); child; child = child.next_sibling()) {
                sibling_index_[child.index()] = ++counts[child.local()];
            }
        }
    }
    return sibling_index_[id];
}

std::string PathTreeModel::path(std::uint32_t id) const {
    std::vector<std::uint32_t> chain;
    for (auto at = id; at != reader::XmlTree::NONE; at = tree_->node(at).parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += '/';
        path += tree_->local_of(tree_->node(*it).name);
        path += '[';
        path += std::to_string(sibling_index(*it));
        path += ']';
    }
    return path;
}

int PathTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return COLUMN_COUNT;
}

QVariant PathTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != FULL_TEXT_ROLE)) return {};
    const auto id = id_of(index);
    const auto element = tree_->element(id);
    if (role == FULL_TEXT_ROLE) {
        std::string full;
        if (index.column() == VALUE_COLUMN) full = std::string(reader::trim(element.text()));
        if (index.column() == ATTRIBUTES_COLUMN) full = raw_attribute_text(element);
        return cell_text_is_cut(full) ? QVariant(to_qstring(full)) : QVariant();
    }
    // Enough bytes for more characters than a cell shows, so that a cut text is marked as cut.
    constexpr std::size_t shown_bytes = 4 * static_cast<std::size_t>(CELL_TEXT_LIMIT) + 4;
    switch (index.column()) {
        case NAME_COLUMN:
            return to_qstring(element.local());
        case PATH_COLUMN:
            return to_qstring(path(id));
        case VALUE_COLUMN:
            return capped_cell_text(reader::trim(element.text()));
        case ATTRIBUTES_COLUMN:
            return capped_cell_text(raw_attribute_text(element, shown_bytes));
        default:
            return {};
    }
}

QVariant PathTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case NAME_COLUMN:
            return QStringLiteral("XML-Element");
        case PATH_COLUMN:
            return QStringLiteral("Vollständiger XML-Pfad");
        case VALUE_COLUMN:
            return QStringLiteral("Originalwert");
        case ATTRIBUTES_COLUMN:
            return QStringLiteral("Attribute");
        default:
            return {};
    }
}

}  // namespace kolvaro::app
