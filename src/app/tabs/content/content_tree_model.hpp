#pragma once
// The rows of the content tree "Rechnungsinhalt (vollständig)": one row per element of the
// invoice XML, with its German label, its readable value and its attributes; or a few fixed rows
// (the welcome rows, the rows for a PDF without invoice XML).
//
// Texts are made when the view asks for them; only the label of each distinct element name is
// kept. The folded search texts of all rows are built on the first search and kept until the
// rows change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/tabs/tree/shaped_tree_model.hpp"
#include "app/tabs/tree/tree_search.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::app {

// True for a row that has values, even empty ones; a row without values copies as its label
// alone.
inline constexpr int ROW_HAS_VALUES_ROLE = Qt::UserRole + 1;

// "{label}: {explained value}" for each attribute in document order, joined with " · ". With a
// limit, it stops after the first attribute that takes the text beyond that many bytes.
std::string attribute_text(reader::Element element, std::size_t limit = std::string::npos);

// The folded search texts of every element of `tree`, in row order; what search_index() holds for
// a tree. Toolkit-free, so that it can be built off the UI thread.
std::unique_ptr<SearchIndex> build_element_search_index(const reader::XmlTree& tree);

// One of the content tree's fixed rows; `parent` is the index of an earlier row in the list, or
// TreeShape::NONE for a top-level row. Texts are UTF-8.
struct FixedRow {
    std::uint32_t parent = TreeShape::NONE;
    std::string label;
    bool has_values = true;
    std::string value;
    std::string attributes;
    bool section = false;
    bool open = false;
};

class ContentTreeModel : public ShapedTreeModel {
public:
    enum Column { LABEL_COLUMN, VALUE_COLUMN, ATTRIBUTES_COLUMN, COLUMN_COUNT };

    explicit ContentTreeModel(QObject* parent = nullptr);

    // Every element of `tree` as a row; `shape` must be TreeShape::of(tree).
    void show_elements(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape);
    // The shown element tree; null while fixed rows (or nothing) are shown.
    const reader::XmlTree* tree() const { return tree_.get(); }
    // Rows listed in pre-order.
    void show_fixed_rows(std::vector<FixedRow> rows);
    void clear();

    // The rows that start open, parents before children: elements at depth 0 and 1.
    std::vector<std::uint32_t> initially_open_rows() const;
    // The row's texts joined with single spaces (label, value, attributes; the label alone for a
    // row without values), UTF-8 and not folded.
    std::string row_search_text(std::uint32_t id) const;
    // Every row's folded search text, built on the first call unless it was handed in before.
    const SearchIndex& search_index() const;
    // An index made elsewhere by build_element_search_index, taken when the rows are still those
    // of `tree` and no index was built meanwhile.
    void adopt_search_index(const reader::XmlTree* tree, std::unique_ptr<SearchIndex> index);
    bool has_search_index() const { return search_index_ != nullptr; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool is_section(std::uint32_t id) const;
    const QString& label(std::uint32_t name_id) const;
    void append_folded_search_text(std::uint32_t id, std::string& out) const;
    void reset_caches();

    std::shared_ptr<const reader::XmlTree> tree_;
    std::vector<FixedRow> fixed_rows_;
    mutable std::vector<QString> labels_;  // by name id; null until first asked
    mutable std::unique_ptr<SearchIndex> search_index_;
};

}  // namespace kolvaro::app
