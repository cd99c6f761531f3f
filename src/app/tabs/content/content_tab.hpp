#pragma once
// The tab "Rechnungsinhalt (vollständig)": a search bar over the content tree. The tab keeps the
// search state (the hits of the last search and the current one); the window reports its texts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "reader/xml_tree.hpp"

class QLineEdit;
class QPushButton;

namespace kolvaro::app {

class ContentTreeModel;
class InvoiceTreeView;
class TreeShape;

class ContentTab : public QWidget {
public:
    explicit ContentTab(QWidget* parent);

    void show_welcome_rows();
    void show_no_xml_rows(const std::filesystem::path& source_path);
    // Every element of the tree, from the root at the top level; the root and its children open.
    void insert_readable_element(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape);
    void clear_tree();
    void reset_search();

    // Searches the whole tree for the search field's text and shows the next (previous) hit,
    // wrapping round. Returns the status text to report, none for an empty query.
    std::optional<QString> find_next();
    std::optional<QString> find_previous();
    // Puts the keyboard focus into the search field with its text selected, ready to be typed over.
    void focus_search();

    // Opens the element's ancestors and makes it the selected row, scrolled into view.
    void reveal_element(reader::Element element);

    const std::vector<std::uint32_t>& search_hits() const { return search_hits_; }
    int search_index() const { return search_index_; }

    InvoiceTreeView* tree() const { return tree_; }
    ContentTreeModel* model() const { return model_; }
    QLineEdit* search_field() const { return search_field_; }
    QPushButton* search_button() const { return search_button_; }

private:
    void open_initial_rows();
    std::optional<QString> find(int step);
    void reveal(std::uint32_t id);

    QLineEdit* search_field_ = nullptr;
    QPushButton* search_button_ = nullptr;
    InvoiceTreeView* tree_ = nullptr;
    ContentTreeModel* model_ = nullptr;
    std::vector<std::uint32_t> search_hits_;  // row ids in tree order
    int search_index_ = -1;
};

}  // namespace kolvaro::app
