#include "app/tabs/content/content_tree_model.hpp"

#include <utility>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "app/shared/qt_text.hpp"
#include "app/shared/window_style.hpp"
#include "app/tabs/tree/cell_text.hpp"
#include "labels/labels.hpp"

namespace kolvaro::app {
namespace {

constexpr std::string_view SEPARATOR = " · ";
// Enough bytes for more characters than a cell shows, so that a cut text is marked as cut.
constexpr std::size_t SHOWN_BYTES = 4 * static_cast<std::size_t>(CELL_TEXT_LIMIT) + 4;

QFont section_font() {
    // Only family and weight: size and the rest come from the view's font.
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI Semibold"), QStringLiteral("Segoe UI")});
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

std::string attribute_text(reader::Element element, std::size_t limit) {
    std::string text;
    const auto count = element.attribute_count();
    for (std::size_t i = 0; i < count && text.size() <= limit; ++i) {
        const auto attribute = element.attribute(i);
        const auto local = reader::local_name(attribute.name);
        if (i > 0) text += SEPARATOR;
        text += labels::attribute_label(local);
        text += ": ";
        text += labels::explain_attribute(local, attribute.value);
    }
    return text;
}

std::unique_ptr<SearchIndex> build_element_search_index(const reader::XmlTree& tree) {
    auto index = std::make_unique<SearchIndex>();
    // A label is the same for every element of its name: kept once, as the rows' prefix.
    std::vector<std::uint32_t> prefixes;  // by name id
    const auto rows = static_cast<std::uint32_t>(tree.element_count());
    for (std::uint32_t id = 0; id < rows; ++id) {
        const auto element = tree.element(id);
        const auto name = tree.node(id).name;
        if (name >= prefixes.size()) prefixes.resize(name + 1, SearchIndex::NO_PREFIX);
        if (prefixes[name] == SearchIndex::NO_PREFIX) {
            prefixes[name] = index->add_prefix(fold_case(labels::humanize_identifier(tree.local_of(name))) + ' ');
        }
        index->begin_row(prefixes[name]);
        std::string& out = index->text();
        append_folded(out, labels::format_display_value(element));
        out += ' ';
        if (element.attribute_count() > 0) append_folded(out, attribute_text(element));
    }
    index->finish();
    return index;
}

ContentTreeModel::ContentTreeModel(QObject* parent) : ShapedTreeModel(parent) {}

void ContentTreeModel::reset_caches() {
    labels_.clear();
    search_index_.reset();
}

void ContentTreeModel::show_elements(std::shared_ptr<const reader::XmlTree> tree,
                                     std::shared_ptr<const TreeShape> shape) {
    beginResetModel();
    reset_caches();
    fixed_rows_.clear();
    tree_ = std::move(tree);
    set_shape(std::move(shape));
    endResetModel();
}

void ContentTreeModel::show_fixed_rows(std::vector<FixedRow> rows) {
    beginResetModel();
    reset_caches();
    tree_.reset();
    fixed_rows_ = std::move(rows);
    std::vector<std::uint32_t> parents;
    parents.reserve(fixed_rows_.size());
    for (const auto& row : fixed_rows_) parents.push_back(row.parent);
    set_shape(std::make_shared<const TreeShape>(std::move(parents)));
    endResetModel();
}

void ContentTreeModel::clear() {
    beginResetModel();
    reset_caches();
    tree_.reset();
    fixed_rows_.clear();
    set_shape(nullptr);
    endResetModel();
}

std::vector<std::uint32_t> ContentTreeModel::initially_open_rows() const {
    std::vector<std::uint32_t> open;
    if (tree_) {
        const auto root = tree_->root();
        if (!root) return open;
        open.push_back(root.index());
        for (auto child = root.first_child(); child; child = child.next_sibling()) {
            if (child.child_count() > 0) open.push_back(child.index());
        }
        return open;
    }
    for (std::uint32_t id = 0; id < fixed_rows_.size(); ++id) {
        if (fixed_rows_[id].open) open.push_back(id);
    }
    return open;
}

bool ContentTreeModel::is_section(std::uint32_t id) const {
    if (tree_) {
        const auto& node = tree_->node(id);
        return node.child_count > 0 && tree_->depth_of(id) <= 2;
    }
    return fixed_rows_[id].section;
}

const QString& ContentTreeModel::label(std::uint32_t name_id) const {
    if (name_id >= labels_.size()) labels_.resize(name_id + 1);
    QString& label = labels_[name_id];
    if (label.isNull()) label = to_qstring(labels::humanize_identifier(tree_->local_of(name_id)));
    return label;
}

std::string ContentTreeModel::row_search_text(std::uint32_t id) const {
    if (tree_) {
        const auto element = tree_->element(id);
        return labels::humanize_identifier(element.local()) + ' ' + labels::format_display_value(element) + ' ' +
               attribute_text(element);
    }
    const auto& row = fixed_rows_[id];
    return row.has_values ? row.label + ' ' + row.value + ' ' + row.attributes : row.label;
}

// The fixed rows; a tree's rows go through build_element_search_index.
void ContentTreeModel::append_folded_search_text(std::uint32_t id, std::string& out) const {
    append_folded(out, row_search_text(id));
}

void ContentTreeModel::adopt_search_index(const reader::XmlTree* tree, std::unique_ptr<SearchIndex> index) {
    if (tree_ && tree_.get() == tree && !search_index_) search_index_ = std::move(index);
}

const SearchIndex& ContentTreeModel::search_index() const {
    if (!search_index_ && tree_) {
        search_index_ = build_element_search_index(*tree_);
    }
    if (!search_index_) {
        auto index = std::make_unique<SearchIndex>();
        const auto rows = total_rows();
        for (std::uint32_t id = 0; id < rows; ++id) {
            index->begin_row();
            append_folded_search_text(id, index->text());
        }
        index->finish();
        search_index_ = std::move(index);
    }
    return *search_index_;
}

int ContentTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return COLUMN_COUNT;
}

QVariant ContentTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto id = id_of(index);
    switch (role) {
        case Qt::DisplayRole:
            if (tree_) {
                const auto element = tree_->element(id);
                switch (index.column()) {
                    case LABEL_COLUMN:
                        return label(tree_->node(id).name);
                    case VALUE_COLUMN:
                        return capped_cell_text(labels::format_display_value(element));
                    case ATTRIBUTES_COLUMN:
                        return capped_cell_text(attribute_text(element, SHOWN_BYTES));
                    default:
                        return {};
                }
            } else {
                const auto& row = fixed_rows_[id];
                switch (index.column()) {
                    case LABEL_COLUMN:
                        return to_qstring(row.label);
                    case VALUE_COLUMN:
                        return to_qstring(row.value);
                    case ATTRIBUTES_COLUMN:
                        return to_qstring(row.attributes);
                    default:
                        return {};
                }
            }
        case FULL_TEXT_ROLE:
            if (tree_) {
                const auto element = tree_->element(id);
                std::string full;
                if (index.column() == VALUE_COLUMN) full = labels::format_display_value(element);
                if (index.column() == ATTRIBUTES_COLUMN) full = attribute_text(element);
                if (cell_text_is_cut(full)) return to_qstring(full);
            }
            return {};
        case Qt::BackgroundRole:
            if (is_section(id)) return QBrush(QColor(QString::fromUtf8(LIGHT_BLUE)));
            return {};
        case Qt::FontRole:
            if (is_section(id)) return section_font();
            return {};
        case ROW_HAS_VALUES_ROLE:
            return tree_ ? true : fixed_rows_[id].has_values;
        default:
            return {};
    }
}

QVariant ContentTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case LABEL_COLUMN:
            return QStringLiteral("Angabe");
        case VALUE_COLUMN:
            return QStringLiteral("Wert");
        case ATTRIBUTES_COLUMN:
            return QStringLiteral("Zusatzangaben");
        default:
            return {};
    }
}

}  // namespace kolvaro::app
