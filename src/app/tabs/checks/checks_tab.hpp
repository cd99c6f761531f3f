#pragma once
// The tab "Prüfung": the findings of the EN 16931 (and XRechnung) checks of the shown document,
// errors first, with the rule set named above them and the report saved on request.
//
// The checks run on a worker thread once the views are filled; the tab keeps the document alive
// until its result is in. Showing another document or clearing the tab stops a running check
// (it ends at its next finding or rule module) and drops whatever it still delivers. UI thread
// only, apart from the worker's own copy of the document.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QWidget>

#include "app/tabs/checks/verdict.hpp"
#include "checks/checks.hpp"
#include "reader/invoice_document.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kolvaro::app {

class Dialogs;
class FindingsFilter;
class FindingsModel;

class ChecksTab : public QWidget {
    Q_OBJECT

public:
    ChecksTab(Dialogs& dialogs, QWidget* parent);

    // Starts checking `document` on a worker; a document without invoice XML gives its "not
    // checked" result at once.
    void start_check(std::shared_ptr<const reader::InvoiceDocument> document);
    // No document: no findings, nothing running, and any running check's result dropped.
    void clear_checks();
    // The differences between the shown PDF's pages and its XML: listed first, and counted in the
    // verdict beside the rules' own, which they never change. Cleared with the checks.
    // `note` is one line for the summary ("Rechnungsseiten und XML: 8 Angaben bestätigt"); may
    // be empty.
    void set_pdf_findings(std::vector<checks::Finding> findings, QString note = {});
    const std::vector<checks::Finding>& pdf_findings() const { return pdf_findings_; }

    bool checking() const { return checking_; }
    // What the running check polls; stopped once its document is no longer shown.
    std::stop_token check_stop() const { return stop_.get_token(); }
    const std::optional<checks::ValidationResult>& result() const { return result_; }
    // The header's one-line text and tone for the present state.
    QString verdict_text() const;
    VerdictTone tone() const;
    // For the header's tooltip: the rule sets with their releases and whether the document is an
    // E-Rechnung; empty while nothing is known.
    QString verdict_details() const;

    // Asks for a file and writes the findings as text. Does nothing while no result is there.
    void save_report();
    void copy_selected_row();
    // The element of the selected finding, to be revealed; nothing when the finding has none.
    void reveal_selected_finding();

    QTreeView* findings_view() const { return view_; }
    FindingsModel* model() const { return model_; }
    // The view's model over model(): the ticked levels, the filter text, the sort order.
    FindingsFilter* filter() const { return filter_; }
    QLineEdit* filter_field() const { return filter_field_; }
    QPushButton* save_button() const { return save_button_; }
    QLabel* summary_label() const { return summary_; }

signals:
    // The verdict changed: a check started, finished or was cleared.
    void verdict_changed();
    void reveal_requested(reader::Element element);
    void status_reported(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_result(checks::ValidationResult result);
    void show_summary();
    void count_levels();
    void show_findings();

    Dialogs& dialogs_;
    FindingsModel* model_ = nullptr;
    FindingsFilter* filter_ = nullptr;
    QTreeView* view_ = nullptr;
    QLineEdit* filter_field_ = nullptr;
    QCheckBox* level_boxes_[3] = {nullptr, nullptr, nullptr};  // by checks::Level
    QLabel* summary_ = nullptr;
    QPushButton* save_button_ = nullptr;

    std::shared_ptr<const reader::InvoiceDocument> document_;
    std::optional<checks::ValidationResult> result_;
    std::vector<checks::Finding> pdf_findings_;
    QString pdf_note_;
    std::uint64_t generation_ = 0;  // of the document whose result is awaited
    std::stop_source stop_;         // of the running check
    bool checking_ = false;
};

}  // namespace kolvaro::app
