#pragma once
// The tab "Alle XML-Pfade": the path tree alone, without search bar or row styles.

#include <memory>

#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include "reader/xml_tree.hpp"

namespace kolvaro::app {

class InvoiceTreeView;
class PathTreeModel;
class TreeShape;

class PathsTab : public QWidget {
public:
    explicit PathsTab(QWidget* parent);

    // Every element of the tree, the root at the top level with the path "/{local name}[1]";
    // the root and its children open. Unless the tab is on screen, the rows are opened later or
    // when the tab is first shown, whichever comes first: on a large invoice opening them holds
    // the thread as long as laying out the content tree does. Later is a turn after `after` has
    // laid out the rows it holds its paint for, when it does, and otherwise two turns on.
    void insert_path_element(std::shared_ptr<const reader::XmlTree> tree, std::shared_ptr<const TreeShape> shape,
                             const InvoiceTreeView* after = nullptr);
    void clear_tree();

    InvoiceTreeView* tree() const { return tree_; }
    PathTreeModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void open_initial_rows();

    InvoiceTreeView* tree_ = nullptr;
    bool open_pending_ = false;
    QTimer open_timer_;
    QMetaObject::Connection after_layout_;
    PathTreeModel* model_ = nullptr;
};

}  // namespace kolvaro::app
