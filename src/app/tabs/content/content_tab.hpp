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
    ~ContentTab() override;

    void show_welcome_rows();
    void show_no_xml_rows(const std::filesystem::path& source_path);
    // Every element of the tree, from the root at the top level; the root and its children open.
    // The search index is built at once on a worker, so that the first search finds it ready; a
    // search before that builds it itself.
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
    // The worker's index has arrived (or a search built one).
    bool search_ready() const;

    const std::vector<std::uint32_t>& search_hits() const { return search_hits_; }
    int search_index() const { return search_index_; }

    InvoiceTreeView* tree() const { return tree_; }
    ContentTreeModel* model() const { return model_; }
    QLineEdit* search_field() const { return search_field_; }
    QPushButton* search_button() const { return search_button_; }

private:
    struct IndexJob;
    void open_initial_rows();
    void abandon_index_job();
    std::optional<QString> find(int step);
    void reveal(std::uint32_t id);

    QLineEdit* search_field_ = nullptr;
    QPushButton* search_button_ = nullptr;
    InvoiceTreeView* tree_ = nullptr;
    ContentTreeModel* model_ = nullptr;
    std::shared_ptr<IndexJob> index_job_;
    std::vector<std::uint32_t> search_hits_;  // row ids in tree order
    int search_index_ = -1;
};

}  // namespace kolvaro::app
