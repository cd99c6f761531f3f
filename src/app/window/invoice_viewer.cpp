#include "app/window/invoice_viewer.hpp"

#include <system_error>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLocale>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/drop/drop_folder.hpp"
#include "app/drop/drop_handler.hpp"
#include "app/drop/drop_zone.hpp"
#include "app/drop/stale_drop_folders.hpp"
#include "app/inbox/inbox_page.hpp"
#include "app/platform/memory.hpp"
#include "app/platform/background_thread.hpp"
#include "app/platform/file_launcher.hpp"
#include "app/print/save_beside.hpp"
#include "app/tabs/attachments/attachments_tab.hpp"
#include "app/tabs/checks/checks_tab.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/paths/paths_tab.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/tabs/positions/positions_tab.hpp"
#include "app/tabs/raw_xml/raw_xml_tab.hpp"
#include "app/tabs/readable/readable_tab.hpp"
#include "app/print/readable_print.hpp"
#include "app/tabs/tree/tree_shape.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/update/automatic_update_check.hpp"
#include "app/update/update_client.hpp"
#include "app/update/update_flow.hpp"
#include "app/window/command_line.hpp"
#include "app/window/dialogs.hpp"
#include "app/window/document_texts.hpp"
#include "app/window/elided_tooltips.hpp"
#include "app/window/error_text.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/kolvaro_application.hpp"
#include "app/window/qt_dialogs.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/recent_files.hpp"
#include "app/window/recent_files_menu.hpp"
#include "app/window/resources.hpp"
#include "app/window/output_runner.hpp"
#include "app/window/status_line.hpp"
#include "app/window/summary_panel.hpp"
#include "app/window/window_geometry.hpp"
#include "app/window/window_style.hpp"
#include "checks/checks.hpp"
#include "common/error.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"
#include "diagnostics/log_files.hpp"
#include "inbox/scanner.hpp"
#include "inbox/workspace.hpp"
#include "reader/errors.hpp"
#include "updater/policy.hpp"

namespace kolvaro::app {
namespace {

const QString MESSAGE_TITLE = QString::fromUtf8(APP_NAME);

QString native_path(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(path_to_qstring(path));
}

// A load shorter than this shows no progress, so that typical invoices open as they always did.
constexpr qint64 LOAD_PROGRESS_DELAY_MS = 300;
constexpr int LOAD_PROGRESS_POLL_MS = 50;

// The settings list the last opened paths: their file is made 0600 in a 0700 folder before it is
// first written, as the logs are; QSettings keeps those permissions when it replaces the file.
// Only in a folder of our own name (~/.config/Kolvaro), never in one that others share.
void make_settings_private(const QSettings& settings) {
#ifndef Q_OS_WIN
    const QString file = settings.fileName();
    if (!QDir::isAbsolutePath(file)) return;
    const std::filesystem::path path(file.toStdU16String());
    if (path.parent_path().filename() != std::filesystem::path(APP_NAME)) return;
    diagnostics::make_private_file(path);
#else
    (void)settings;  // the registry is the user's own
#endif
}

}  // namespace

InvoiceViewer::InvoiceViewer(ViewerOptions options)
    : dialogs_(std::move(options.dialogs)),
      launcher_(std::move(options.launcher)),
      arguments_(options.arguments ? *options.arguments : QCoreApplication::arguments().mid(1)),
      page_sources_(options.page_sources ? std::move(options.page_sources) : poppler_page_sources()),
      settings_(options.settings ? std::move(options.settings) : std::make_shared<QSettings>()),
      recent_files_(std::make_unique<RecentFiles>(*settings_)) {
    make_settings_private(*settings_);
    if (!dialogs_) {
        dialogs_ = std::make_unique<QtDialogs>(this);
    }
    if (!launcher_) {
        launcher_ = std::make_unique<SystemFileLauncher>();
    }
    InvoiceLoader read;
    if (options.load_invoice) {
        read = [given = std::move(options.load_invoice)](const std::filesystem::path& path, reader::LoadControl&) {
            return given(path);
        };
    } else {
        read = [](const std::filesystem::path& path, reader::LoadControl& control) {
            return reader::load_invoice(path, &control);
        };
    }
    loader_ = std::make_unique<DocumentLoader>(
        std::move(read), [this](DocumentLoader::Outcome outcome) { loaded(std::move(outcome)); }, this);

    if (auto* const application = qobject_cast<KolvaroApplication*>(QCoreApplication::instance())) {
        application->set_exception_handler(
            this, [this](const std::exception_ptr& error) { report_callback_exception(error); });
    }
    setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(APP_VERSION)));
    set_window_icon();
    resize(1280, 820);
    setMinimumSize(940, 620);
    drop_folder_ = std::make_unique<DropFolder>();
    // The inbox's work folders of earlier runs that ended by a crash or a kill, as the drop folder's.
    remove_stale_folders(to_path(QDir::tempPath()), inbox::WORKSPACE_PREFIX);
    if (auto client = options.update_client ? std::move(options.update_client) : default_update_client()) {
        update_flow_ =
            std::make_unique<UpdateFlow>(*dialogs_, std::move(client),
                                         UpdateFlow::WindowAccess{[this](const QString& text) { set_status(text); },
                                                                  [this] { close_application(); }});
        automatic_update_check_ = std::make_unique<AutomaticUpdateCheck>(
            *settings_, options.automatic_update_policy ? options.automatic_update_policy()
                                                        : updater::automatic_update_check_allowed());
    }
    configure_style();
    build_menu();
    build_toolbar();
    build_drop_zone();
    build_summary();
    build_notebook();
    build_statusbar();
    build_inbox();
    enable_drag_and_drop(options.drop_timings, std::move(options.drop_log));
    show_welcome();
    restore_window_geometry(*this, *settings_);
    arm_timers();
}

InvoiceViewer::~InvoiceViewer() {
    if (auto* const application = qobject_cast<KolvaroApplication*>(QCoreApplication::instance())) {
        application->clear_exception_handler(this);
    }
}

// --- construction ---------------------------------------------------------------------------

void InvoiceViewer::set_window_icon() {
    window_icon_ = window_icon();
    setWindowIcon(window_icon_);
    QApplication::setWindowIcon(window_icon_);  // message boxes and later windows
}

void InvoiceViewer::configure_style() {
    use_native_theme();
    setStyleSheet(window_style_sheet());
}

void InvoiceViewer::build_menu() {
    QMenu* const file_menu = menuBar()->addMenu(QStringLiteral("&Datei"));
    // The shortcut is only shown here; the key itself is bound for the whole application below.
    connect(file_menu->addAction(QStringLiteral("Datei ö&ffnen …\tStrg+O")), &QAction::triggered, this,
            &InvoiceViewer::open_file);
    recent_files_menu_ = new RecentFilesMenu(
        *recent_files_, [this](const std::filesystem::path& path) { load_path(path); }, file_menu);
    file_menu->addMenu(recent_files_menu_);
    connect(file_menu->addAction(QStringLiteral("O&rdner öffnen …")), &QAction::triggered, this,
            &InvoiceViewer::open_folder);
    connect(file_menu->addAction(QStringLiteral("Eingebettete XML &speichern …")), &QAction::triggered, this,
            &InvoiceViewer::save_xml);
    connect(file_menu->addAction(QStringLiteral("&Originaldatei öffnen")), &QAction::triggered, this,
            &InvoiceViewer::open_original);
    file_menu->addSeparator();
    print_action_ = file_menu->addAction(QStringLiteral("&Drucken …\tStrg+P"));
    connect(print_action_, &QAction::triggered, this, &InvoiceViewer::print_invoice);
    save_pdf_action_ = file_menu->addAction(QStringLiteral("Als &PDF speichern …"));
    connect(save_pdf_action_, &QAction::triggered, this, &InvoiceViewer::save_pdf);
    file_menu->addSeparator();
    connect(file_menu->addAction(QStringLiteral("&Beenden\tStrg+Q")), &QAction::triggered, this,
            &InvoiceViewer::close_application);

    QMenu* const help_menu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    if (update_flow_) {
        connect(help_menu->addAction(QStringLiteral("Nach &Updates suchen …")), &QAction::triggered, this,
                [this] { start_update_check(true); });
        automatic_update_action_ = help_menu->addAction(QStringLiteral("&Automatisch nach Updates suchen"));
        automatic_update_action_->setCheckable(true);
        if (automatic_update_check_->allowed_by_policy()) {
            automatic_update_action_->setChecked(automatic_update_check_->chosen());
            connect(automatic_update_action_, &QAction::toggled, this,
                    [this](bool on) { automatic_update_check_->set_chosen(on); });
        } else {
            automatic_update_action_->setEnabled(false);
            automatic_update_action_->setToolTip(QStringLiteral("Von der Verwaltung abgeschaltet"));
            help_menu->setToolTipsVisible(true);
        }
        help_menu->addSeparator();
    }
    connect(help_menu->addAction(QStringLiteral("Ü&ber Kolvaro")), &QAction::triggered, this,
            &InvoiceViewer::show_about);

    auto* const open_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open_shortcut->setContext(Qt::ApplicationShortcut);
    connect(open_shortcut, &QShortcut::activated, this, &InvoiceViewer::open_file);
    auto* const print_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    print_shortcut->setContext(Qt::ApplicationShortcut);
    connect(print_shortcut, &QShortcut::activated, this, &InvoiceViewer::print_invoice);
    // The search of the content tab, from wherever the focus is in the window.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &InvoiceViewer::focus_search);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, &InvoiceViewer::find_next);
    // The tabs in turn from wherever the focus is, as in every tabbed program; before a widget
    // that would take the keys for itself.
    for (const auto& [keys, step] :
         {std::pair{QKeySequence(QKeySequence::NextChild), 1}, std::pair{QKeySequence(QKeySequence::PreviousChild), -1},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* const shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { step_tab(step); });
    }
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this,
            &InvoiceViewer::close_document);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            &InvoiceViewer::close_application);
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            &InvoiceViewer::find_previous);
}

void InvoiceViewer::build_toolbar() {
    auto* const central = new QWidget(this);
    central_layout_ = new QVBoxLayout(central);
    central_layout_->setContentsMargins(0, 0, 0, 0);
    central_layout_->setSpacing(0);
    setCentralWidget(central);

    header_bar_ = new HeaderBar(central);
    central_layout_->addWidget(header_bar_);
    connect(header_bar_->open_button(), &QPushButton::clicked, this, &InvoiceViewer::open_file);
    connect(header_bar_->save_xml_button(), &QPushButton::clicked, this, &InvoiceViewer::save_xml);
    connect(header_bar_->open_original_button(), &QPushButton::clicked, this, &InvoiceViewer::open_original);
    connect(header_bar_->print_button(), &QPushButton::clicked, this, &InvoiceViewer::print_invoice);
    connect(header_bar_->save_pdf_button(), &QPushButton::clicked, this, &InvoiceViewer::save_pdf);
    set_print_enabled(false);
}

void InvoiceViewer::build_drop_zone() {
    drop_zone_ = new DropZone(centralWidget());
    central_layout_->addWidget(drop_zone_);
}

void InvoiceViewer::build_summary() {
    summary_panel_ = new SummaryPanel(centralWidget());
    central_layout_->addWidget(summary_panel_);
    connect(summary_panel_, &SummaryPanel::value_copied, this,
            [this](const QString& value) { set_status(QStringLiteral("Kopiert: ") + value); });
}

void InvoiceViewer::build_notebook() {
    auto* const frame = new QWidget(centralWidget());
    auto* const layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 0, 12, 8);
    notebook_ = new QTabWidget(frame);
    notebook_->setObjectName(QStringLiteral("notebook"));
    layout->addWidget(notebook_);
    // "Treffer 1 von 5" speaks of the content tree; on another tab it would mislead.
    connect(notebook_, &QTabWidget::currentChanged, this, [this] {
        if (!search_status_.isEmpty() && status_text() == search_status_)
            set_status(document_status_.isEmpty() ? QStringLiteral("Bereit") : document_status_);
        search_status_.clear();
    });

    content_tab_ = new ContentTab(notebook_);
    connect(content_tab_->search_field(), &QLineEdit::returnPressed, this, &InvoiceViewer::find_next);
    connect(content_tab_->search_button(), &QPushButton::clicked, this, &InvoiceViewer::find_next);
    connect(content_tab_->tree(), &InvoiceTreeView::copy_requested, this,
            [this] { copy_selected_tree_row(content_tab_->tree()); });
    positions_tab_ = new PositionsTab(notebook_);
    connect(positions_tab_, &PositionsTab::row_copied, this,
            [this] { set_status(QStringLiteral("Ausgewählte Zeile wurde kopiert")); });
    connect(positions_tab_, &PositionsTab::reveal_requested, this, [this](reader::Element element) {
        notebook_->setCurrentWidget(content_tab_);
        content_tab_->reveal_element(element);
        content_tab_->tree()->setFocus();
    });
    checks_tab_ = new ChecksTab(*dialogs_, notebook_);
    connect(checks_tab_, &ChecksTab::status_reported, this, &InvoiceViewer::set_status);
    connect(checks_tab_, &ChecksTab::verdict_changed, this, [this] {
        header_bar_->set_verdict(checks_tab_->verdict_text(), checks_tab_->tone(), checks_tab_->verdict_details());
    });
    connect(checks_tab_, &ChecksTab::reveal_requested, this, [this](reader::Element element) {
        notebook_->setCurrentWidget(content_tab_);
        content_tab_->reveal_element(element);
        content_tab_->tree()->setFocus();
    });
    connect(header_bar_->verdict_button(), &QPushButton::clicked, this,
            [this] { notebook_->setCurrentWidget(checks_tab_); });
    pdf_tab_ = new PdfTab(notebook_, page_sources_);
    connect(pdf_tab_, &PdfTab::status_reported, this, &InvoiceViewer::set_status);
    paths_tab_ = new PathsTab(notebook_);
    connect(paths_tab_->tree(), &InvoiceTreeView::copy_requested, this,
            [this] { copy_selected_tree_row(paths_tab_->tree()); });
    raw_tab_ = new RawXmlTab(notebook_);
    readable_tab_ = new ReadableTab(notebook_);
    connect(readable_tab_, &ReadableTab::status_reported, this, &InvoiceViewer::set_status);
    attachments_tab_ = new AttachmentsTab(*dialogs_, notebook_);
    connect(attachments_tab_, &AttachmentsTab::status_reported, this, &InvoiceViewer::set_status);
    connect(attachments_tab_, &AttachmentsTab::preview_requested, this, [this](std::size_t attachment_index) {
        // A file named like a PDF that is none has no source: then nothing happens at all.
        if (pdf_tab_->show_attachment(attachment_index)) {
            notebook_->setCurrentWidget(pdf_tab_);
        }
    });
    connect(attachments_tab_, &AttachmentsTab::xml_preview_requested, this, [this](std::size_t index) {
        if (pdf_tab_->show_xml_attachment(index)) {
            notebook_->setCurrentWidget(pdf_tab_);
        }
    });

    notebook_->addTab(content_tab_, QStringLiteral("Rechnungsinhalt (vollständig)"));
    notebook_->addTab(positions_tab_, QStringLiteral("Positionen"));
    notebook_->addTab(checks_tab_, QStringLiteral("Prüfung"));
    notebook_->addTab(readable_tab_, QStringLiteral("Rechnungsansicht"));
    notebook_->addTab(pdf_tab_, QStringLiteral("PDF-Ansicht"));
    notebook_->addTab(paths_tab_, QStringLiteral("Alle XML-Pfade"));
    notebook_->addTab(raw_tab_, QStringLiteral("Original-XML"));
    notebook_->addTab(attachments_tab_, QStringLiteral("PDF-Anlagen"));
    notebook_->setCurrentWidget(pdf_tab_);

    central_layout_->addWidget(frame, 1);
    // Cut cell texts show whole in their tooltip, in every tree and table of the tabs.
    for (QAbstractItemView* view : notebook_->findChildren<QAbstractItemView*>()) show_whole_text_of_elided_cells(view);
}

void InvoiceViewer::build_statusbar() {
    status_line_ = new StatusLine(centralWidget());
    output_runner_ = new OutputRunner(this);
    central_layout_->addWidget(status_line_);
    connect(status_line_, &StatusLine::cancel_requested, this, &InvoiceViewer::cancel_load);
    cancel_shortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_shortcut_->setContext(Qt::WindowShortcut);
    cancel_shortcut_->setEnabled(false);  // Esc belongs to the widgets while nothing loads
    connect(cancel_shortcut_, &QShortcut::activated, this, &InvoiceViewer::cancel_load);
    load_progress_timer_.setInterval(LOAD_PROGRESS_POLL_MS);
    connect(&load_progress_timer_, &QTimer::timeout, this, &InvoiceViewer::poll_load_progress);
}

void InvoiceViewer::enable_drag_and_drop(DropTimings timings, std::filesystem::path drop_log) {
    DropHandler::WindowAccess access;
    access.load_path = [this](const std::filesystem::path& path, std::function<void()> then) {
        load_path(path, std::move(then));
    };
    access.set_status = [this](const QString& text) { set_status(text); };
    access.set_drop_hint = [this](const QString& text) { header_bar_->set_drop_hint_text(text); };
    drop_handler_ = std::make_unique<DropHandler>(*this, *drop_zone_, *dialogs_, drop_folder_->path(),
                                                  std::move(drop_log), timings, std::move(access));
    drop_handler_->enable_drag_and_drop();
}

void InvoiceViewer::arm_timers() {
    const auto arm = [this](QTimer& timer, int milliseconds, auto slot) {
        timer.setSingleShot(true);
        timer.setInterval(milliseconds);
        connect(&timer, &QTimer::timeout, this, slot);
        timer.start();
    };
    arm(startup_timer_, 50, &InvoiceViewer::open_startup_argument);
    if (update_flow_) {
        arm(update_poll_timer_, 100, &InvoiceViewer::poll_update_events);
        // Asked when it fires: the user may switch the check off in the first seconds.
        arm(update_check_timer_, 2500, [this] {
            if (automatic_update_check_->enabled()) {
                start_update_check(false);
            }
        });
    }
}

// --- opening and showing --------------------------------------------------------------------

void InvoiceViewer::open_file() {
    const auto path =
        dialogs_->ask_open_path(QStringLiteral("E-Rechnung oder ZUGFeRD-PDF öffnen"),
                                {{QStringLiteral("E-Rechnungen"), QStringLiteral("*.xml *.pdf")},
                                 {QStringLiteral("XML-Dateien"), QStringLiteral("*.xml")},
                                 {QStringLiteral("PDF-Dateien"), QStringLiteral("*.pdf")},
                                 {QStringLiteral("E-Mails und ZIP-Archive"), QStringLiteral("*.eml *.msg *.zip")},
                                 {QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (path) {
        load_path(*path);
    }
}

void InvoiceViewer::open_startup_argument() {
    // Also a path that does not exist or cannot be read: the load reports it as it would for the
    // open dialog, instead of an empty window that says nothing. A folder opens the inbox.
    if (const auto path = startup_path(arguments_)) {
        load_path(*path);
    }
}

void InvoiceViewer::open_folder() {
    if (const auto folder = dialogs_->ask_folder(QStringLiteral("Ordner mit Rechnungen öffnen"))) {
        open_inbox({*folder});
    }
}

void InvoiceViewer::build_inbox() {
    // The inbox takes the place of the document's views (header, summary, notebook) while it is
    // shown; a strip above them leads back to it from an invoice opened out of its table.
    back_to_inbox_bar_ = new QWidget(centralWidget());
    back_to_inbox_bar_->setObjectName(QStringLiteral("back_to_inbox_bar"));
    auto* const strip = new QHBoxLayout(back_to_inbox_bar_);
    strip->setContentsMargins(12, 4, 12, 0);
    auto* const back = new QPushButton(QStringLiteral("‹ Zurück zum Posteingang"), back_to_inbox_bar_);
    back->setObjectName(QStringLiteral("back_to_inbox"));
    strip->addWidget(back);
    strip->addStretch(1);
    central_layout_->insertWidget(0, back_to_inbox_bar_);
    back_to_inbox_bar_->hide();
    connect(back, &QPushButton::clicked, this, &InvoiceViewer::show_inbox);

    inbox_page_ = new InboxPage(*dialogs_, centralWidget());
    central_layout_->insertWidget(central_layout_->indexOf(status_line_), inbox_page_, 1);
    inbox_page_->hide();
    connect(inbox_page_, &InboxPage::status_reported, this, &InvoiceViewer::set_status);
    connect(inbox_page_, &InboxPage::open_requested, this, [this](const std::filesystem::path& file, const QString&) {
        show_document_views();
        back_to_inbox_bar_->show();
        load_path(file);
    });
}

void InvoiceViewer::show_document_views() {
    inbox_page_->hide();
    header_bar_->show();
    summary_panel_->show();
    notebook_->parentWidget()->show();
}

void InvoiceViewer::open_inbox(std::vector<std::filesystem::path> paths) {
    if (paths.size() == 1) {
        remember_opened(paths.front());
    }
    try {
        inbox_page_->open(std::move(paths));
    } catch (const Error& error) {
        dialogs_->show_error(QStringLiteral("Kolvaro"), QString::fromStdString(error.what()));
        return;
    }
    show_inbox();
    set_status(QStringLiteral("Posteingang wird gelesen …"));
}

void InvoiceViewer::show_inbox() {
    back_to_inbox_bar_->hide();
    header_bar_->hide();
    summary_panel_->hide();
    notebook_->parentWidget()->hide();
    inbox_page_->show();
    inbox_page_->table()->setFocus();
}

bool InvoiceViewer::inbox_shown() const {
    return inbox_page_ != nullptr && !inbox_page_->isHidden();
}

void InvoiceViewer::load_path(const std::filesystem::path& path) {
    load_path(path, nullptr);
}

void InvoiceViewer::load_path(const std::filesystem::path& path, std::function<void()> then) {
    if (inbox::is_container_path(path)) {
        open_inbox({path});
        if (then) then();
        return;
    }
    if (inbox_shown()) {
        show_document_views();
        back_to_inbox_bar_->show();
    }
    after_load_ = std::move(then);
    if (!loader_->running()) {
        status_before_load_ = status_text();
    }
    loader_->start(path);  // a load still running is called off
    status_line_->hide_progress();
    set_status(QStringLiteral("Öffne %1 …").arg(to_qstring(file_name_text(path))));
    load_clock_.start();
    load_progress_timer_.start();
    cancel_shortcut_->setEnabled(true);
}

bool InvoiceViewer::load_in_progress() const {
    return loader_->running();
}

void InvoiceViewer::cancel_load() {
    if (!loader_->running()) {
        return;
    }
    loader_->cancel();
    after_load_ = nullptr;
    end_load_feedback();
    set_status(status_before_load_);
    emit load_finished();
}

void InvoiceViewer::end_load_feedback() {
    load_progress_timer_.stop();
    status_line_->hide_progress();
    cancel_shortcut_->setEnabled(false);
}

void InvoiceViewer::poll_load_progress() {
    if (!loader_->running()) {
        load_progress_timer_.stop();
        return;
    }
    if (load_clock_.elapsed() < LOAD_PROGRESS_DELAY_MS) {
        return;
    }
    if (loader_->preparing()) {
        status_line_->show_progress(0, 0, QStringLiteral("Ansichten werden aufgebaut …"));
    } else {
        status_line_->show_progress(loader_->done(), loader_->total(), QStringLiteral("%p %"));
    }
}

void InvoiceViewer::loaded(DocumentLoader::Outcome outcome) {
    end_load_feedback();
    const std::function<void()> then = std::exchange(after_load_, nullptr);
    // Emitted however this ends, also when showing the document fails below.
    const auto finished = qScopeGuard([this] { emit load_finished(); });
    // A failure while preparing the views is a program error, as one while filling them is: it
    // goes to the callback handler.
    if (outcome.program_error) {
        std::rethrow_exception(outcome.program_error);
    }
    if (outcome.read_failure) {
        report_read_failure(outcome.read_failure);
    } else {
        show_document(std::move(*outcome.prepared));
    }
    if (then) {
        then();
    }
}

void InvoiceViewer::report_read_failure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const reader::InvoiceReadError& error) {
        diagnostics::append_exception_log("Lesefehler beim Öffnen", failure);
        set_status(QStringLiteral("Datei konnte nicht geöffnet werden"));
        dialogs_->show_error(MESSAGE_TITLE, to_qstring(error.what()));
    } catch (...) {
        diagnostics::append_exception_log("Unerwarteter Fehler beim Öffnen", failure);
        set_status(QStringLiteral("Unerwarteter Fehler"));
        dialogs_->show_error(MESSAGE_TITLE,
                             QStringLiteral("Unerwarteter Fehler:\n") + to_qstring(exception_message(failure)));
    }
}

void InvoiceViewer::show_document(PreparedDocument prepared) {
    std::shared_ptr<const reader::InvoiceDocument> previous = std::exchange(document_, prepared.document);
    const reader::InvoiceDocument& document = *document_;
    remember_opened(document.source_path);
    // One summary serves the panel and the title.
    const std::optional<model::InvoiceSummary> summary = prepared.summary;
    populate_document(prepared);
    header_bar_->save_xml_button()->setEnabled(document.has_xml());
    header_bar_->open_original_button()->setEnabled(true);
    header_bar_->set_source_text(to_qstring(source_label_text(document)));
    setWindowTitle(to_qstring(window_title(document, summary ? summary->invoice_number : std::string())));
    document_status_ = to_qstring(opened_status_text(document, summary ? summary->format_name : std::string()));
    set_status(document_status_);
    // After every view is filled, so that the checks never hold up the first look.
    checks_tab_->start_check(document_);
    if (prepared.consistency)
        checks_tab_->set_pdf_findings(pdf_consistency::findings_of(*prepared.consistency),
                                      to_qstring(pdf_consistency::summary_text(*prepared.consistency)));
    // The views have let go of the previous document by now; freeing a large tree takes a while.
    if (previous) {
        try {
            start_background_thread("kolvaro-release", [previous = std::move(previous)]() mutable noexcept {
                previous.reset();
                release_free_memory();
            });
        } catch (const std::system_error&) {
            // freed here then, when `previous` goes
        }
    }
}

void InvoiceViewer::populate_document(PreparedDocument& prepared) {
    const std::shared_ptr<const reader::InvoiceDocument>& document = prepared.document;
    clear_all();
    // Shown while its views are empty, so that showing it lays out nothing: the new rows are laid
    // out on the next turn of the event loop, not on top of filling the views.
    notebook_->setCurrentWidget(opens_on_pdf_tab(document->source_path) ? static_cast<QWidget*>(pdf_tab_)
                                                                        : content_tab_);
    attachments_tab_->populate_attachments(document);
    pdf_tab_->populate_pdf_preview(document);
    summary_panel_->show_e_invoice(checks::e_invoice_text(checks::e_invoice_status(*document)));
    if (!document->root()) {
        summary_panel_->show_no_xml();
        content_tab_->show_no_xml_rows(document->source_path);
        raw_tab_->show_no_xml();
        readable_tab_->show_no_xml();
        set_pdf_notice(QStringLiteral(
            "Hinweis: Diese PDF enthält keine eingebettete Rechnungs-XML. Angezeigt wird die normale PDF-Datei."));
        return;
    }
    if (prepared.summary) {
        summary_panel_->show_summary(*prepared.summary);
    }
    positions_tab_->populate_positions(std::move(prepared.positions));
    raw_tab_->populate_raw_xml(std::move(*prepared.raw));
    readable_tab_->populate_readable(
        document, std::move(prepared.invoice),
        prepared.consistency ? pdf_consistency::payment_context_of(*prepared.consistency) : payment::PaymentContext());
    // Both trees read the same element tree through one shape. They come last: the tree on
    // screen lays its rows out on a later turn, which then follows whatever waited meanwhile, and
    // the path tree opens its rows a turn after that.
    content_tab_->insert_readable_element(document->tree, prepared.shape);
    paths_tab_->insert_path_element(document->tree, prepared.shape, content_tab_->tree());
    set_print_enabled(true);
}

void InvoiceViewer::clear_all() {
    content_tab_->clear_tree();
    positions_tab_->clear_tree();
    paths_tab_->clear_tree();
    attachments_tab_->clear_tree();
    pdf_tab_->clear_pdf_preview();
    set_pdf_notice(QString());
    raw_tab_->clear_raw_xml();
    readable_tab_->clear_readable();
    set_print_enabled(false);
    summary_panel_->reset();
    attachments_tab_->disable_buttons();
    content_tab_->reset_search();
    checks_tab_->clear_checks();
}

// --- the trees: welcome rows, search, copy ----------------------------------------------------

void InvoiceViewer::show_welcome() {
    clear_all();
    content_tab_->show_welcome_rows();
}

void InvoiceViewer::step_tab(int step) {
    const int count = notebook_->count();
    for (int i = 1; i <= count; ++i) {
        const int index = ((notebook_->currentIndex() + step * i) % count + count) % count;
        if (notebook_->isTabEnabled(index)) {
            notebook_->setCurrentIndex(index);
            return;
        }
    }
}

void InvoiceViewer::close_document() {
    if (!document_ && !loader_->running()) {
        return;
    }
    cancel_load();
    output_runner_->cancel();
    show_welcome();
    document_.reset();
    header_bar_->save_xml_button()->setEnabled(false);
    header_bar_->open_original_button()->setEnabled(false);
    header_bar_->set_source_text(QStringLiteral("Keine Datei geöffnet"));
    setWindowTitle(QStringLiteral("%1 %2").arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(APP_VERSION)));
    document_status_.clear();
    set_status(QStringLiteral("Datei geschlossen"));
}

void InvoiceViewer::focus_search() {
    notebook_->setCurrentWidget(content_tab_);
    content_tab_->focus_search();
}

void InvoiceViewer::find_next() {
    search(true);
}

void InvoiceViewer::find_previous() {
    search(false);
}

void InvoiceViewer::search(bool forward) {
    const auto status = forward ? content_tab_->find_next() : content_tab_->find_previous();
    if (!status) {
        focus_search();  // nothing to look for yet
        return;
    }
    // The hit is shown in the content tree, wherever F3 was pressed.
    notebook_->setCurrentWidget(content_tab_);
    set_status(*status);
    search_status_ = *status;
}

void InvoiceViewer::copy_selected_tree_row(QTreeView* tree) {
    const auto text = selected_row_copy_text(tree);
    if (!text) {
        return;
    }
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(*text);
    set_status(QStringLiteral("Ausgewählte Zeile wurde kopiert"));
}

void InvoiceViewer::set_pdf_notice(const QString& text) {
    pdf_tab_->set_pdf_notice(text);
}

// --- commands on the document ---------------------------------------------------------------

void InvoiceViewer::save_xml() {
    if (!document_) {
        return;
    }
    if (!document_->has_xml()) {
        // Saving would write an empty file that merely looks like an invoice XML.
        dialogs_->show_information(
            MESSAGE_TITLE,
            QStringLiteral("Diese PDF enthält keine eingebettete Rechnungs-XML, die gespeichert werden könnte."));
        return;
    }
    const auto target =
        dialogs_->ask_save_path(QStringLiteral("Rechnungs-XML speichern"),
                                to_qstring(proposed_xml_file_name(document_->xml_name)), QStringLiteral("xml"),
                                {{QStringLiteral("XML-Dateien"), QStringLiteral("*.xml")},
                                 {QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!target) {
        return;
    }

    // Written beside the target and renamed over it, so that a failed write leaves an earlier
    // file as it was.
    SaveBeside file(*target, true);
    document_->xml_bytes.for_each_piece(0, [&](std::string_view piece) { file.write(piece); });
    if (!file.commit()) {
        dialogs_->show_error(MESSAGE_TITLE,
                             QStringLiteral("Die XML konnte nicht gespeichert werden:\n") + file.problem());
        return;
    }
    set_status(QStringLiteral("XML gespeichert: ") + path_to_qstring(*target));
}

void InvoiceViewer::open_original() {
    if (!document_) {
        return;
    }
    try {
        std::error_code error;
        if (!std::filesystem::exists(document_->source_path, error)) {
            throw Error("Die Datei ist nicht mehr vorhanden: " + to_utf8(native_path(document_->source_path)));
        }
        launcher_->open(document_->source_path);
    } catch (...) {
        dialogs_->show_error(MESSAGE_TITLE, QStringLiteral("Die Originaldatei konnte nicht geöffnet werden:\n") +
                                                to_qstring(exception_message(std::current_exception())));
    }
}

void InvoiceViewer::set_print_enabled(bool enabled) {
    print_action_->setEnabled(enabled);
    save_pdf_action_->setEnabled(enabled);
    header_bar_->print_button()->setEnabled(enabled);
    header_bar_->save_pdf_button()->setEnabled(enabled);
}

bool InvoiceViewer::output_in_progress() const {
    return output_runner_->running();
}

namespace {

QString pages_text(int pages) {
    return pages == 1 ? QStringLiteral("1 Seite")
                      : QStringLiteral("%1 Seiten").arg(QLocale(QLocale::German).toString(pages));
}

}  // namespace

void InvoiceViewer::print_invoice() {
    const ReadableTab::InvoiceMaker make = readable_tab_->printable_invoice_maker();
    if (!make || output_runner_->running()) {
        return;
    }
    // Shared with the worker, which paints on it after the dialog has closed.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(to_qstring(readable_tab_->printable_heading()));
    if (!dialogs_->ask_print(*printer)) {
        return;
    }
    // The paper is what the user chose; the layout keeps its own margins inside it.
    printer->setFullPage(true);
    set_status(QStringLiteral("Die Rechnung wird gedruckt …"));
    output_runner_->start(
        QStringLiteral("Rechnung drucken"),
        [printer, make](const OutputProgress& progress) {
            return print_readable(*make(), *printer, true, progress, [&printer] { printer->abort(); });
        },
        [this](const OutputRunner::Outcome& outcome) {
            if (outcome.cancelled) {
                set_status(QStringLiteral("Drucken abgebrochen"));
            } else if (!outcome.error.isEmpty()) {
                set_status(QStringLiteral("Drucken fehlgeschlagen"));
                dialogs_->show_error(MESSAGE_TITLE,
                                     QStringLiteral("Die Rechnung konnte nicht gedruckt werden:\n") + outcome.error);
            } else {
                set_status(QStringLiteral("Rechnung gedruckt (%1)").arg(pages_text(outcome.pages)));
            }
        });
}

void InvoiceViewer::save_pdf() {
    const ReadableTab::InvoiceMaker make = readable_tab_->printable_invoice_maker();
    if (!make || output_runner_->running()) {
        return;
    }
    const auto target = dialogs_->ask_save_path(QStringLiteral("Rechnung als PDF speichern"),
                                                to_qstring(proposed_pdf_file_name(*document_)), QStringLiteral("pdf"),
                                                {{QStringLiteral("PDF-Dateien"), QStringLiteral("*.pdf")},
                                                 {QStringLiteral("Alle Dateien"), QStringLiteral("*.*")}});
    if (!target) {
        return;
    }
    std::error_code error;
    if (std::filesystem::equivalent(*target, document_->source_path, error)) {
        // The opened file is never changed, not even by saving its readable form over it.
        dialogs_->show_error(MESSAGE_TITLE,
                             QStringLiteral("Die PDF wird nicht über die geöffnete Datei geschrieben:\n") +
                                 native_path(document_->source_path));
        return;
    }
    set_status(QStringLiteral("Die PDF wird gespeichert …"));
    const std::filesystem::path path = *target;
    output_runner_->start(
        QStringLiteral("Rechnung als PDF speichern"),
        [path, make](const OutputProgress& progress) {
            const auto invoice = make();
            write_readable_pdf(*invoice, path, progress);
            return 0;
        },
        [this, path](const OutputRunner::Outcome& outcome) {
            if (outcome.cancelled) {
                set_status(QStringLiteral("Speichern als PDF abgebrochen"));
            } else if (!outcome.error.isEmpty()) {
                set_status(QStringLiteral("PDF nicht gespeichert"));
                dialogs_->show_error(MESSAGE_TITLE, outcome.error);
            } else {
                set_status(QStringLiteral("PDF gespeichert: ") + path_to_qstring(path));
            }
        });
}

void InvoiceViewer::show_about() {
    AboutContent about;
    about.text = QStringLiteral(
                     "%1 %2\n\nÖffnet eigenständige Rechnungs-XML-Dateien und XML-Dateien, die in "
                     "ZUGFeRD-/Factur-X-PDFs eingebettet sind.\n\nDie Originaldateien werden "
                     "ausschließlich gelesen und nicht verändert.\n\nLizenz: GNU General Public "
                     "License, Version 3 oder später. Die verwendeten Bibliotheken stehen mit ihren "
                     "Lizenzen unten.")
                     .arg(QString::fromUtf8(APP_NAME), QString::fromUtf8(APP_VERSION));
    about.notices = third_party_notices();
    about.licence = licence_text();
    dialogs_->show_about(QStringLiteral("Über %1").arg(QString::fromUtf8(APP_NAME)), about);
}

// --- updates --------------------------------------------------------------------------------

void InvoiceViewer::start_update_check(bool manual) {
    if (update_flow_) {
        update_flow_->start_update_check(manual);
    }
}

void InvoiceViewer::poll_update_events() {
    if (!update_flow_) {
        return;
    }
    // Re-armed also when a result fails, so that later results still arrive; not after the close
    // sequence, which ends every timer of the window.
    const auto rearm = qScopeGuard([this] {
        if (!shut_down_) {
            update_poll_timer_.start();
        }
    });
    update_flow_->poll_update_events();
}

bool InvoiceViewer::update_in_progress() const {
    return update_flow_ && update_flow_->update_in_progress();
}

// --- errors, status, closing ----------------------------------------------------------------

void InvoiceViewer::report_callback_exception(const std::exception_ptr& error) {
    diagnostics::append_exception_log("Unbehandelter Fehler in der Oberfläche", error);
    try {
        dialogs_->show_error(
            MESSAGE_TITLE,
            QStringLiteral("Das Programm hat einen unerwarteten Fehler festgestellt.\n\n"
                           "Details wurden gespeichert unter:\n%1\n\nUrsache: %2")
                .arg(native_path(diagnostics::crash_diagnostic_path()), to_qstring(exception_message(error))));
    } catch (...) {
        // The log entry is written; a box that cannot be shown is not worth another failure.
    }
}

std::filesystem::path InvoiceViewer::drop_folder_path() const {
    return drop_folder_ ? drop_folder_->path() : std::filesystem::path();
}

QString InvoiceViewer::status_text() const {
    return status_line_->text();
}

void InvoiceViewer::set_status(const QString& text) {
    status_line_->set_status(text);
}

void InvoiceViewer::remember_opened(const std::filesystem::path& path) {
    // Dropped Outlook attachments live in the drop folder, which goes when the window closes.
    const std::filesystem::path folder = drop_folder_path();
    if (!folder.empty()) {
        const auto relative = path.lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..") {
            return;
        }
    }
    // So do the invoices unpacked from a mail or an archive: the container is remembered instead.
    if (inbox_page_ != nullptr && inbox_page_->holds(path)) {
        return;
    }
    recent_files_->add(path);
}

void InvoiceViewer::close_application() {
    shut_down();
    close();
}

void InvoiceViewer::closeEvent(QCloseEvent* event) {
    shut_down();
    event->accept();
}

void InvoiceViewer::shut_down() {
    if (shut_down_) {
        return;
    }
    shut_down_ = true;
    loader_->cancel();
    output_runner_->cancel();  // nothing of an unfinished output is kept
    after_load_ = nullptr;
    load_progress_timer_.stop();
    save_window_geometry(*this, *settings_);
    startup_timer_.stop();
    update_poll_timer_.stop();
    update_check_timer_.stop();
    if (update_flow_) {
        update_flow_->close();
    }
    pdf_tab_->close_pdf_renderer();
    if (drop_handler_) {
        drop_handler_->close();
    }
    if (drop_folder_) {
        drop_folder_->remove();
    }
}

}  // namespace kolvaro::app
