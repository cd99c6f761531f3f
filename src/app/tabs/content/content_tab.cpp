#include "app/drop/drop_texts.hpp"
#include "app/tabs/content/content_tab.hpp"

#include <mutex>
#include <utility>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/background_thread.hpp"
#include "app/tabs/content/content_tree_model.hpp"
#include "app/tabs/tree/tree_search.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/window/qt_text.hpp"

namespace kolvaro::app {

ContentTab::ContentTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("content_tab"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* const bar = new QWidget(this);
    auto* const bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(6, 6, 6, 6);
    bar_layout->setSpacing(0);
    bar_layout->addWidget(new QLabel(QStringLiteral("Suchen:"), bar));
    bar_layout->addSpacing(6);
    search_field_ = new QLineEdit(bar);
    search_field_->setObjectName(QStringLiteral("search_field"));
    search_field_->setFixedWidth(search_field_->fontMetrics().averageCharWidth() * 38 + 8);
    bar_layout->addWidget(search_field_);
    bar_layout->addSpacing(4);
    search_button_ = new QPushButton(QStringLiteral("Weitersuchen"), bar);
    bar_layout->addWidget(search_button_);
    bar_layout->addStretch(1);
    auto* const note = new QLabel(QStringLiteral("Diese Ansicht enthält jedes XML-Element und jedes Attribut."), bar);
    note->setStyleSheet(QStringLiteral("color: #4B5563;"));
    bar_layout->addWidget(note);
    layout->addWidget(bar);

    tree_ = new InvoiceTreeView({{390, 220}, {520, 180}, {260, 150}}, this);
    tree_->setObjectName(QStringLiteral("content_tree"));
    model_ = new ContentTreeModel(tree_);
    tree_->setModel(model_);
    layout->addWidget(tree_, 1);
}

// Under the mutex: once abandoned, the worker posts nothing to the tab.
struct ContentTab::IndexJob {
    std::mutex mutex;
    bool abandoned = false;
};

ContentTab::~ContentTab() {
    abandon_index_job();
}

void ContentTab::abandon_index_job() {
    if (!index_job_) return;
    const std::lock_guard lock(index_job_->mutex);
    index_job_->abandoned = true;
    index_job_.reset();
}

bool ContentTab::search_ready() const {
    return model_->has_search_index();
}

void ContentTab::open_initial_rows() {
    for (const auto id : model_->initially_open_rows()) tree_->expand(model_->index_of(id));
}

void ContentTab::show_welcome_rows() {
    model_->show_fixed_rows({
        {TreeShape::NONE, "XML- oder ZUGFeRD-PDF öffnen", false, {}, {}, true, true},
        {0, "Datei auswählen oder hineinziehen", true, DROP_WELCOME_TEXT, {}, false, false},
    });
    open_initial_rows();
}

void ContentTab::show_no_xml_rows(const std::filesystem::path& source_path) {
    model_->show_fixed_rows({
        {TreeShape::NONE,
         "Keine eingebettete Rechnungs-XML",
         true,
         "Die PDF-Datei wird angezeigt, enthält aber keine auswertbare Rechnungs-XML.",
         {},
         true,
         true},
        {0, "Originaldatei", true, to_utf8(path_to_qstring(source_path.filename())), {}, false, false},
    });
    open_initial_rows();
}

void ContentTab::insert_readable_element(std::shared_ptr<const reader::XmlTree> tree,
                                         std::shared_ptr<const TreeShape> shape) {
    abandon_index_job();
    model_->show_elements(tree, std::move(shape));
    tree_->hold_painting_until_laid_out();
    open_initial_rows();
    if (!tree) return;
    auto job = std::make_shared<IndexJob>();
    index_job_ = job;
    start_background_thread("kolvaro-search", [this, job, tree]() noexcept {
        std::unique_ptr<SearchIndex> index;
        try {
            index = build_element_search_index(*tree);
        } catch (...) {
            return;  // the first search builds it then, and reports what fails
        }
        const std::lock_guard lock(job->mutex);
        if (job->abandoned) return;
        QMetaObject::invokeMethod(
            this,
            [this, job, tree, index = std::shared_ptr<SearchIndex>(std::move(index))]() mutable {
                if (index_job_ != job) return;
                index_job_.reset();
                model_->adopt_search_index(tree.get(), std::make_unique<SearchIndex>(std::move(*index)));
            },
            Qt::QueuedConnection);
    });
}

void ContentTab::clear_tree() {
    abandon_index_job();
    model_->clear();
}

void ContentTab::reset_search() {
    search_hits_.clear();
    search_index_ = -1;
}

std::optional<QString> ContentTab::find_next() {
    return find(1);
}

std::optional<QString> ContentTab::find_previous() {
    return find(-1);
}

void ContentTab::focus_search() {
    search_field_->setFocus(Qt::ShortcutFocusReason);
    search_field_->selectAll();
}

std::optional<QString> ContentTab::find(int step) {
    const QString typed = search_field_->text();
    const std::string query = fold_case(to_utf8(typed.trimmed()));
    if (query.empty()) return std::nullopt;

    auto hits = model_->search_index().find(query);
    if (hits != search_hits_) {
        search_hits_ = std::move(hits);
        search_index_ = -1;
    }
    if (search_hits_.empty()) {
        return QStringLiteral("Keine Treffer für „%1“").arg(typed);
    }
    const int count = static_cast<int>(search_hits_.size());
    // Backwards from a fresh search starts at the last hit.
    search_index_ = search_index_ < 0 && step < 0 ? count - 1 : (search_index_ + step + count) % count;
    reveal(search_hits_[static_cast<std::size_t>(search_index_)]);
    return QStringLiteral("Treffer %1 von %2").arg(search_index_ + 1).arg(static_cast<qsizetype>(search_hits_.size()));
}

void ContentTab::reveal_element(reader::Element element) {
    // Rows of the element tree are numbered like the elements, in pre-order.
    if (element && element.tree() == model_->tree()) reveal(element.index());
}

void ContentTab::reveal(std::uint32_t id) {
    const QModelIndex hit = model_->index_of(id);
    for (QModelIndex at = hit.parent(); at.isValid(); at = at.parent()) tree_->expand(at);
    // Selecting moves no keyboard focus: Return in the search field goes on to the next hit.
    tree_->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->scrollTo(hit);
}

}  // namespace kolvaro::app
