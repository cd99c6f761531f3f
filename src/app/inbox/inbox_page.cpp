#include "app/inbox/inbox_page.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include "app/inbox/inbox_filter.hpp"
#include "app/inbox/inbox_model.hpp"
#include "app/inbox/inbox_run.hpp"
#include "app/window/dialogs.hpp"
#include "inbox/csv_table.hpp"
#include "inbox/inbox_texts.hpp"
#include "inbox/workspace.hpp"

namespace kolvaro::app {

namespace {

constexpr int POLL_MS = 100;
constexpr int MAX_NAMES_IN_TOOLTIP = 40;

QString names_tooltip(const QStringList& names) {
    QStringList shown = names.mid(0, MAX_NAMES_IN_TOOLTIP);
    if (names.size() > MAX_NAMES_IN_TOOLTIP)
        shown << QStringLiteral("… und %1 weitere").arg(names.size() - MAX_NAMES_IN_TOOLTIP);
    return shown.join(QLatin1Char('\n'));
}

}  // namespace

InboxPage::InboxPage(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("inbox_page"));
    model_ = new InboxModel(this);
    filter_ = new InboxFilter(this);
    filter_->setSourceModel(model_);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 8);

    auto* const top = new QHBoxLayout;
    title_ = new QLabel(QStringLiteral("Posteingang"), this);
    title_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt; color: #1F4E78;"));
    top->addWidget(title_);
    top->addSpacing(16);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Suchen …"));
    search_->setClearButtonEnabled(true);
    top->addWidget(search_, 1);
    only_failed_ = new QCheckBox(QStringLiteral("nur nicht konforme"), this);
    top->addWidget(only_failed_);
    only_due_ = new QCheckBox(QStringLiteral("nur diese Woche fällig"), this);
    top->addWidget(only_due_);
    save_button_ = new QPushButton(QStringLiteral("Als CSV speichern …"), this);
    top->addWidget(save_button_);
    layout->addLayout(top);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("inbox_table"));
    table_->setModel(filter_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder);  // in the order found until the user sorts
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);  // a long origin keeps its start and the file name
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setColumnWidth(InboxModel::origin, 280);
    table_->setColumnWidth(InboxModel::seller, 200);
    table_->setColumnWidth(InboxModel::verdict, 260);
    layout->addWidget(table_, 1);

    others_ = new QLabel(this);
    problems_ = new QLabel(this);
    problems_->setStyleSheet(QStringLiteral("color: #C62828;"));
    problems_->setWordWrap(true);
    sum_ = new QLabel(this);
    sum_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* const bottom = new QHBoxLayout;
    bottom->addWidget(sum_);
    bottom->addStretch(1);
    bottom->addWidget(others_);
    layout->addLayout(bottom);
    layout->addWidget(problems_);
    auto* const progress_row = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(true);
    progress_row->addWidget(progress_, 1);
    cancel_button_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    progress_row->addWidget(cancel_button_);
    layout->addLayout(progress_row);
    progress_->hide();
    cancel_button_->hide();
    problems_->hide();

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->set_text(text);
        update_sum();
    });
    connect(only_failed_, &QCheckBox::toggled, this, [this](bool on) {
        filter_->set_only_failed(on);
        update_sum();
    });
    connect(only_due_, &QCheckBox::toggled, this, [this](bool on) {
        filter_->set_only_due_this_week(on);
        update_sum();
    });
    connect(save_button_, &QPushButton::clicked, this, &InboxPage::save_csv);
    connect(cancel_button_, &QPushButton::clicked, this, &InboxPage::cancel);
    connect(table_, &QTableView::activated, this, &InboxPage::open_row);
    poll_timer_.setInterval(POLL_MS);
    connect(&poll_timer_, &QTimer::timeout, this, &InboxPage::poll);
    update_sum();
}

InboxPage::~InboxPage() = default;

void InboxPage::open(std::vector<std::filesystem::path> given) {
    run_.reset();  // calls the old one off and waits for it
    model_->clear();
    other_attachments_ = other_files_ = 0;
    other_names_.clear();
    problem_texts_.clear();
    others_->clear();
    problems_->clear();
    problems_->hide();
    run_ =
        std::make_unique<InboxRun>(std::move(given), static_cast<unsigned>(std::max(1, QThread::idealThreadCount())));
    previous_workspace_ = std::move(workspace_);
    workspace_ = run_->workspace();
    progress_->setRange(0, 0);
    progress_->setFormat(QStringLiteral("Suche Rechnungen …"));
    progress_->show();
    cancel_button_->show();
    cancel_button_->setEnabled(true);
    update_sum();
    poll_timer_.start();
    QTimer::singleShot(0, this, &InboxPage::poll);
}

bool InboxPage::running() const {
    return poll_timer_.isActive();
}

void InboxPage::cancel() {
    if (run_) run_->cancel();
    cancel_button_->setEnabled(false);
}

void InboxPage::poll() {
    if (!run_) return;
    InboxBatch batch = run_->take();
    model_->add_details(batch.details);
    if (!batch.entries.empty()) {
        const bool first_rows = model_->rowCount() == 0;
        model_->add(std::move(batch.entries));
        if (first_rows) fit_columns();
    }
    other_attachments_ += batch.other_attachments;
    other_files_ += batch.other_files;
    for (const auto& name : batch.other_names) other_names_ << QString::fromStdString(name);
    for (const auto& problem : batch.problems)
        problem_texts_ << (problem.container.empty() ? QString::fromStdString(problem.message)
                                                     : QString::fromStdString(inbox::container_text(problem.container) +
                                                                              ": " + problem.message));
    others_->setText(QString::fromStdString(inbox::others_text(other_attachments_, other_files_)));
    others_->setToolTip(names_tooltip(other_names_));
    if (!problem_texts_.isEmpty()) {
        problems_->setText(problem_texts_.size() == 1 ? QStringLiteral("Nicht lesbar: ") + problem_texts_.front()
                                                      : QStringLiteral("%1 Einträge nicht lesbar, zuerst: %2")
                                                            .arg(problem_texts_.size())
                                                            .arg(problem_texts_.front()));
        problems_->setToolTip(names_tooltip(problem_texts_));
        problems_->show();
    }
    if (batch.found > 0) {
        progress_->setRange(0, static_cast<int>(batch.found));
        progress_->setValue(static_cast<int>(batch.done));
        progress_->setFormat(QStringLiteral("%1 von %2 gelesen und geprüft …").arg(batch.done).arg(batch.found));
    }
    update_sum();
    if (!batch.finished) return;
    poll_timer_.stop();
    fit_columns();
    progress_->hide();
    cancel_button_->hide();
    const int rows = model_->rowCount();
    QString status =
        rows == 1 ? QStringLiteral("Posteingang: 1 Rechnung") : QStringLiteral("Posteingang: %1 Rechnungen").arg(rows);
    if (batch.cancelled) status += QStringLiteral(" · abgebrochen");
    emit status_reported(status);
    emit run_finished();
}

// The short columns as wide as what the visible rows hold; origin takes the rest.
void InboxPage::fit_columns() {
    for (const int column : {InboxModel::number, InboxModel::issue_date, InboxModel::gross, InboxModel::due_date,
                             InboxModel::discount, InboxModel::e_invoice, InboxModel::duplicate})
        table_->resizeColumnToContents(column);
}

void InboxPage::update_sum() {
    sum_->setText(model_->rowCount() == 0 ? QString() : filter_->sum_text());
}

void InboxPage::open_row(const QModelIndex& index) {
    if (!index.isValid()) return;
    const inbox::InboxEntry& row = model_->entry(filter_->mapToSource(index).row());
    emit open_requested(row.source.file, QString::fromStdString(inbox::container_text(row.source.container)));
}

bool InboxPage::holds(const std::filesystem::path& file) const {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
    for (const auto* workspace : {workspace_.get(), previous_workspace_.get()}) {
        if (workspace == nullptr) continue;
        const auto relative = real.lexically_relative(std::filesystem::weakly_canonical(workspace->folder(), ec));
        if (!relative.empty() && *relative.begin() != "..") return true;
    }
    return false;
}

void InboxPage::save_csv() {
    const auto target = dialogs_.ask_save_path(QStringLiteral("Posteingang als CSV speichern"),
                                               QStringLiteral("Posteingang.csv"), QStringLiteral("csv"),
                                               {{QStringLiteral("CSV-Dateien"), QStringLiteral("*.csv")},
                                                {QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!target) return;
    std::vector<const inbox::InboxEntry*> rows;
    for (int r = 0; r < filter_->rowCount(); ++r)
        rows.push_back(&model_->entry(filter_->mapToSource(filter_->index(r, 0)).row()));
    const std::string csv =
        inbox::csv_table(rows, [this](std::size_t order) { return model_->origin_of(order).toStdString(); });
    QSaveFile file(QString::fromStdU16String(target->u16string()));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) || !file.commit()) {
        dialogs_.show_error(QStringLiteral("Kolvaro"),
                            QStringLiteral("Die Tabelle konnte nicht gespeichert werden:\n") + file.errorString());
        return;
    }
    emit status_reported(QStringLiteral("Tabelle gespeichert: ") + QString::fromStdU16String(target->u16string()));
}

}  // namespace kolvaro::app
