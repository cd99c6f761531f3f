// Drops on the window: the toolkit-free pieces as tables, then the real window offscreen with
// real drag events, and the native manager's callbacks as the manager's poll would call them.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/drop/drop_texts.hpp"
#include "outlook_drop/drop_files.hpp"
#include "app/drop/drop_handler.hpp"
#include "app/drop/drop_zone.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "reader/invoice_document.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/inbox/inbox_model.hpp"
#include "app/inbox/inbox_page.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

using PathList = std::vector<std::string>;
Q_DECLARE_METATYPE(PathList)
Q_DECLARE_METATYPE(std::string)

namespace {

QString qs(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}
QString shown(const fs::path& path) {
    return QDir::toNativeSeparators(qs(path));
}

PathList as_strings(const std::vector<fs::path>& paths) {
    PathList strings;
    for (const auto& path : paths) {
        strings.push_back(path.string());
    }
    return strings;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// A test timing: short, and the same for every attempt.
DropTimings quick_timings() {
    DropTimings timings;
    timings.first_attempt = std::chrono::milliseconds(1);
    timings.next_attempt = std::chrono::milliseconds(5);
    timings.missing_warning = std::chrono::milliseconds(1);
    return timings;
}

struct Harness : ScriptedViewer {
    fs::path log;

    DropZone& zone() const { return *viewer->drop_zone(); }
    QString hint() const { return viewer->header_bar()->drop_hint_text(); }
    QString status() const { return viewer->status_text(); }
    std::string source() const { return viewer->document() ? viewer->document()->source_path.string() : std::string(); }
    std::vector<DialogCall> warnings() const { return dialogs->of_kind(QStringLiteral("warning")); }
};

Harness make_viewer(const fs::path& log) {
    ViewerOptions options;
    options.drop_timings = quick_timings();
    options.drop_log = log;
    return {make_scripted_viewer(std::move(options)), log};
}

std::unique_ptr<QMimeData> url_data(const std::vector<fs::path>& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& path : paths) {
        urls << QUrl::fromLocalFile(qs(path));
    }
    mime->setUrls(urls);
    return mime;
}

std::unique_ptr<QMimeData> text_data(const QString& text) {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    return mime;
}

// Sends what Qt sends when a drag enters `target`; gives whether the drag was taken.
bool drag_enter(QWidget* target, const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

Qt::DropAction drop(QWidget* target, const QMimeData& mime) {
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
}

void drag_leave(QWidget* target) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
}

}  // namespace

class DropTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;
    fs::path dir() const { return fs::path(fixtures_->path().toStdU16String()); }
    fs::path log() const { return dir() / "logs" / "DragDrop-Protokoll.txt"; }
    fs::path invoice(const std::string& name) const { return write_file(dir() / name, small_cii()); }

private slots:
    void init() {
        fixtures_ = std::make_unique<QTemporaryDir>();
        QVERIFY(fixtures_->isValid());
    }
    void cleanup() { fixtures_.reset(); }

    // --- the toolkit-free pieces ----------------------------------------------------------------

    void parse_drop_paths_data() {
        QTest::addColumn<std::string>("data");
        QTest::addColumn<PathList>("paths");
        QTest::newRow("empty") << std::string() << PathList{};
        QTest::newRow("white space only") << std::string(" \t\r\n ") << PathList{};
        QTest::newRow("one path") << std::string("/tmp/a.pdf") << PathList{"/tmp/a.pdf"};
        QTest::newRow("two paths") << std::string("/tmp/a.pdf /tmp/b.xml") << PathList{"/tmp/a.pdf", "/tmp/b.xml"};
        QTest::newRow("braced path with spaces")
            << std::string("{/tmp/Rechnung März 2024.pdf}") << PathList{"/tmp/Rechnung März 2024.pdf"};
        QTest::newRow("unbraced path with a space is two items")
            << std::string("/tmp/Rechnung 1.pdf") << PathList{"/tmp/Rechnung", "1.pdf"};
        QTest::newRow("braced and bare mixed") << std::string("{/tmp/a b.pdf} /tmp/c.xml\n{/tmp/d e.xml}")
                                               << PathList{"/tmp/a b.pdf", "/tmp/c.xml", "/tmp/d e.xml"};
        QTest::newRow("nested braces stay") << std::string("{/tmp/a {b}.pdf}") << PathList{"/tmp/a {b}.pdf"};
        QTest::newRow("quoted item") << std::string("\"/tmp/a b.pdf\" /tmp/c.pdf")
                                     << PathList{"/tmp/a b.pdf", "/tmp/c.pdf"};
        QTest::newRow("items are trimmed, empty ones dropped")
            << std::string("{  /tmp/a.pdf  } {} {   }") << PathList{"/tmp/a.pdf"};
        QTest::newRow("unmatched brace: the whole text")
            << std::string("  {/tmp/a b.pdf  ") << PathList{"{/tmp/a b.pdf"};
        QTest::newRow("text after a closing brace: the whole text")
            << std::string("{/tmp/a}b.pdf") << PathList{"{/tmp/a}b.pdf"};
        QTest::newRow("backslashes are kept") << std::string("{C:\\Rechnungen\\neu\\a b.pdf} C:\\x.xml")
                                              << PathList{"C:\\Rechnungen\\neu\\a b.pdf", "C:\\x.xml"};
        // A backslash shields the character after it from ending or opening an item, and stays.
        QTest::newRow("escaped closing brace inside braces")
            << std::string("{/tmp/a \\} b.pdf} /tmp/c.xml") << PathList{"/tmp/a \\} b.pdf", "/tmp/c.xml"};
        QTest::newRow("escaped opening brace does not nest")
            << std::string("{/tmp/a \\{b.pdf} /tmp/c.xml") << PathList{"/tmp/a \\{b.pdf", "/tmp/c.xml"};
        QTest::newRow("escaped quote inside quotes")
            << std::string("\"/tmp/a \\\" b.pdf\" /tmp/c.xml") << PathList{"/tmp/a \\\" b.pdf", "/tmp/c.xml"};
        QTest::newRow("backslash at the very end of a braced item: unmatched")
            << std::string("{/tmp/a\\}") << PathList{"{/tmp/a\\}"};
        QTest::newRow("quote followed by text: the whole text")
            << std::string("\"/tmp/a\"b.pdf") << PathList{"\"/tmp/a\"b.pdf"};
    }
    void parse_drop_paths() {
        QFETCH(std::string, data);
        QFETCH(PathList, paths);
        QCOMPARE(as_strings(kolvaro::outlook_drop::parse_drop_paths(data)), paths);
    }

    void drop_log_literal_data() {
        QTest::addColumn<std::string>("data");
        QTest::addColumn<std::string>("literal");
        QTest::newRow("empty") << std::string() << std::string("''");
        QTest::newRow("plain, umlauts unchanged") << std::string("/tmp/Größe.pdf") << std::string("'/tmp/Größe.pdf'");
        QTest::newRow("backslash doubled") << std::string("C:\\a.pdf") << std::string("'C:\\\\a.pdf'");
        QTest::newRow("line end and tab") << std::string("a\r\nb\tc") << std::string("'a\\r\\nb\\tc'");
        QTest::newRow("other control characters in hex") << std::string(
                                                                "a\x01"
                                                                "b\x1f"
                                                                "c\x7f")
                                                         << std::string("'a\\x01b\\x1fc\\x7f'");
        QTest::newRow("single quote: double quotes") << std::string("it's") << std::string("\"it's\"");
        QTest::newRow("both quotes: single, escaped") << std::string("it's \"x\"") << std::string("'it\\'s \"x\"'");
        QTest::newRow("double quote only") << std::string("\"x\"") << std::string("'\"x\"'");
        QTest::newRow("cut after 1500 characters")
            << (std::string(1499, 'a') + "äbc") << ("'" + std::string(1499, 'a') + "ä'");
    }
    void drop_log_literal() {
        QFETCH(std::string, data);
        QFETCH(std::string, literal);
        QCOMPARE(kolvaro::outlook_drop::drop_log_literal(data), literal);
    }

    void supported_invoice_paths_data() {
        QTest::addColumn<PathList>("given");  // relative to the fixture folder
        QTest::addColumn<PathList>("kept");
        QTest::newRow("pdf and xml in any case")
            << PathList{"a.pdf", "b.XML", "c.Pdf"} << PathList{"a.pdf", "b.XML", "c.Pdf"};
        // A folder opens in the inbox, whatever its name.
        QTest::newRow("other types and missing files left out, folders kept")
            << PathList{"notes.txt", "folder.pdf", "missing.xml", "a.pdf"} << PathList{"folder.pdf", "a.pdf"};
        QTest::newRow("no suffix, dot only") << PathList{"pdf", ".pdf", "a.pdf."} << PathList{};
        QTest::newRow("one file twice, the first spelling kept")
            << PathList{"./a.pdf", "a.pdf", "folder.pdf/../a.pdf", "b.XML"} << PathList{"./a.pdf", "b.XML"};
    }
    void supported_invoice_paths() {
        QFETCH(PathList, given);
        QFETCH(PathList, kept);
        for (const char* name : {"a.pdf", "b.XML", "c.Pdf", "notes.txt", "pdf", ".pdf", "a.pdf."}) {
            write_file(dir() / name, "x");
        }
        fs::create_directory(dir() / "folder.pdf");
        std::vector<fs::path> paths;
        for (const auto& name : given) {
            paths.push_back(dir().string() + "/" + name);
        }
        PathList expected;
        for (const auto& name : kept) {
            expected.push_back(dir().string() + "/" + name);
        }
        QCOMPARE(as_strings(kolvaro::outlook_drop::supported_invoice_paths(paths)), expected);
    }

    void new_drop_files_take_only_new_or_changed_invoices() {
        const fs::path folder = dir() / "drop";
        QVERIFY(kolvaro::outlook_drop::snapshot_drop_directory(folder).empty());  // missing folder
        fs::create_directories(folder / "sub");
        write_file(folder / "alt.pdf", "1");
        const auto rewritten = write_file(folder / "sub" / "neu.xml", "1");
        write_file(folder / "liesmich.txt", "1");
        const kolvaro::outlook_drop::DropSnapshot before = kolvaro::outlook_drop::snapshot_drop_directory(folder);
        QCOMPARE(before.size(), std::size_t{3});
        QVERIFY(kolvaro::outlook_drop::new_drop_files(folder, before).empty());

        write_file(rewritten, "22");  // same name, another size
        const auto added = write_file(folder / "Rechnung.PDF", "3");
        write_file(folder / "bild.png", "3");
        // Newest first: give the two distinct times.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(rewritten, now - std::chrono::hours(1));
        fs::last_write_time(added, now);
        QCOMPARE(as_strings(kolvaro::outlook_drop::new_drop_files(folder, before)),
                 (PathList{added.string(), rewritten.string()}));
    }

    // --- the window, through Qt's drag and drop -------------------------------------------------

    void zone_and_hint_at_start() {
        Harness h = make_viewer(log());
        QCOMPARE(h.hint(), QString::fromUtf8(HINT_TOOLKIT));
        QCOMPARE(h.zone().label()->text(), QString::fromUtf8(DROP_ZONE_TEXT));
#ifndef _WIN32
        // Windows' words only on Windows.
        QVERIFY(!h.hint().contains(QStringLiteral("Explorer")) && !h.hint().contains(QStringLiteral("Outlook")));
        QVERIFY(!h.zone().label()->text().contains(QStringLiteral("Explorer")));
        QVERIFY(!h.zone().label()->text().contains(QStringLiteral("Outlook")));
#endif
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.zone().background_colour(), QStringLiteral("#F3F8FC"));
        // Outer margin 12 left and right, 8 above, none below; inner spacing 8 and 5.
        QCOMPARE(h.zone().layout()->contentsMargins(), QMargins(12, 8, 12, 0));
        QCOMPARE(h.zone().frame()->layout()->contentsMargins(), QMargins(8, 5, 8, 5));
        QVERIFY(h.viewer->acceptDrops());
        QVERIFY(h.zone().frame()->acceptDrops());
        QVERIFY(!h.viewer->drop_handler()->native_active());
        QVERIFY(h.warnings().empty());
    }

    void enter_highlights_and_leave_rests_data() {
        QTest::addColumn<bool>("on_zone");
        QTest::newRow("drop zone") << true;
        QTest::newRow("window") << false;
    }
    void enter_highlights_and_leave_rests() {
        QFETCH(bool, on_zone);
        Harness h = make_viewer(log());
        QWidget* const target = on_zone ? static_cast<QWidget*>(h.zone().frame()) : h.viewer.get();
        const auto mime = url_data({invoice("a.xml")});
        QVERIFY(drag_enter(target, *mime));
        QVERIFY(h.zone().highlighted());
        QCOMPARE(h.zone().background_colour(), QStringLiteral("#E0F0FA"));
        QCOMPARE(h.zone().label()->styleSheet(), QString());  // the zone's sheet colours both
        QCOMPARE(h.hint(), QStringLiteral("Datei jetzt loslassen"));
        QCOMPARE(h.status(), QStringLiteral("XML oder PDF zum Öffnen loslassen"));

        drag_leave(target);
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.hint(), QString::fromUtf8(HINT_TOOLKIT_REST));
        QCOMPARE(h.status(), QStringLiteral("XML oder PDF zum Öffnen loslassen"));
        QVERIFY(h.viewer->document() == nullptr);
    }

    void drag_over_the_label_reaches_the_zone() {
        Harness h = make_viewer(log());
        const auto mime = url_data({invoice("a.xml")});
        QVERIFY(drag_enter(h.zone().label(), *mime));
        QVERIFY(h.zone().highlighted());
    }

    void drag_without_files_or_text_is_refused() {
        Harness h = make_viewer(log());
        QMimeData image;
        image.setData(QStringLiteral("image/png"), QByteArray("x"));
        QVERIFY(!drag_enter(h.zone().frame(), image));
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.status(), QStringLiteral("Bereit"));
    }

    void dropped_files_open_the_first_data() {
        QTest::addColumn<bool>("as_text");
        QTest::addColumn<int>("extra");
        QTest::newRow("one URL") << false << 0;
        QTest::newRow("three URLs") << false << 2;
        QTest::newRow("braced text") << true << 0;
        QTest::newRow("braced text, two files") << true << 1;
    }
    void dropped_files_open_the_first() {
        QFETCH(bool, as_text);
        QFETCH(int, extra);
        Harness h = make_viewer(log());
        std::vector<fs::path> files{invoice("Rechnung März 1.xml")};
        for (int i = 0; i < extra; ++i) {
            files.push_back(invoice("weitere " + std::to_string(i) + ".xml"));
        }
        files.push_back(write_file(dir() / "notiz.txt", "x"));  // never counted
        QString text;
        for (const auto& file : files) {
            text += QStringLiteral("{%1} ").arg(qs(file));
        }
        const auto mime = as_text ? text_data(text) : url_data(files);

        QSignalSpy examined(h.viewer->drop_handler(), &DropHandler::drop_examined);
        QVERIFY(drag_enter(h.zone().frame(), *mime));
        QCOMPARE(drop(h.zone().frame(), *mime), Qt::CopyAction);
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.hint(), QString::fromUtf8(HINT_TOOLKIT_REST));
        QVERIFY(h.viewer->document() == nullptr);  // opened only by the timed examination

        QTRY_COMPARE(h.source(), files.front().string());
        QCOMPARE(examined.count(), 1);
        if (extra == 0) {
            QVERIFY2(h.status().startsWith(QStringLiteral("Geöffnet: ")), qPrintable(h.status()));
        } else {
            QCOMPARE(
                h.status(),
                QStringLiteral("Rechnung März 1.xml geöffnet; %1 weitere Datei(en) wurden nicht geöffnet").arg(extra));
        }
        QVERIFY(h.warnings().empty());
        QVERIFY(!fs::exists(log()));  // a successful drop writes no line of the window's
    }

    void a_file_dropped_on_a_text_field_opens_and_types_nothing() {
        Harness h = make_viewer(log());
        const fs::path file = invoice("auf das Suchfeld.xml");
        // As file managers offer it: the URL list and the URL as text.
        const auto mime = url_data({file});
        mime->setText(QUrl::fromLocalFile(qs(file)).toString());
        QLineEdit* search = h.viewer->content_tab()->search_field();
        QVERIFY(search->acceptDrops());  // the field's own drops would type the URL
        QVERIFY(drag_enter(search, *mime));
        QVERIFY(h.zone().highlighted());
        QCOMPARE(drop(search, *mime), Qt::CopyAction);
        QTRY_COMPARE(h.source(), file.string());
        QCOMPARE(search->text(), QString());
        // Text dragged between fields stays the field's own business.
        const auto words = text_data(QStringLiteral("Straße"));
        drag_enter(search, *words);
        QVERIFY(!h.zone().highlighted());
        drag_leave(search);
    }

    void file_written_into_the_drop_folder_during_the_attempts_is_found() {
        Harness h = make_viewer(log());
        const fs::path folder = h.viewer->drop_folder_path();
        write_file(folder / "schon da.xml", small_cii());  // present and unchanged when the drag entered
        // Unbraced, so two items that are no files: the drop folder is searched.
        const auto mime = text_data(qs(dir() / "Rechnung 7.pdf"));
        const fs::path arriving = folder / "Rechnung 7.xml";
        QSignalSpy examined(h.viewer->drop_handler(), &DropHandler::drop_examined);
        connect(h.viewer->drop_handler(), &DropHandler::drop_examined, this, [&](int attempt) {
            if (attempt == 2) {
                // As a drag source does: some time after the drop, from the event loop.
                QTimer::singleShot(0, [&] { write_file(arriving, small_cii()); });
            }
        });

        QVERIFY(drag_enter(h.viewer.get(), *mime));
        drop(h.viewer.get(), *mime);
        QTRY_COMPARE(h.source(), arriving.string());
        QCOMPARE(examined.count(), 4);
        QCOMPARE(examined.last().at(0).toInt(), 3);
        QVERIFY(h.warnings().empty());
    }

    void rewritten_file_in_the_drop_folder_is_taken() {
        Harness h = make_viewer(log());
        const fs::path folder = h.viewer->drop_folder_path();
        const auto file = write_file(folder / "anhang.xml", small_cii());
        // What Qt makes of Outlook's attachments: a descriptor, no files.
        QMimeData outlook;
        outlook.setData(QStringLiteral("application/x-qt-windows-mime;value=\"FileGroupDescriptorW\""), "x");
        QVERIFY(drag_enter(h.viewer.get(), outlook));
        write_file(file, small_cii() + "\n");  // another size
        drop(h.viewer.get(), outlook);
        QTRY_COMPARE(h.source(), file.string());
    }

    void nothing_found_after_nine_attempts_warns_once() {
        Harness h = make_viewer(log());
        write_file(h.viewer->drop_folder_path() / "alt.pdf", "x");  // unchanged since the entry
        const QString data = qs(dir() / "Rechnung 1.pdf") + QStringLiteral("\t'x'");
        const auto mime = text_data(data);
        QSignalSpy examined(h.viewer->drop_handler(), &DropHandler::drop_examined);
        QVERIFY(drag_enter(h.zone().frame(), *mime));
        drop(h.zone().frame(), *mime);
        QTRY_COMPARE(h.warnings().size(), std::size_t{1});
        QCOMPARE(examined.count(), 9);
        QCOMPARE(examined.last().at(0).toInt(), 8);
        QCOMPARE(h.warnings().front().title, QStringLiteral("Kolvaro"));
        QCOMPARE(h.warnings().front().text,
                 QStringLiteral("Der abgelegte Outlook-Anhang konnte noch nicht als PDF- oder XML-Datei übernommen "
                                "werden.\n\nEin Diagnoseeintrag wurde gespeichert unter:\n") +
                     shown(log()));
        QCOMPARE(h.status(), QStringLiteral("Keine geeignete XML- oder PDF-Datei abgelegt"));
        QVERIFY(h.viewer->document() == nullptr);

        const auto lines = lines_of(read_file(log()));
        QCOMPARE(lines.size(), std::size_t{1});
        const std::string expected_tail = "] Typ=text/plain; Daten=\"" + (dir() / "Rechnung 1.pdf").string() +
                                          "\\t'x'\"; Temp=" + h.viewer->drop_folder_path().string();
        QVERIFY2(lines.front().starts_with("[") && lines.front().ends_with(expected_tail), lines.front().c_str());
        QCOMPARE(lines.front().size(), std::string("[2024-01-01 00:00:00").size() + expected_tail.size());

        QTest::qWait(20);  // a few more turns of the event loop: no further examination
        QCOMPARE(examined.count(), 9);
    }

    void without_a_drop_log_the_warning_names_the_drop_folder() {
        write_file(dir() / "logs", "a file where the log folder should be");
        Harness h = make_viewer(log());
        const auto mime = text_data(QStringLiteral("keine-datei.pdf"));
        QVERIFY(drag_enter(h.zone().frame(), *mime));
        drop(h.zone().frame(), *mime);
        QTRY_COMPARE(h.warnings().size(), std::size_t{1});
        QVERIFY2(h.warnings().front().text.endsWith(QStringLiteral("gespeichert unter:\n") +
                                                    shown(h.viewer->drop_folder_path())),
                 qPrintable(h.warnings().front().text));
    }

    void drops_after_closing_are_not_examined() {
        Harness h = make_viewer(log());
        const auto mime = url_data({invoice("a.xml")});
        QSignalSpy examined(h.viewer->drop_handler(), &DropHandler::drop_examined);
        QVERIFY(drag_enter(h.zone().frame(), *mime));
        drop(h.zone().frame(), *mime);
        h.viewer->drop_handler()->close();
        QTest::qWait(20);
        QCOMPARE(examined.count(), 0);
        QVERIFY(h.viewer->document() == nullptr);
    }

    // --- the native manager's callbacks -----------------------------------------------------

    void native_enter_and_leave() {
        Harness h = make_viewer(log());
        DropHandler& handler = *h.viewer->drop_handler();
        handler.on_windows_drop_enter();
        QVERIFY(h.zone().highlighted());
        QCOMPARE(h.hint(), QStringLiteral("Datei jetzt loslassen"));
        QCOMPARE(h.status(), QStringLiteral("XML oder PDF zum Öffnen loslassen"));
        handler.on_windows_drop_leave();
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.hint(), QString::fromUtf8(HINT_NATIVE));
        QCOMPARE(h.status(), QStringLiteral("XML oder PDF zum Öffnen loslassen"));
    }

    void native_files_open_the_first_and_log_around_it() {
        Harness h = make_viewer(log());
        const auto first = invoice("a.xml");
        const auto second = invoice("b.xml");
        h.viewer->drop_handler()->on_windows_drop_enter();
        h.viewer->drop_handler()->on_windows_drop_files(
            {first, fs::path(dir().string() + "/./a.xml"), dir() / "weg.pdf", second});
        wait_for_load(*h.viewer);
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.source(), first.string());
        QCOMPARE(h.status(), QStringLiteral("a.xml geöffnet; 1 weitere Datei(en) wurden nicht geöffnet"));
        const auto lines = lines_of(read_file(log()));
        QCOMPARE(lines.size(), std::size_t{2});
        const std::string tail = "; Daten='" + first.string() + "'; Temp=" + h.viewer->drop_folder_path().string();
        QVERIFY2(lines[0].ends_with("] Typ=Native Windows OLE – vor load_path" + tail), lines[0].c_str());
        QVERIFY2(lines[1].ends_with("] Typ=Native Windows OLE – nach load_path" + tail), lines[1].c_str());
    }

    // A dropped folder, and a whole message dragged out of Outlook (a .msg), open in the inbox.
    void dropped_folder_and_message_open_the_inbox() {
        Harness h = make_viewer(log());
        const fs::path folder = dir() / "Rechnungen";
        fs::create_directory(folder);
        write_file(folder / "r.xml", small_cii());
        h.viewer->drop_handler()->on_windows_drop_files({folder});
        QVERIFY(h.viewer->inbox_shown());
        QTRY_VERIFY(!h.viewer->inbox_page()->running());
        QCOMPARE(h.viewer->inbox_page()->model()->rowCount(), 1);
        QVERIFY(h.warnings().empty());
    }

    void native_failures_warn_with_the_log_path_data() {
        QTest::addColumn<bool>("as_files");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing and text file")
            << true << QStringLiteral("Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei.");
        QTest::newRow("manager error") << false << QStringLiteral("DragEnter: kaputt");
    }
    void native_failures_warn_with_the_log_path() {
        QFETCH(bool, as_files);
        QFETCH(QString, cause);
        Harness h = make_viewer(log());
        DropHandler& handler = *h.viewer->drop_handler();
        handler.on_windows_drop_enter();
        if (as_files) {
            handler.on_windows_drop_files({dir() / "fehlt.xml", write_file(dir() / "notiz.txt", "x")});
        } else {
            handler.on_windows_drop_error(cause);
        }
        QVERIFY(!h.zone().highlighted());
        QCOMPARE(h.hint(), QString::fromUtf8(HINT_NATIVE));
        QCOMPARE(h.warnings().size(), std::size_t{1});
        QCOMPARE(h.warnings().front().text,
                 QStringLiteral("Der abgelegte Outlook-Anhang konnte nicht als PDF- oder XML-Datei übernommen "
                                "werden.\n\nUrsache: %1\n\nDiagnose: %2")
                     .arg(cause, shown(log())));
        QCOMPARE(h.status(), QStringLiteral("Keine geeignete XML- oder PDF-Datei abgelegt"));
        QVERIFY(h.viewer->document() == nullptr);
    }

    void missing_component_warning() {
        Harness h = make_viewer(log());
        h.viewer->drop_handler()->show_missing_drag_drop_warning();
        QCOMPARE(h.warnings().size(), std::size_t{1});
        QVERIFY(h.warnings().front().text.contains(QStringLiteral("„installieren.bat“")));
        QVERIFY(h.warnings().front().text.contains(QStringLiteral("„starten.bat“")));
        QVERIFY(h.warnings().front().text.contains(QStringLiteral("\n\n")));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<DropTest>(argc, argv);
}

#include "drop_test.moc"
