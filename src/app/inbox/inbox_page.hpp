#pragma once
// The page "Posteingang": the table of every invoice found in what was opened, its filters, the
// sum of the shown rows, what was found besides invoices, and the progress of the opening.

#include <filesystem>
#include <memory>
#include <vector>

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace kolvaro::inbox {
class Workspace;
}

namespace kolvaro::app {

class Dialogs;
class InboxFilter;
class InboxModel;
class InboxRun;

class InboxPage : public QWidget {
    Q_OBJECT

public:
    InboxPage(Dialogs& dialogs, QWidget* parent = nullptr);
    ~InboxPage() override;

    // Starts reading the given paths; a run still going is called off and the table emptied.
    // Throws kolvaro::Error when the temporary folder cannot be created.
    void open(std::vector<std::filesystem::path> given);
    void cancel();
    bool running() const;
    void save_csv();
    // True for a file in a temporary folder of this page's (an unpacked member), which goes with
    // the page: such a path is worth nothing in "Zuletzt geöffnet".
    bool holds(const std::filesystem::path& file) const;

    InboxModel* model() const { return model_; }
    InboxFilter* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    QCheckBox* only_failed_box() const { return only_failed_; }
    QCheckBox* only_due_box() const { return only_due_; }
    QLineEdit* search_field() const { return search_; }
    QLabel* sum_label() const { return sum_; }
    QLabel* others_label() const { return others_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QProgressBar* progress_bar() const { return progress_; }

signals:
    void open_requested(const std::filesystem::path& file, const QString& origin);
    void status_reported(const QString& text);
    void run_finished();

private:
    void poll();
    void update_sum();
    void fit_columns();
    void open_row(const QModelIndex& index);

    Dialogs& dialogs_;
    InboxModel* model_ = nullptr;
    InboxFilter* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QCheckBox* only_failed_ = nullptr;
    QCheckBox* only_due_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* sum_ = nullptr;
    QLabel* others_ = nullptr;
    QLabel* problems_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QTimer poll_timer_;
    std::unique_ptr<InboxRun> run_;
    std::shared_ptr<inbox::Workspace> workspace_;  // outlives the run while its rows are shown
    // The one before: an invoice opened from it may still be on screen, its PDF read from there.
    std::shared_ptr<inbox::Workspace> previous_workspace_;
    std::size_t other_attachments_ = 0;
    std::size_t other_files_ = 0;
    QStringList other_names_;
    QStringList problem_texts_;
};

}  // namespace kolvaro::app
