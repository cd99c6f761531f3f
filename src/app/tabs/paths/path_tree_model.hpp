#pragma once
// The rows of the path tree "Alle XML-Pfade": one row per element with its local name, its full
// path with position indices ("/CrossIndustryInvoice[1]/…/IncludedSupplyChainTradeLineItem[2]"),
// its own text trimmed and its raw attributes.
//
// Paths are made when the view asks for them. The position of an element among its same-named
// siblings is counted for all children of a parent the first time one of them needs it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/tabs/tree/shaped_tree_model.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::app {

// "{local name}={value}" for each attribute in document order, the value as parsed, joined with
// " · ".
std::string raw_attribute_text(reader::Element element, std::size_t limit = std::string::npos);

class PathTreeModel : public ShapedTreeModel {
public:
    enum Column { NAME_COLUMN, PATH_COLUMN, VALUE_COLUMN, ATTRIBUTES_COLUMN, COLUMN_COUNT };

    explicit PathTreeModel(QObject* parent = nullptr);

    // `shape` must be TreeShape::of(tree).
    void show_elements(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape);
    void clear();

    // Elements at depth 0 and 1 with children, parents first.
    std::vector<std::uint32_t> initially_open_rows() const;
    std::string path(std::uint32_t id) const;
    // 1 for the first child of its parent with its local name, 2 for the second, …
    std::uint32_t sibling_index(std::uint32_t id) const;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const reader::XmlTree> tree_;
    mutable std::vector<std::uint32_t> sibling_index_;  // 0 until counted
};

}  // namespace kolvaro::app
