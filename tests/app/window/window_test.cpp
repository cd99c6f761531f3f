// The main window driven offscreen through its real widgets, with scripted dialogs.

#include <sys/stat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <optional>
#include <string>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/drop/drop_texts.hpp"
#include "app/drop/stale_drop_folders.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/content/content_tree_model.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/tabs/raw_xml/raw_xml_tab.hpp"
#include "app/tabs/raw_xml/raw_xml_view.hpp"
#include "app/window/about_dialog.hpp"
#include "app/window/elided_label.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/status_line.hpp"
#include "app/window/kolvaro_application.hpp"
#include "app/window/status_line.hpp"
#include "common/error.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"
#include "reader/invoice_document.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(std::string)

namespace {

const QString CONTENT_TAB = QStringLiteral("Rechnungsinhalt (vollständig)");
const QString PDF_TAB = QStringLiteral("PDF-Ansicht");

QString qs(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

struct Harness : ScriptedViewer {
    QString current_tab() const { return viewer->notebook()->tabText(viewer->notebook()->currentIndex()); }
    QString source() const { return viewer->header_bar()->source_text(); }
    bool save_enabled() const { return viewer->header_bar()->save_xml_button()->isEnabled(); }
    bool original_enabled() const { return viewer->header_bar()->open_original_button()->isEnabled(); }
};

Harness make_viewer(QStringList arguments = {},
                    std::function<kolvaro::reader::InvoiceDocument(const fs::path&)> loader = {}) {
    ViewerOptions options;
    options.load_invoice = std::move(loader);
    options.arguments = std::move(arguments);
    return {make_scripted_viewer(std::move(options))};
}

// A menu text as it reads, without the mnemonic's marker.
QString shown_text(const QString& text) {
    QString shown = text;
    return shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

QStringList menu_entries(QMenu* menu) {
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("---") : shown_text(action->text()));
    }
    return entries;
}

QAction* menu_action(InvoiceViewer& viewer, const QString& text) {
    for (QAction* top : viewer.menuBar()->actions()) {
        for (QAction* action : top->menu()->actions()) {
            if (shown_text(action->text()) == text) {
                return action;
            }
        }
    }
    return nullptr;
}

// Holds a reading worker until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool is_open = false;
    bool has_passed = false;

    void pass() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return is_open; });
        has_passed = true;
    }
    void open() {
        const std::lock_guard lock(mutex);
        is_open = true;
        changed.notify_all();
    }
    bool passed() {
        const std::lock_guard lock(mutex);
        return has_passed;
    }
};

// Everything a failed load must leave alone.
struct ViewState {
    QString title, source, tab, raw, notice;
    bool save = false, original = false;
    fs::path document;

    static ViewState of(const Harness& h) {
        const auto& document = h.viewer->document();
        return {h.viewer->windowTitle(),
                h.source(),
                h.current_tab(),
                h.viewer->raw_tab()->text(),
                h.viewer->pdf_tab()->pdf_notice(),
                h.save_enabled(),
                h.original_enabled(),
                document ? document->source_path : fs::path()};
    }
    bool operator==(const ViewState&) const = default;
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;
    fs::path dir() const { return fs::path(fixtures_->path().toStdU16String()); }

private slots:
    void init() {
        fixtures_ = std::make_unique<QTemporaryDir>();
        QVERIFY(fixtures_->isValid());
    }
    void cleanup() { fixtures_.reset(); }

    void start_state() {
        Harness h = make_viewer();
        InvoiceViewer& viewer = *h.viewer;
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Kolvaro ") + QString::fromUtf8(kolvaro::APP_VERSION));
        QCOMPARE(h.source(), QStringLiteral("Keine Datei geöffnet"));
        QCOMPARE(viewer.header_bar()->drop_hint_text(), QString::fromUtf8(HINT_TOOLKIT));
        QVERIFY(viewer.header_bar()->open_button()->isEnabled());
        QVERIFY(!h.save_enabled());
        QVERIFY(!h.original_enabled());
        QCOMPARE(viewer.status_text(), QStringLiteral("Bereit"));
        QCOMPARE(viewer.size(), QSize(1280, 820));
        QCOMPARE(viewer.minimumSize(), QSize(940, 620));
        // Compiled in: every size of the icon theme, from no file beside the program.
        QCOMPARE(viewer.windowIcon().availableSizes(),
                 (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        QCOMPARE(viewer.windowIcon().pixmap(QSize(48, 48)).size(), QSize(48, 48));
        QCOMPARE(QGuiApplication::desktopFileName(), QString::fromUtf8(kolvaro::APP_ID));

        QStringList tabs;
        for (int i = 0; i < viewer.notebook()->count(); ++i) {
            tabs << viewer.notebook()->tabText(i);
        }
        QCOMPARE(tabs, (QStringList{CONTENT_TAB, "Positionen", "Prüfung", "Rechnungsansicht", PDF_TAB, "Alle XML-Pfade",
                                    "Original-XML", "PDF-Anlagen"}));
        QCOMPARE(h.current_tab(), PDF_TAB);

        const auto menus = viewer.menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Datei"));
        QCOMPARE(menu_entries(menus[0]->menu()),
                 (QStringList{"Datei öffnen …\tStrg+O", "Zuletzt geöffnet", "Ordner öffnen …",
                              "Eingebettete XML speichern …", "Originaldatei öffnen", "---", "Drucken …\tStrg+P",
                              "Als PDF speichern …", "---", "Beenden\tStrg+Q"}));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Hilfe"));
        // With an update client (here one that stays offline); without one, app_no_updater.
        QCOMPARE(menu_entries(menus[1]->menu()),
                 (QStringList{"Nach Updates suchen …", "Automatisch nach Updates suchen", "---", "Über Kolvaro"}));
        // Printing waits for an invoice XML; everything else is there from the start.
        for (QAction* menu : menus) {
            for (QAction* action : menu->menu()->actions()) {
                const bool prints = action == viewer.print_action() || action == viewer.save_pdf_action();
                QVERIFY2(action->isEnabled() != prints, qPrintable(action->text()));
            }
        }

        // Without a document the document commands do nothing at all.
        menu_action(viewer, "Eingebettete XML speichern …")->trigger();
        menu_action(viewer, "Originaldatei öffnen")->trigger();
        QVERIFY(h.dialogs->calls.empty());
        QVERIFY(h.launcher->opened.empty());
        QCOMPARE(viewer.status_text(), QStringLiteral("Bereit"));

        menu_action(viewer, "Über Kolvaro")->trigger();
        QCOMPARE(h.dialogs->calls.size(), std::size_t(1));
        QCOMPARE(h.dialogs->calls[0].kind, QStringLiteral("about"));
        QCOMPARE(h.dialogs->calls[0].title, QStringLiteral("Über Kolvaro"));
        QVERIFY(h.dialogs->calls[0].text.startsWith(QStringLiteral("Kolvaro ") +
                                                    QString::fromUtf8(kolvaro::APP_VERSION) +
                                                    "\n\nÖffnet eigenständige Rechnungs-XML-Dateien"));
        QVERIFY(h.dialogs->calls[0].text.contains("GNU General Public License, Version 3 oder später"));
    }

    // The about box carries the licence and a notice for every library the program links, all
    // compiled in.
    // At the window's narrowest a long verdict gives way inside the bar instead of running over the
    // commands or off the edge; its text stays whole for the reader and for tests.
    void a_long_verdict_fits_the_narrowest_window() {
        Harness h = make_viewer();
        InvoiceViewer& viewer = *h.viewer;
        const QString verdict = QStringLiteral("XRechnung 3.0 (Extension): nicht konform · 12 Fehler · 3 Warnungen");
        viewer.header_bar()->set_verdict(verdict, VerdictTone::failed);
        viewer.resize(viewer.minimumSize());
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QPushButton* const chip = viewer.header_bar()->verdict_button();
        QCOMPARE(chip->text(), verdict);
        QVERIFY(chip->width() < chip->sizeHint().width());
        QVERIFY(chip->width() >= chip->minimumSizeHint().width());
        QVERIFY(chip->geometry().left() > viewer.header_bar()->save_pdf_button()->geometry().right());
        QVERIFY(chip->geometry().right() < viewer.header_bar()->width());
        // Every command keeps its full width.
        for (QPushButton* const button : {viewer.header_bar()->open_button(), viewer.header_bar()->save_pdf_button()})
            QVERIFY(button->width() >= button->sizeHint().width());
    }

    // The header's texts shorten in the middle, and vanish rather than leave a stub like "H…t".
    void a_header_text_shortens_or_vanishes() {
        QWidget host;
        ElidedLabel label(&host);
        host.show();
        const QString text = QStringLiteral("PDF oder XML aus dem Dateimanager hierher ziehen");
        label.set_full_text(text);
        const int full = label.fontMetrics().horizontalAdvance(text);
        label.resize(full + 10, label.sizeHint().height());
        QCOMPARE(label.text(), text);
        label.resize(full / 2, label.sizeHint().height());
        QVERIFY(label.text().contains(QStringLiteral("…")));
        QVERIFY(label.text().startsWith(QStringLiteral("PDF")));
        label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("PD…n")), label.sizeHint().height());
        QCOMPARE(label.text(), QString());
        QCOMPARE(label.toolTip(), text);

        // A hint shows whole or not at all.
        label.set_whole_or_nothing(true);
        label.resize(full / 2, label.sizeHint().height());
        QCOMPARE(label.text(), QString());
        label.resize(full + 10, label.sizeHint().height());
        QCOMPARE(label.text(), text);
    }

    void about_box_names_every_library_and_the_licence() {
        Harness h = make_viewer();
        h.viewer->show_about();
        QCOMPARE(h.dialogs->calls.size(), std::size_t(1));
        const AboutContent about = h.dialogs->calls[0].about;
        for (const char* library : {"Qt 6", "Qt PrintSupport", "qpdf", "Poppler", "Expat", "ICU", "libcurl", "OpenSSL",
                                    "nlohmann-json", "GNU MP (GMP)", "libqrencode"}) {
            QVERIFY2(about.notices.contains(QString::fromUtf8(library)), library);
        }
        QVERIFY(about.notices.contains("GPL-3.0-or-later"));
        QVERIFY(about.licence.startsWith(QStringLiteral("                    GNU GENERAL PUBLIC LICENSE")));
        QVERIFY(about.licence.contains("Version 3, 29 June 2007"));

        AboutDialog dialog(QStringLiteral("Über Kolvaro"), about, h.viewer.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Über Kolvaro"));
        QCOMPARE(dialog.pages()->count(), 2);
        QCOMPARE(dialog.pages()->tabText(0), QStringLiteral("Verwendete Bibliotheken"));
        QCOMPARE(dialog.pages()->tabText(1), QStringLiteral("Lizenz (GNU GPL 3)"));
        QCOMPARE(dialog.notices_view()->toPlainText(), about.notices);
        QCOMPARE(dialog.licence_view()->toPlainText(), about.licence);
        QVERIFY(dialog.notices_view()->isReadOnly());
        QCOMPARE(dialog.findChild<QLabel*>("about_text")->text(), about.text);
    }

    void drop_folder_is_private_and_fresh() {
        Harness a = make_viewer();
        Harness b = make_viewer();
        const fs::path folder = a.viewer->drop_folder_path();
        QVERIFY(fs::is_directory(folder));
        // Nothing but its lock, which names this process.
        QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        QCOMPARE(read_file(folder / FOLDER_LOCK), std::to_string(QCoreApplication::applicationPid()) + "\n");
        QVERIFY(folder != b.viewer->drop_folder_path());
        QVERIFY(qs(folder.filename()).startsWith("Kolvaro-Outlook-"));
        QCOMPARE(fs::canonical(folder.parent_path()), fs::canonical(fs::temp_directory_path()));
#ifndef Q_OS_WIN
        QCOMPARE(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    }

    void opening_xml_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("title");  // the small CII has no invoice number, the UBL one has
        QTest::newRow("CII") << "rechnung.xml" << small_cii() << "CII-Rechnung"
                             << "Kolvaro – rechnung.xml";
        QTest::newRow("UBL") << "ubl-rechnung.xml" << small_ubl() << "UBL-Rechnung"
                             << "Kolvaro – UBL-4711";
        QTest::newRow("capital extension") << "RECHNUNG.XML" << small_cii() << "CII-Rechnung"
                                           << "Kolvaro – RECHNUNG.XML";
        QTest::newRow("umlaut in name") << "Rechnung Müller.xml" << small_ubl() << "UBL-Rechnung"
                                        << "Kolvaro – UBL-4711";
    }
    void opening_xml() {
        QFETCH(QString, file_name);
        QFETCH(std::string, bytes);
        QFETCH(QString, format);
        QFETCH(QString, title);
        const fs::path path = write_file(dir() / file_name.toStdU16String(), bytes);
        Harness h = make_viewer();

        load_and_wait(*h.viewer, path);

        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.source(), file_name + "  ·  XML: " + file_name);
        QCOMPARE(h.viewer->windowTitle(), title);
        QCOMPARE(h.viewer->status_text(), "Geöffnet: " + format + " · 3 XML-Elemente · 0 PDF-Anlagen");
        QCOMPARE(h.current_tab(), CONTENT_TAB);
        QCOMPARE(h.viewer->raw_tab()->text(), QString::fromStdString(bytes));
        QVERIFY(h.save_enabled());
        QVERIFY(h.original_enabled());
        QVERIFY(h.viewer->pdf_tab()->pdf_notice().isEmpty());
    }

    void cancelled_open_keeps_document_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("Abbrechen") << false;
    }
    void progress_is_busy_without_a_measure() {
        StatusLine line(nullptr);
        struct Step {
            std::uint64_t done, total;
            int maximum, value;
        };
        // A share of the total; then, with no total or all of it done while the work goes on, busy.
        for (const Step step : {Step{250, 1000, 1000, 250}, Step{0, 0, 0, -1}, Step{1000, 1000, 0, -1},
                                Step{3000, 1000, 0, -1}, Step{1, 3, 1000, 333}}) {
            line.show_progress(step.done, step.total, QStringLiteral("%p %"));
            QCOMPARE(line.progress_bar()->maximum(), step.maximum);
            if (step.value >= 0) QCOMPARE(line.progress_bar()->value(), step.value);
        }
    }

    void cancelled_open_keeps_document() {
        QFETCH(bool, by_escape);
        // Files named "langsam…" are read only when the test lets them, and say when they were.
        auto gate = std::make_shared<Gate>();
        Harness h = make_viewer({}, [gate](const fs::path& path) {
            if (path.filename().string().starts_with("langsam")) gate->pass();
            return kolvaro::reader::load_invoice(path);
        });
        h.viewer->resize(1280, 820);
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        load_and_wait(*h.viewer, write_file(dir() / "gut.xml", small_cii()));
        h.viewer->notebook()->setCurrentIndex(4);
        const ViewState before = ViewState::of(h);
        const QString status = h.viewer->status_text();
        const auto shown = h.viewer->document();
        const int content_rows = h.viewer->content_tab()->model()->rowCount();
        const int logged =
            crash_log_entries("Lesefehler beim Öffnen") + crash_log_entries("Unerwarteter Fehler beim Öffnen");

        h.viewer->load_path(write_file(dir() / "langsam.xml", small_ubl()));
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Öffne langsam.xml …"));
        StatusLine* line = h.viewer->status_line();
        // A load that goes on shows its progress and a way out; the window keeps working.
        QTRY_VERIFY(line->progress_shown());
        QVERIFY(line->cancel_button()->isVisible());
        QCOMPARE(line->cancel_button()->text(), QStringLiteral("Abbrechen"));
        h.viewer->notebook()->setCurrentIndex(0);
        h.viewer->notebook()->setCurrentIndex(4);
        if (by_escape) {
            QTest::keyClick(h.viewer.get(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(line->cancel_button(), Qt::LeftButton);
        }
        QVERIFY(!h.viewer->load_in_progress());
        QVERIFY(!line->progress_shown());
        QCOMPARE(h.viewer->status_text(), status);

        // The worker finishes later; what it read never reaches the window.
        gate->open();
        QTRY_VERIFY(gate->passed());
        QTest::qWait(50);  // a late result would be posted by now; its absence is what is tested
        QVERIFY(h.viewer->document() == shown);
        QVERIFY(ViewState::of(h) == before);
        QCOMPARE(h.viewer->content_tab()->model()->rowCount(), content_rows);
        QCOMPARE(h.viewer->status_text(), status);
        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(crash_log_entries("Lesefehler beim Öffnen") + crash_log_entries("Unerwarteter Fehler beim Öffnen"),
                 logged);
    }

    void a_second_open_calls_off_the_first() {
        auto gate = std::make_shared<Gate>();
        Harness h = make_viewer({}, [gate](const fs::path& path) {
            if (path.filename().string().starts_with("langsam")) gate->pass();
            return kolvaro::reader::load_invoice(path);
        });
        h.viewer->load_path(write_file(dir() / "langsam.xml", small_ubl()));
        load_and_wait(*h.viewer, write_file(dir() / "schnell.xml", small_cii()));
        QCOMPARE(h.source(), QStringLiteral("schnell.xml  ·  XML: schnell.xml"));
        const auto shown = h.viewer->document();
        gate->open();
        QTRY_VERIFY(gate->passed());
        QTest::qWait(50);
        QVERIFY(h.viewer->document() == shown);
        QCOMPARE(h.source(), QStringLiteral("schnell.xml  ·  XML: schnell.xml"));
        QVERIFY(h.viewer->status_text().startsWith(QStringLiteral("Geöffnet: CII")));
    }

    void failed_open_keeps_document_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");  // "{path}" stands for the absolute path
        QTest::newRow("text file") << "rechnung.txt" << std::string("Rechnung") << true
                                   << "Bitte eine XML- oder PDF-Datei auswählen.";
        QTest::newRow("empty XML") << "leer.xml" << std::string() << true << "Die XML-Datei ist leer.";
        QTest::newRow("missing") << "fehlt.xml" << std::string() << false << "Die Datei wurde nicht gefunden:\n{path}";
        QTest::newRow("malformed XML")
            << "kaputt.xml" << std::string("<r>") << true
            << "Die XML-Datei ist nicht wohlgeformt: kein Element gefunden: Zeile 1, Spalte 3";
        QTest::newRow("damaged PDF") << "kaputt.pdf" << std::string("%PDF-1.4\nnichts") << true
                                     << "Die PDF-Datei konnte nicht geöffnet werden: Die Dateistruktur ist beschädigt.";
    }

    // The dialog says in German what went wrong; the PDF library's own English text is written
    // to the crash log with the entry.
    void the_pdf_librarys_text_goes_to_the_crash_log() {
        const fs::path path = write_file(dir() / "defekt.pdf", "%PDF-1.4\nnichts");
        Harness h = make_viewer();
        load_and_wait(*h.viewer, path);
        const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t(1));
        QVERIFY(!errors[0].text.contains(QStringLiteral("defekt.pdf")));
        const std::string log = read_file(kolvaro::diagnostics::crash_diagnostic_path());
        const auto entry = log.rfind("] Lesefehler beim Öffnen\n");
        QVERIFY(entry != std::string::npos);
        QVERIFY2(log.find("QPDFExc: ", entry) != std::string::npos, log.substr(entry).c_str());
        QVERIFY(log.find("defekt.pdf", entry) != std::string::npos);
    }
    void failed_open_keeps_document() {
        QFETCH(QString, file_name);
        QFETCH(std::string, bytes);
        QFETCH(bool, create);
        QFETCH(QString, message);
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "gut.xml", small_cii()));
        h.viewer->notebook()->setCurrentIndex(4);  // the user looks at the raw XML
        const ViewState before = ViewState::of(h);
        const int logged = crash_log_entries("Lesefehler beim Öffnen");
        const fs::path bad = dir() / file_name.toStdU16String();
        if (create) {
            write_file(bad, bytes);
        }

        load_and_wait(*h.viewer, bad);

        QCOMPARE(h.viewer->status_text(), QStringLiteral("Datei konnte nicht geöffnet werden"));
        QVERIFY(ViewState::of(h) == before);
        const auto errors = h.dialogs->of_kind("error");
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].title, QStringLiteral("Kolvaro"));
        QCOMPARE(errors[0].text, QString(message).replace("{path}", qs(bad)));
        QCOMPARE(crash_log_entries("Lesefehler beim Öffnen"), logged + 1);
    }

    void unexpected_open_error_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("runtime error") << 0 << "Platte kaputt";
        // In German, not in the system's English.
        QTest::newRow("system error with path") << 1 << QStringLiteral("/daten/rechnung.xml: Zugriff verweigert.");
        QTest::newRow("not a std::exception") << 2 << "Unbekannter Fehler";
    }
    void unexpected_open_error() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Harness h = make_viewer({}, [kind](const fs::path&) -> kolvaro::reader::InvoiceDocument {
            if (kind == 0) {
                throw std::runtime_error("Platte kaputt");
            }
            if (kind == 1) {
                throw fs::filesystem_error("read", fs::path("/daten/rechnung.xml"),
                                           std::make_error_code(std::errc::permission_denied));
            }
            throw 42;
        });
        const int logged = crash_log_entries("Unerwarteter Fehler beim Öffnen");

        load_and_wait(*h.viewer, dir() / "rechnung.xml");

        QCOMPARE(h.viewer->status_text(), QStringLiteral("Unerwarteter Fehler"));
        QCOMPARE(h.source(), QStringLiteral("Keine Datei geöffnet"));
        QVERIFY(!h.viewer->document());
        const auto errors = h.dialogs->of_kind("error");
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text, "Unerwarteter Fehler:\n" + message);
        QCOMPARE(crash_log_entries("Unerwarteter Fehler beim Öffnen"), logged + 1);
    }

    void pdf_without_invoice_xml_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<int>("attachments");
        QTest::newRow("bare PDF") << "scan.pdf" << 0;
        QTest::newRow("capitals, one non-XML attachment") << "SCAN.PDF" << 1;
    }
    void pdf_without_invoice_xml() {
        QFETCH(QString, file_name);
        QFETCH(int, attachments);
        const fs::path pdf = dir() / file_name.toStdU16String();
        std::vector<std::pair<std::string, std::string>> files;
        if (attachments) {
            files.emplace_back("lieferschein.txt", "Lieferschein 17");
        }
        write_pdf(pdf, files);
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "vorher.xml", small_cii()));

        load_and_wait(*h.viewer, pdf);

        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.source(), file_name + "  ·  Keine Rechnungs-XML");
        QCOMPARE(h.viewer->windowTitle(), "Kolvaro – " + file_name);
        QCOMPARE(h.viewer->status_text(),
                 QStringLiteral("PDF geöffnet · keine eingebettete Rechnungs-XML · %1")
                     .arg(attachments == 1 ? QStringLiteral("1 PDF-Anlage") : QStringLiteral("0 PDF-Anlagen")));
        QCOMPARE(h.current_tab(), PDF_TAB);
        QVERIFY(!h.save_enabled());
        QVERIFY(h.original_enabled());
        QCOMPARE(h.viewer->raw_tab()->text(),
                 QStringLiteral("Diese PDF enthält keine eingebettete, lesbare Rechnungs-XML."));
        QCOMPARE(h.viewer->pdf_tab()->pdf_notice(),
                 QStringLiteral("Hinweis: Diese PDF enthält keine eingebettete Rechnungs-XML. "
                                "Angezeigt wird die normale PDF-Datei."));

        // The menu entry stays enabled; it explains instead of writing an empty file.
        const QString status = h.viewer->status_text();
        const auto files_before = std::distance(fs::directory_iterator(dir()), fs::directory_iterator());
        menu_action(*h.viewer, "Eingebettete XML speichern …")->trigger();
        QCOMPARE(h.dialogs->calls.size(), std::size_t(1));
        QCOMPARE(h.dialogs->calls[0].kind, QStringLiteral("information"));
        QCOMPARE(h.dialogs->calls[0].title, QStringLiteral("Kolvaro"));
        QVERIFY(h.dialogs->calls[0].text.contains("keine eingebettete Rechnungs-XML"));
        QCOMPARE(h.viewer->status_text(), status);
        QCOMPARE(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), files_before);

        // Opening an XML afterwards removes the notice again.
        load_and_wait(*h.viewer, dir() / "vorher.xml");
        QVERIFY(h.viewer->pdf_tab()->pdf_notice().isEmpty());
    }

    void hybrid_pdf_offers_embedded_name() {
        const fs::path pdf = dir() / "hybrid.pdf";
        write_pdf(pdf, {{"a\\b\\factur-x.xml", small_cii()}, {"logo.png", "PNG"}});
        Harness h = make_viewer();
        load_and_wait(*h.viewer, pdf);
        QCOMPARE(h.source(), QStringLiteral("hybrid.pdf  ·  XML: a\\b\\factur-x.xml"));
        QVERIFY(h.viewer->status_text().endsWith(" · 3 XML-Elemente · 2 PDF-Anlagen"));
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(h.viewer->raw_tab()->text(), QString::fromStdString(small_cii()));

        h.viewer->header_bar()->save_xml_button()->click();
        const auto saves = h.dialogs->of_kind("save");
        QCOMPARE(saves.size(), std::size_t(1));
        QCOMPARE(saves[0].proposed_name, QStringLiteral("factur-x.xml"));
    }

    void save_xml_writes_stored_bytes_data() {
        QTest::addColumn<std::string>("bytes");
        const QString text = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Invoice "
            "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"><ID>Müller–1</ID><Note/></Invoice>");
        QTest::newRow("UTF-16 LE with BOM") << utf16le_with_bom(text);
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + small_cii();
    }
    void save_xml_writes_stored_bytes() {
        QFETCH(std::string, bytes);
        const fs::path source = write_file(dir() / "quelle.xml", bytes);
        // An earlier, longer file at the target must be replaced completely.
        const fs::path target = write_file(dir() / "kopie.xml", std::string(5000, 'x'));
        Harness h = make_viewer();
        load_and_wait(*h.viewer, source);
        QVERIFY(h.viewer->raw_tab()->text().contains("Invoice"));
        h.dialogs->save_answers.push_back(target);

        h.viewer->header_bar()->save_xml_button()->click();

        const auto saves = h.dialogs->of_kind("save");
        QCOMPARE(saves.size(), std::size_t(1));
        QCOMPARE(saves[0].title, QStringLiteral("Rechnungs-XML speichern"));
        QCOMPARE(saves[0].proposed_name, QStringLiteral("quelle.xml"));
        QCOMPARE(saves[0].default_suffix, QStringLiteral("xml"));
        QCOMPARE(saves[0].filters.size(), std::size_t(2));
        QCOMPARE(saves[0].filters[0].label + saves[0].filters[0].patterns, QStringLiteral("XML-Dateien*.xml"));
        QCOMPARE(saves[0].filters[1].label + saves[0].filters[1].patterns, QStringLiteral("Alle Dateien*.*"));
        QVERIFY(h.dialogs->of_kind("error").empty());
        QVERIFY(read_file(target) == bytes);
        QCOMPARE(h.viewer->status_text(), "XML gespeichert: " + qs(target));
    }

    void save_cancelled_or_failing_keeps_status_data() {
        QTest::addColumn<QString>("target_kind");
        QTest::addColumn<QString>("reason");  // empty: no error box
        QTest::newRow("cancelled") << "cancel" << QString();
        QTest::newRow("folder missing") << "missing" << QStringLiteral("Der Zielordner existiert nicht.");
        // Renamed onto, a FIFO (or a device) would become a regular file.
        QTest::newRow("fifo") << "fifo"
                              << QStringLiteral(
                                     "Das Ziel ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe "
                                     "oder ein Socket; es wird nicht ersetzt.");
    }
    void save_cancelled_or_failing_keeps_status() {
        QFETCH(QString, target_kind);
        QFETCH(QString, reason);
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "rechnung.xml", small_cii()));
        const QString status = h.viewer->status_text();
        fs::path target = dir() / "fehlt" / "kopie.xml";
        if (target_kind == "fifo") {
            target = dir() / "pipe.xml";
            QCOMPARE(::mkfifo(target.c_str(), 0600), 0);
        }
        h.dialogs->save_answers.push_back(target_kind == "cancel" ? std::nullopt : std::optional<fs::path>(target));

        h.viewer->save_xml();

        QCOMPARE(h.viewer->status_text(), status);
        if (target_kind == "fifo") {
            QVERIFY(fs::is_fifo(fs::symlink_status(target)));
        } else {
            QVERIFY(!fs::exists(target));
        }
        const auto errors = h.dialogs->of_kind("error");
        if (reason.isEmpty()) {
            QVERIFY(errors.empty());
        } else {
            QCOMPARE(errors.size(), std::size_t(1));
            QCOMPARE(errors[0].text, QStringLiteral("Die XML konnte nicht gespeichert werden:\n") + reason);
        }
    }

    void open_original_data() {
        QTest::addColumn<bool>("delete_file");
        QTest::addColumn<QString>("launcher_failure");
        QTest::addColumn<QString>("reason");  // empty: no error box; "{path}" stands for the file
        QTest::newRow("started") << false << QString() << QString();
        QTest::newRow("file deleted since") << true << QString() << "Die Datei ist nicht mehr vorhanden: {path}";
        QTest::newRow("no program") << false << "Für diesen Dateityp ist kein Programm zugeordnet."
                                    << "Für diesen Dateityp ist kein Programm zugeordnet.";
    }
    void open_original() {
        QFETCH(bool, delete_file);
        QFETCH(QString, launcher_failure);
        QFETCH(QString, reason);
        const fs::path path = write_file(dir() / "rechnung.xml", small_cii());
        Harness h = make_viewer();
        load_and_wait(*h.viewer, path);
        const QString status = h.viewer->status_text();
        if (delete_file) {
            fs::remove(path);
        }
        if (!launcher_failure.isEmpty()) {
            h.launcher->failure = launcher_failure.toStdString();
        }

        h.viewer->header_bar()->open_original_button()->click();

        QCOMPARE(h.viewer->status_text(), status);
        const auto errors = h.dialogs->of_kind("error");
        if (reason.isEmpty()) {
            QVERIFY(errors.empty());
            QCOMPARE(h.launcher->opened.size(), std::size_t(1));
            QCOMPARE(h.launcher->opened[0], h.viewer->document()->source_path);
        } else {
            QCOMPARE(errors.size(), std::size_t(1));
            QCOMPARE(errors[0].title, QStringLiteral("Kolvaro"));
            QCOMPARE(errors[0].text,
                     "Die Originaldatei konnte nicht geöffnet werden:\n" + QString(reason).replace("{path}", qs(path)));
            QVERIFY(h.launcher->opened.empty());
        }
    }

    void exception_in_callback_is_reported_data() {
        QTest::addColumn<bool>("from_button");
        QTest::newRow("queued call") << false;
        QTest::newRow("toolbar button") << true;
    }
    void exception_in_callback_is_reported() {
        QFETCH(bool, from_button);
        Harness h = make_viewer();
        const int logged = crash_log_entries("Unbehandelter Fehler in der Oberfläche");
        if (from_button) {
            h.dialogs->before_open = [] { throw kolvaro::Error("Dialog gestört"); };
            QTest::mouseClick(h.viewer->header_bar()->open_button(), Qt::LeftButton);
        } else {
            QMetaObject::invokeMethod(
                h.viewer.get(), [] { throw kolvaro::Error("Dialog gestört"); }, Qt::QueuedConnection);
            QCoreApplication::sendPostedEvents();
        }

        const auto errors = h.dialogs->of_kind("error");
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].title, QStringLiteral("Kolvaro"));
        QCOMPARE(errors[0].text,
                 "Das Programm hat einen unerwarteten Fehler festgestellt.\n\n"
                 "Details wurden gespeichert unter:\n" +
                     qs(kolvaro::diagnostics::crash_diagnostic_path()) + "\n\nUrsache: Dialog gestört");
        QCOMPARE(crash_log_entries("Unbehandelter Fehler in der Oberfläche"), logged + 1);
        QVERIFY(read_file(kolvaro::diagnostics::crash_diagnostic_path()).find("Dialog gestört") != std::string::npos);

        // The window goes on working.
        h.dialogs->before_open = nullptr;
        h.dialogs->open_answers.push_back(write_file(dir() / "rechnung.xml", small_cii()));
        QTest::mouseClick(h.viewer->header_bar()->open_button(), Qt::LeftButton);
        wait_for_load(*h.viewer);
        QCOMPARE(h.source(), QStringLiteral("rechnung.xml  ·  XML: rechnung.xml"));
    }

    void ctrl_o_opens_dialog_from_any_widget_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("raw text") << "raw";
        QTest::newRow("tab bar") << "tabs";
        QTest::newRow("toolbar button") << "button";
    }
    void ctrl_o_opens_dialog_from_any_widget() {
        QFETCH(QString, focus);
        Harness h = make_viewer();
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(h.viewer.get()));
        QWidget* target = focus == "raw"    ? static_cast<QWidget*>(h.viewer->raw_tab()->text_view())
                          : focus == "tabs" ? static_cast<QWidget*>(h.viewer->notebook()->tabBar())
                                            : h.viewer->header_bar()->open_button();
        h.viewer->notebook()->setCurrentIndex(4);
        target->setFocus();
        QVERIFY(target->hasFocus());

        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);

        const auto opens = h.dialogs->of_kind("open");
        QCOMPARE(opens.size(), std::size_t(1));
        QCOMPARE(opens[0].title, QStringLiteral("E-Rechnung oder ZUGFeRD-PDF öffnen"));
        QStringList filters;
        for (const auto& filter : opens[0].filters) {
            filters << filter.label + " (" + filter.patterns + ")";
        }
        QCOMPARE(filters, (QStringList{"E-Rechnungen (*.xml *.pdf)", "XML-Dateien (*.xml)", "PDF-Dateien (*.pdf)",
                                       "E-Mails und ZIP-Archive (*.eml *.msg *.zip)", "Alle Dateien (*.*)"}));
        // Cancelled: nothing changes, not even the status line.
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab go through the tabs from any widget, round the ends.
    void ctrl_tab_switches_tabs_from_any_widget_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("raw text") << "raw";
        QTest::newRow("header button") << "button";
        QTest::newRow("search field") << "search";
    }
    void ctrl_tab_switches_tabs_from_any_widget() {
        QFETCH(QString, focus);
        Harness h = make_viewer();
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(h.viewer.get()));
        QTabWidget* const notebook = h.viewer->notebook();
        notebook->setCurrentIndex(notebook->count() - 1);
        QWidget* const target = focus == "raw"      ? static_cast<QWidget*>(h.viewer->raw_tab()->text_view())
                                : focus == "button" ? static_cast<QWidget*>(h.viewer->header_bar()->open_button())
                                                    : static_cast<QWidget*>(h.viewer->content_tab()->search_field());
        if (focus == "raw") notebook->setCurrentWidget(h.viewer->raw_tab());
        if (focus == "search") notebook->setCurrentWidget(h.viewer->content_tab());
        target->setFocus();
        const int start = notebook->currentIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(notebook->currentIndex(), (start + 1) % notebook->count());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(notebook->currentIndex(), start);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(notebook->currentIndex(), (start + notebook->count() - 1) % notebook->count());
    }

    // Ctrl+W lets the document go and shows the welcome state; the window stays open.
    void ctrl_w_closes_the_document() {
        const fs::path path = write_file(dir() / "rechnung.xml", small_cii());
        Harness h = make_viewer();
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowActive(h.viewer.get()));
        load_and_wait(*h.viewer, path);
        QVERIFY(h.viewer->document());
        QTest::keyClick(h.viewer->raw_tab()->text_view(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!h.viewer->document());
        QVERIFY(h.viewer->isVisible());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Datei geschlossen"));
        QCOMPARE(h.viewer->header_bar()->source_text(), QStringLiteral("Keine Datei geöffnet"));
        QVERIFY(!h.viewer->header_bar()->save_xml_button()->isEnabled());
        QVERIFY(!h.viewer->print_action()->isEnabled());
        QCOMPARE(h.viewer->windowTitle(), QStringLiteral("Kolvaro ") + QString::fromUtf8(kolvaro::APP_VERSION));
    }

    // "Treffer 1 von 2" speaks of the content tree: another tab puts the document's status back.
    void search_status_goes_with_another_tab() {
        const fs::path path = write_file(dir() / "rechnung.xml", small_cii());
        Harness h = make_viewer();
        h.viewer->show();
        load_and_wait(*h.viewer, path);
        const QString opened = h.viewer->status_text();
        h.viewer->content_tab()->search_field()->setText(QStringLiteral("RE-2024"));
        h.viewer->find_next();
        QVERIFY(h.viewer->status_text().startsWith(QStringLiteral("Treffer 1 von ")));
        h.viewer->notebook()->setCurrentWidget(h.viewer->raw_tab());
        QCOMPARE(h.viewer->status_text(), opened);
    }

    // A named file that cannot be opened is reported as the open dialog's choice would be, not
    // met with an empty window that says nothing.
    void startup_argument_data() {
        QTest::addColumn<QStringList>("arguments");  // relative to the fixture folder
        QTest::addColumn<QString>("opened");         // the file shown, or the one reported
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("inbox");  // a folder opens in the inbox, not as a document
        QTest::newRow("existing file") << QStringList{"rechnung.xml"} << "rechnung.xml" << true << false;
        QTest::newRow("only the first counts")
            << QStringList{"rechnung.xml", "fehlt.xml"} << "rechnung.xml" << true << false;
        QTest::newRow("missing file") << QStringList{"fehlt.xml"} << "fehlt.xml" << false << false;
        QTest::newRow("missing first, existing second")
            << QStringList{"fehlt.xml", "rechnung.xml"} << "fehlt.xml" << false << false;
        QTest::newRow("folder") << QStringList{"ordner.xml"} << "ordner.xml" << false << true;
        QTest::newRow("none") << QStringList{} << "" << false << false;
    }
    void startup_argument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, opened);
        QFETCH(bool, opens);
        QFETCH(bool, inbox);
        write_file(dir() / "rechnung.xml", small_cii());
        fs::create_directory(dir() / "ordner.xml");
        const fs::path previous = fs::current_path();
        fs::current_path(dir());  // relative arguments count from the current directory
        Harness h = make_viewer(arguments);

        // The start-up timer (50 ms) opens it; called here as well, it would open it twice.
        QTest::qWait(200);
        wait_for_load(*h.viewer);

        fs::current_path(previous);
        QCOMPARE(h.viewer->inbox_shown(), inbox);
        if (inbox) {
            QVERIFY(h.dialogs->calls.empty());
            QVERIFY(!h.viewer->document());
        } else if (opens) {
            QVERIFY(h.dialogs->calls.empty());
            QVERIFY(h.viewer->document());
            QCOMPARE(fs::canonical(h.viewer->document()->source_path), fs::canonical(dir() / "rechnung.xml"));
        } else if (opened.isEmpty()) {
            QVERIFY(h.dialogs->calls.empty());
            QVERIFY(!h.viewer->document());
            QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));
        } else {
            QVERIFY(!h.viewer->document());
            const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
            QCOMPARE(errors.size(), std::size_t{1});
            QCOMPARE(errors[0].title, QStringLiteral("Kolvaro"));
            // The reader's own message, with the path made absolute from the current folder.
            QVERIFY2(errors[0].text.endsWith(qs(dir() / opened.toStdString())), qPrintable(errors[0].text));
            QCOMPARE(h.viewer->status_text(), QStringLiteral("Datei konnte nicht geöffnet werden"));
        }
    }

    void startup_timer_opens_argument() {
        const fs::path path = write_file(dir() / "rechnung.xml", small_cii());
        Harness h = make_viewer({qs(path)});
        QVERIFY(!h.viewer->document());  // not before the event loop runs
        QTRY_VERIFY(h.viewer->document() != nullptr);
        QCOMPARE(h.source(), QStringLiteral("rechnung.xml  ·  XML: rechnung.xml"));
    }

    // A crash or a kill leaves the drop folder and the inbox's work folder behind; the next start
    // removes those of this user whose process is gone, and nothing else.
    void stale_drop_folders_go_at_start() {
        const fs::path temp = fs::temp_directory_path();
        QProcess finished;
        finished.start(QStringLiteral("true"));
        QVERIFY(finished.waitForFinished());
        const std::string gone = std::to_string(finished.processId() > 0 ? finished.processId() : 999'999'999);
        const auto folder = [&](const std::string& name, const std::optional<std::string>& lock) {
            const fs::path path = temp / name;
            fs::create_directories(path / "unterordner");
            write_file(path / "unterordner" / "rechnung.pdf", "%PDF");
            if (lock) write_file(path / FOLDER_LOCK, *lock);
            return path;
        };
        const fs::path stale = folder("Kolvaro-Outlook-abgest", gone + "\n");
        const fs::path running = folder("Kolvaro-Outlook-laeuft", std::to_string(QCoreApplication::applicationPid()));
        const fs::path unlocked = folder("Kolvaro-Outlook-ohnesp", std::nullopt);
        const fs::path garbled = folder("Kolvaro-Outlook-kaputt", "keine Zahl");
        const fs::path stale_inbox = folder("Kolvaro-Posteingang-abgest", gone + "\n");
        const fs::path running_inbox =
            folder("Kolvaro-Posteingang-laeuft", std::to_string(QCoreApplication::applicationPid()));
        const fs::path unlocked_inbox = folder("Kolvaro-Posteingang-ohnesp", std::nullopt);
        const fs::path other_name = folder("Anderes-Programm-Ordner", gone);
        const fs::path target = folder("ziel-des-links", gone);
        fs::create_directory_symlink(target, temp / "Kolvaro-Outlook-verlinkt");

        Harness h = make_viewer();
        QVERIFY(!fs::exists(stale));
        QVERIFY(!fs::exists(stale_inbox));
        for (const fs::path& kept : {running, unlocked, garbled, other_name, target, running_inbox, unlocked_inbox}) {
            QVERIFY2(fs::exists(kept / "unterordner" / "rechnung.pdf"), kept.c_str());
        }
        QVERIFY(fs::is_symlink(temp / "Kolvaro-Outlook-verlinkt"));
        QVERIFY(fs::exists(h.viewer->drop_folder_path()));
        for (const fs::path& path : {running, unlocked, garbled, other_name, target, temp / "Kolvaro-Outlook-verlinkt",
                                     running_inbox, unlocked_inbox}) {
            fs::remove_all(path);
        }
    }

    void close_removes_drop_folder_data() {
        QTest::addColumn<bool>("from_menu");
        QTest::addColumn<bool>("by_key");
        QTest::newRow("Beenden") << true << false;
        QTest::newRow("close button") << false << false;
        QTest::newRow("Ctrl+Q") << false << true;
    }
    void close_removes_drop_folder() {
        QFETCH(bool, from_menu);
        QFETCH(bool, by_key);
        const fs::path path = write_file(dir() / "rechnung.xml", small_cii());
        // Waiting for the window to take keys can outlast the start-up timer (slow under the
        // sanitizers), so the key row starts without an argument.
        Harness h = by_key ? make_viewer() : make_viewer({qs(path)});
        h.viewer->show();
        const fs::path folder = h.viewer->drop_folder_path();
        fs::create_directory(folder / "unterordner");
        write_file(folder / "unterordner" / "anlage.pdf.part", "halb");
        write_file(folder / "rechnung.pdf", "%PDF");

        if (from_menu) {
            menu_action(*h.viewer, "Beenden\tStrg+Q")->trigger();
        } else if (by_key) {
            QVERIFY(QTest::qWaitForWindowActive(h.viewer.get()));
            QTest::keyClick(h.viewer->raw_tab()->text_view(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            h.viewer->close();
        }

        QVERIFY(!fs::exists(folder));
        QVERIFY(!h.viewer->isVisible());
        // The start-up timer was still pending; it must not fire any more.
        QTest::qWait(200);
        QVERIFY(!h.viewer->document());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));
    }

    void corpus_pdf_opens_on_pdf_tab() {
        const fs::path pdf = fs::path(KOLVARO_CORPUS_DIR) / "zugferd-corpus" / "ZUGFeRDv2" / "correct" / "intarsys" /
                             "EN16931" / "zugferd_2p0_EN16931_Einfach.pdf";
        if (!fs::exists(pdf)) {
            QSKIP("corpus not present");
        }
        Harness h = make_viewer();
        load_and_wait(*h.viewer, pdf);
        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(h.source(), QStringLiteral("zugferd_2p0_EN16931_Einfach.pdf  ·  XML: zugferd-invoice.xml"));
        QVERIFY2(QRegularExpression("^Geöffnet: .+ · 108 XML-Elemente · 1 PDF-Anlage$")
                     .match(h.viewer->status_text())
                     .hasMatch(),
                 qPrintable(h.viewer->status_text()));
        QVERIFY(h.save_enabled());
        QVERIFY(h.viewer->raw_tab()->text().contains("471102"));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<WindowTest>(argc, argv);
}

#include "window_test.moc"
