#pragma once
// The main window. It owns the current document, the drop folder and every view; its public
// methods are the window's commands. It lives on the UI thread; files are read, and pages drawn,
// by workers whose results come back to it.

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include "app/drop/drop_handler.hpp"
#include "app/tabs/pdf/page_render_worker.hpp"
#include "app/window/document_loader.hpp"
#include "app/platform/file_launcher.hpp"
#include "app/window/dialogs.hpp"
#include "reader/invoice_document.hpp"
#include "readable/readable_invoice.hpp"
#include "model/summary.hpp"

class QAction;
class QSettings;
class QShortcut;
class QTabWidget;
class QTreeView;
class QVBoxLayout;

namespace kolvaro::app {

class AttachmentsTab;
class ChecksTab;
class OutputRunner;
class ContentTab;
class DropFolder;
class DropZone;
class HeaderBar;
class InboxPage;
class PathsTab;
class PdfTab;
class PositionsTab;
class RawXmlTab;
class ReadableTab;
class RecentFiles;
class RecentFilesMenu;
class StatusLine;
class SummaryPanel;
class AutomaticUpdateCheck;
class UpdateClient;
class UpdateFlow;

// What the window uses from outside; every member left empty takes the real thing.
struct ViewerOptions {
    std::unique_ptr<Dialogs> dialogs;        // default: QFileDialog and QMessageBox on this window
    std::unique_ptr<FileLauncher> launcher;  // default: the system's associated program
    std::function<reader::InvoiceDocument(const std::filesystem::path&)> load_invoice;  // default: the reader's
                                                                                        // (on the worker)
    std::optional<QStringList> arguments;           // default: the process's arguments after the program
    DropTimings drop_timings;                       // default: the delays a user sees
    std::filesystem::path drop_log;                 // default: DragDrop-Protokoll.txt in the log folder
    std::shared_ptr<UpdateClient> update_client;    // default: default_update_client(); none: no updater at all
    std::function<bool()> automatic_update_policy;  // default: the administrator's (updater/policy.hpp)
    PageSourceFactory page_sources;                 // default: Poppler
    std::shared_ptr<QSettings> settings;            // default: the user's settings of the application
};

class InvoiceViewer : public QMainWindow {
    Q_OBJECT

public:
    // Throws kolvaro::Error when the drop folder cannot be created.
    explicit InvoiceViewer(ViewerOptions options = {});
    ~InvoiceViewer() override;

    void open_file();
    void open_folder();
    void open_startup_argument();
    // Folders, ZIP archives, saved mails and Outlook messages (and several files at once) open
    // in the inbox instead of the single-invoice view; load_path sends them there itself.
    void open_inbox(std::vector<std::filesystem::path> paths);
    // Back from an invoice opened out of the inbox, with the table's order and filter kept.
    void show_inbox();
    bool inbox_shown() const;
    InboxPage* inbox_page() const { return inbox_page_; }
    // Reads the file on a worker and shows it when it is read; a load still running is called
    // off. A file that cannot be read is reported (status line, message box, crash log) and
    // leaves the previous document and every view as they were. A load that takes longer than a
    // moment shows its progress in the status line, with a button (and Esc) that cancels it.
    void load_path(const std::filesystem::path& path);
    // The same, with `then` run after the document is shown or its failure reported; not when
    // the load is called off or overtaken by another.
    void load_path(const std::filesystem::path& path, std::function<void()> then);
    // Calls off the running load: the previous document and every view stay as they were, the
    // status line shows again what it showed before, and nothing is reported.
    void cancel_load();
    bool load_in_progress() const;
    void save_xml();
    void open_original();
    // The readable invoice on the printer the user chooses in the print dialog, or as a PDF file.
    // Nothing happens while no invoice XML is open.
    void print_invoice();
    void save_pdf();
    void show_about();
    // Clears every view and shows the welcome rows in the content tree.
    void show_welcome();
    // Ctrl+W: the views back to the welcome rows, the document let go; the window stays.
    void close_document();
    // The next (1) or previous (-1) enabled tab, round the end.
    void step_tab(int step);
    // Shows the next (previous) row of the content tree that holds the search field's text,
    // wrapping round; with an empty search field, puts the focus there instead.
    void find_next();
    void find_previous();
    // Switches to the content tab and puts the focus into its search field.
    void focus_search();
    // Puts the tree's selected row on the clipboard, its texts separated by tabs.
    void copy_selected_tree_row(QTreeView* tree);
    // The update flow: a check from the timer (manual = false, silent unless a newer version is
    // offered) or from the Help menu; the poll runs the workers' results and re-arms itself.
    void start_update_check(bool manual);
    void poll_update_events();
    bool update_in_progress() const;
    // False in a build without the updater: then nothing looks for updates, nor offers to.
    bool has_updater() const { return update_flow_ != nullptr; }
    // The Help menu's "Automatisch nach Updates suchen"; null without the updater.
    QAction* automatic_update_action() const { return automatic_update_action_; }
    // Runs the close sequence once: the drop folder goes, the window closes, no pending timer
    // fires any more.
    void close_application();
    // Logs an exception that escaped a callback and tells the user where the details are.
    void report_callback_exception(const std::exception_ptr& error);

    // Shared with the views that show its bytes; null before the first file.
    const std::shared_ptr<const reader::InvoiceDocument>& document() const { return document_; }
    std::filesystem::path drop_folder_path() const;
    QString status_text() const;
    StatusLine* status_line() const { return status_line_; }
    HeaderBar* header_bar() const { return header_bar_; }
    DropZone* drop_zone() const { return drop_zone_; }
    DropHandler* drop_handler() const { return drop_handler_.get(); }
    QTabWidget* notebook() const { return notebook_; }
    SummaryPanel* summary_panel() const { return summary_panel_; }
    ContentTab* content_tab() const { return content_tab_; }
    PositionsTab* positions_tab() const { return positions_tab_; }
    PathsTab* paths_tab() const { return paths_tab_; }
    RawXmlTab* raw_tab() const { return raw_tab_; }
    PdfTab* pdf_tab() const { return pdf_tab_; }
    AttachmentsTab* attachments_tab() const { return attachments_tab_; }
    RecentFiles& recent_files() const { return *recent_files_; }
    RecentFilesMenu* recent_files_menu() const { return recent_files_menu_; }
    ChecksTab* checks_tab() const { return checks_tab_; }
    ReadableTab* readable_tab() const { return readable_tab_; }
    QAction* print_action() const { return print_action_; }
    QAction* save_pdf_action() const { return save_pdf_action_; }

    // A print or PDF output runs on its worker (print_invoice, save_pdf return at once).
    bool output_in_progress() const;
    OutputRunner* output_runner() const { return output_runner_; }

signals:
    // A load ended: shown, refused or cancelled.
    void load_finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void set_window_icon();
    void configure_style();
    void build_menu();
    void build_toolbar();
    void build_drop_zone();
    void build_summary();
    void build_notebook();
    void build_statusbar();
    void build_inbox();
    void show_document_views();
    void enable_drag_and_drop(DropTimings timings, std::filesystem::path drop_log);
    void arm_timers();

    void loaded(DocumentLoader::Outcome outcome);
    void report_read_failure(const std::exception_ptr& failure);
    // Makes the prepared document the current one and shows it.
    void show_document(PreparedDocument prepared);
    void populate_document(PreparedDocument& prepared);
    void poll_load_progress();
    void end_load_feedback();
    void clear_all();
    void set_pdf_notice(const QString& text);
    void set_print_enabled(bool enabled);
    // For an invoice of thousands of lines, whose pages take minutes: true when the user goes on.
    void set_status(const QString& text);
    void search(bool forward);
    void remember_opened(const std::filesystem::path& path);
    void shut_down();

    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<FileLauncher> launcher_;
    QStringList arguments_;
    PageSourceFactory page_sources_;

    std::shared_ptr<const reader::InvoiceDocument> document_;
    std::unique_ptr<DropFolder> drop_folder_;
    // Destroyed before the dialogs and the drop zone that it uses.
    std::unique_ptr<DropHandler> drop_handler_;
    // Destroyed before the dialogs; its workers may outlive it.
    std::unique_ptr<UpdateFlow> update_flow_;
    std::unique_ptr<AutomaticUpdateCheck> automatic_update_check_;
    std::unique_ptr<DocumentLoader> loader_;
    QTimer load_progress_timer_;
    QElapsedTimer load_clock_;
    QString status_before_load_;
    std::function<void()> after_load_;
    QShortcut* cancel_shortcut_ = nullptr;
    QIcon window_icon_;
    std::shared_ptr<QSettings> settings_;
    std::unique_ptr<RecentFiles> recent_files_;
    bool shut_down_ = false;

    QVBoxLayout* central_layout_ = nullptr;
    HeaderBar* header_bar_ = nullptr;
    DropZone* drop_zone_ = nullptr;
    SummaryPanel* summary_panel_ = nullptr;
    QTabWidget* notebook_ = nullptr;
    ContentTab* content_tab_ = nullptr;
    PositionsTab* positions_tab_ = nullptr;
    PdfTab* pdf_tab_ = nullptr;
    PathsTab* paths_tab_ = nullptr;
    RawXmlTab* raw_tab_ = nullptr;
    AttachmentsTab* attachments_tab_ = nullptr;
    ChecksTab* checks_tab_ = nullptr;
    ReadableTab* readable_tab_ = nullptr;
    QAction* print_action_ = nullptr;
    QAction* save_pdf_action_ = nullptr;
    QAction* automatic_update_action_ = nullptr;
    OutputRunner* output_runner_ = nullptr;
    QString document_status_;  // what the status line said when the document was shown
    QString search_status_;    // the search's last status text, cleared by another tab
    StatusLine* status_line_ = nullptr;
    RecentFilesMenu* recent_files_menu_ = nullptr;

    InboxPage* inbox_page_ = nullptr;
    QWidget* back_to_inbox_bar_ = nullptr;

    QTimer startup_timer_;
    QTimer update_poll_timer_;
    QTimer update_check_timer_;
};

}  // namespace kolvaro::app
