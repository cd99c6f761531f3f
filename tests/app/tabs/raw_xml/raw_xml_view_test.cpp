// The raw XML view offscreen: what it shows, what a selection copies, and where it paints.
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/tabs/raw_xml/raw_xml_tab.hpp"
#include "app/tabs/raw_xml/raw_xml_view.hpp"
#include "reader/invoice_document.hpp"

using namespace kolvaro::app;

// Drives RawXmlTab and RawXmlView with Qt events and checks the text, the selection, the
// clipboard, the scroll position and the painted pixels. A typical test builds a ShownView, turns
// a line and column into a point with cell_rect, sends mouse, key or wheel input and compares what
// the view reports. Columns are screen cells, so a tab can cover several while an emoji covers
// one. The clipboard belongs to the whole process, so it is reset before each test. Raw bytes
// travel through the data tables as std::string, which is why that type is registered here.
Q_DECLARE_METATYPE(std::string)

namespace {

// ASCII text as UTF-16 little-endian with its byte-order mark.
std::string utf16le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : text) {
        // Little-endian puts the low byte first: € is U+20AC and becomes the bytes AC 20.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Only xml_bytes is filled, which is all these tests give the tab to work with. The result is not
// const, so a caller can still read the packed bytes before handing the document over.
std::shared_ptr<kolvaro::reader::InvoiceDocument> document_of(std::string bytes) {
    auto document = std::make_shared<kolvaro::reader::InvoiceDocument>();
    document->xml_bytes = kolvaro::reader::PackedBytes::pack(bytes);
    return document;
}

// A shown view of a fixed size with a font that every test system has.
struct ShownView {
    RawXmlView view;
    explicit ShownView(std::string text = {}) {
        // The font comes first because cell positions follow from it. A fixed pitch gives every
        // column of plain text the same width.
        view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        view.resize(640, 300);
        view.set_text(std::move(text));
        view.show();
    }
};

// Just right of the boundary before `column`, so that it is the nearest one.
QPointF before_cell(const RawXmlView& view, qsizetype line, qint64 column) {
    // The view works out the rectangle for its current scroll position, so the point is stale once
    // the view has scrolled. Columns left of the text or past its end are asked for too, as the
    // drag rows do.
    const QRectF cell = view.cell_rect(line, column);
    return {cell.left() + 1, cell.center().y()};
}

void send_mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt describes a move with no causing button, while the held ones stand in `buttons`. For a
    // release, `buttons` is the state afterwards, so callers pass NoButton there.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// The stop halfway makes the selection pass through an intermediate state, so the result has to
// depend on the last position and not on the first move.
void drag(RawXmlView& view, QPointF from, QPointF to) {
    send_mouse(view.viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    send_mouse(view.viewport(), QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send_mouse(view.viewport(), QEvent::MouseMove, to, Qt::LeftButton);
    send_mouse(view.viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// An angle of 120 is one notch of a common wheel, and a negative y turns it towards the user. The
// pixel delta stays empty, so the view has only the angle to go by.
void wheel(RawXmlView& view, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(20, 20);
    QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view.viewport(), &event);
}

// Renders the viewport and reads the pixel in the middle of a cell. This gives the background only
// for blank cells (a space, a tab, a line break), since a glyph may cover the centre. Cell
// coordinates are used directly as image pixels, which fits a device pixel ratio of 1.
QColor colour_in(const RawXmlView& view, qsizetype line, qint64 column) {
    const QImage image = view.viewport()->grab().toImage();
    return image.pixelColor(view.cell_rect(line, column).center().toPoint());
}

// Three lines: umlauts and ß; a three-byte and a four-byte character; a tab before an umlaut.
const std::string MIXED = "Grüße\n€uro 😀x\n\tä|";

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in `_data` fills the table for
// the slot of the same name without the ending, which then runs once per row.
class RawXmlViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. The known text lets a test tell a copy that did
    // nothing from one that wrote to the clipboard.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("vorher")); }

    // The last column says whether the view may read the document's packed bytes directly. That
    // works only when the stored bytes already are the UTF-8 text to show.
    void tab_shows_decoded_text_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("shares_bytes");
        QTest::newRow("UTF-8 with umlauts")
            << std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>Müller & Söhne</r>\n")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>Müller & Söhne</r>\n") << true;
        // UTF-16 has to be converted, so the view needs new bytes of its own.
        QTest::newRow("UTF-16 LE with mark")
            << utf16le(u"<?xml version='1.0' encoding='UTF-16'?><r>\u00c4\u20ac</r>")
            << QStringLiteral("<?xml version='1.0' encoding='UTF-16'?><r>Ä€</r>") << false;
        // A leading mark alone does not force a copy: the same bytes are shared and the text
        // merely begins after the mark.
        QTest::newRow("UTF-8 mark skipped")
            << std::string("\xEF\xBB\xBF<r>ä</r>") << QStringLiteral("<r>ä</r>") << true;
        // FF cannot occur in UTF-8. Its replacement U+FFFD takes three bytes instead of one, so
        // the stored bytes no longer match the shown text.
        QTest::newRow("UTF-8 mark dropped, invalid bytes replaced")
            << std::string("\xEF\xBB\xBF<r>\xFF</r>") << QStringLiteral("<r>\uFFFD</r>") << false;
        // In Windows-1252 the single bytes 80 and E4 are € and ä. Both need several bytes in
        // UTF-8, so this text is converted as well.
        QTest::newRow("declared Windows-1252")
            << std::string("<?xml version='1.0' encoding='windows-1252'?><r>\x80\xe4</r>")
            << QStringLiteral("<?xml version='1.0' encoding='windows-1252'?><r>€ä</r>") << false;
    }
    void tab_shows_decoded_text() {
        QFETCH(std::string, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, shares_bytes);
        RawXmlTab tab(nullptr);
        auto document = document_of(bytes);
        // A weak pointer watches the document without keeping it alive. The packed bytes are held
        // separately, so they can still be compared after the document is gone.
        const std::weak_ptr<const kolvaro::reader::InvoiceDocument> watched = document;
        const kolvaro::reader::PackedBytes stored = document->xml_bytes;

        // Moving gives away the test's only strong reference. With a plain copy the document would
        // stay alive here and the check for expiry below would fail whatever the tab does.
        tab.populate_raw_xml(std::move(document));

        QCOMPARE(tab.text(), shown);
        // A UTF-8 file is shown from the document's own packed bytes, never from a copy, and
        // the view holds on to nothing else of the document.
        QCOMPARE(tab.text_view()->packed().shares_with(stored), shares_bytes);
        QVERIFY(watched.expired());
        tab.clear_raw_xml();
        QCOMPARE(tab.text(), QString());
    }

    void tab_without_xml() {
        RawXmlTab tab(nullptr);
        // The tab is filled first, so the message must replace an earlier text and not just appear
        // in an empty view.
        tab.populate_raw_xml(document_of("<r/>"));
        tab.show_no_xml();
        QCOMPARE(tab.text(), QStringLiteral("Diese PDF enthält keine eingebettete, lesbare Rechnungs-XML."));
    }

    // The rows fix the rules for line breaks: LF, CR LF and a lone CR each end one line, and a
    // text with n breaks has n + 1 lines. Even the empty text therefore has one line.
    void lines_data() {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << std::string() << QStringList{""};
        QTest::newRow("one line, no break") << std::string("<r/>") << QStringList{"<r/>"};
        QTest::newRow("final break opens a line") << std::string("a\n") << QStringList{"a", ""};
        QTest::newRow("only breaks") << std::string("\n\n") << QStringList{"", "", ""};
        QTest::newRow("CR LF") << std::string("a\r\nb\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("lone CR") << std::string("a\rb") << QStringList{"a", "b"};
        // The first CR stands alone and ends "a". The second belongs to the LF after it, so
        // exactly one empty line lies between "a" and "b".
        QTest::newRow("CR before CR LF") << std::string("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("multi-byte") << MIXED << QStringList{"Grüße", "€uro 😀x", "\tä|"};
    }
    void lines() {
        QFETCH(std::string, text);
        QFETCH(QStringList, lines);
        RawXmlView view;
        view.set_text(text);
        QStringList shown;
        for (qsizetype line = 0; line < view.line_count(); ++line) {
            shown << view.line_text(line);
        }
        QCOMPARE(shown, lines);
        // The breaks are left out of the single lines but kept unchanged in the whole text, so CR
        // LF must not come back as LF.
        QCOMPARE(view.text(), QString::fromStdString(text));
    }

    // Packed in blocks behind a byte-order mark: a CR LF and a character cut by the boundary
    // between two blocks still read as one.
    void lines_across_blocks() {
        constexpr std::size_t BLOCK = kolvaro::reader::PackedBytes::BLOCK;
        // The mark takes 3 bytes and the letters BLOCK - 4, together BLOCK - 1. The CR is
        // therefore the last byte of the first block and the LF the first byte of the second.
        const std::string first(BLOCK - 4, 'a');  // its CR LF ends the first block and starts the next
        std::string second;
        // The loop runs until this line is at least a block long, so the next block boundary falls
        // inside it. The mix of two-byte and three-byte characters makes five bytes per round.
        while (second.size() < BLOCK) {
            second += "ä€";
        }
        const std::string text = first + "\r\n" + second + "\nEnde";
        RawXmlTab tab(nullptr);
        auto document = document_of("\xEF\xBB\xBF" + text);
        const kolvaro::reader::PackedBytes stored = document->xml_bytes;
        tab.populate_raw_xml(std::move(document));
        const RawXmlView& view = *tab.text_view();
        // Sharing shows that the lines below are read out of the stored blocks and not from a
        // joined copy.
        QVERIFY(view.packed().shares_with(stored));
        QCOMPARE(view.line_count(), qsizetype(3));
        QCOMPARE(view.line_text(0), QString::fromStdString(first));
        QCOMPARE(view.line_text(1), QString::fromStdString(second));
        QCOMPARE(view.line_text(2), QStringLiteral("Ende"));
        QCOMPARE(tab.text(), QString::fromStdString(text));
    }

    void select_all_and_copy_by_keys() {
        // The text mixes LF and CR LF, and the clipboard must give back both kinds as they were.
        ShownView shown(MIXED + "\r\n<letzte Zeile/>");
        RawXmlView& view = shown.view;
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(MIXED + "\r\n<letzte Zeile/>"));
    }

    void drag_selection_data() {
        QTest::addColumn<int>("from_line");
        QTest::addColumn<int>("from_column");
        QTest::addColumn<int>("to_line");
        QTest::addColumn<int>("to_column");
        QTest::addColumn<QString>("selected");
        QTest::newRow("umlauts in a line") << 0 << 1 << 0 << 4 << QStringLiteral("rüß");
        QTest::newRow("across the line break") << 0 << 3 << 1 << 2 << QStringLiteral("ße\n€u");
        QTest::newRow("backwards") << 1 << 2 << 0 << 3 << QStringLiteral("ße\n€u");
        QTest::newRow("four-byte character, one cell") << 1 << 5 << 1 << 6 << QStringLiteral("😀");
        QTest::newRow("after a tab") << 2 << 8 << 2 << 9 << QStringLiteral("ä");
        // A tab cannot be split, so a point inside it goes to the nearer edge. Cell 3 is closer to
        // 0 and takes the tab in; cell 5 in the next row is closer to 8 and leaves it out.
        QTest::newRow("inside a tab, nearer its start") << 2 << 3 << 2 << 9 << QStringLiteral("\tä");
        QTest::newRow("inside a tab, nearer its end") << 2 << 5 << 2 << 9 << QStringLiteral("ä");
        // A point past the end stops at the end of its line and does not take in the break.
        QTest::newRow("beyond the line's end") << 0 << 3 << 0 << 40 << QStringLiteral("ße");
        QTest::newRow("left of the text") << 1 << -3 << 1 << 1 << QStringLiteral("€");
        QTest::newRow("below the last line") << 2 << 8 << 9 << 9 << QStringLiteral("ä");
    }
    void drag_selection() {
        QFETCH(int, from_line);
        QFETCH(int, from_column);
        QFETCH(int, to_line);
        QFETCH(int, to_column);
        QFETCH(QString, selected);
        ShownView shown(MIXED);
        RawXmlView& view = shown.view;

        drag(view, before_cell(view, from_line, from_column), before_cell(view, to_line, to_column));

        QCOMPARE(view.selected_text(), selected);
        // Copying must yield the same text as the selection reports, including the line break in
        // the rows that span two lines.
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    }

    void shift_click_extends() {
        ShownView shown(MIXED);
        RawXmlView& view = shown.view;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, before_cell(view, 0, 1).toPoint());
        // The selection grows over the break from the fixed anchor at cell 1. The third click then
        // shrinks it to cells 1 and 2, which it could not do if the anchor had moved to the second
        // click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, before_cell(view, 1, 2).toPoint());
        QCOMPARE(view.selected_text(), QStringLiteral("rüße\n€u"));
        // The anchor stays where the first click was.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, before_cell(view, 0, 3).toPoint());
        QCOMPARE(view.selected_text(), QStringLiteral("rü"));
    }

    // In the sample line the tag fills cells 0 to 9 with the colon in 4, the first word starts at
    // 10 and the last at 30. The line has 45 cells, so 60 lies beyond its end and must select
    // nothing, not even from the next line.
    void double_click_selects_word_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("selected");
        // <ram:Name>Büromöbel Lindenhof GmbH</ram:Name>
        QTest::newRow("word with umlauts") << 13 << QStringLiteral("Büromöbel");
        QTest::newRow("first letter") << 10 << QStringLiteral("Büromöbel");
        QTest::newRow("punctuation alone") << 4 << QStringLiteral(":");
        QTest::newRow("last word") << 30 << QStringLiteral("GmbH");
        QTest::newRow("beyond the end") << 60 << QString();
    }
    void double_click_selects_word() {
        QFETCH(int, column);
        QFETCH(QString, selected);
        ShownView shown("<ram:Name>Büromöbel Lindenhof GmbH</ram:Name>\nzweite");
        RawXmlView& view = shown.view;
        // The centre of the cell is used here, not its left edge, because the click has to hit a
        // character and not a boundary between two.
        const QPointF inside = shown.view.cell_rect(0, column).center();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, inside.toPoint());
        QCOMPARE(view.selected_text(), selected);
    }

    void context_menu() {
        ShownView shown(MIXED);
        RawXmlView& view = shown.view;
        // With no parent given, the unique_ptr owns the menu and deletes it. A fresh menu is
        // created after selecting, and its copy entry must then be enabled.
        std::unique_ptr<QMenu> menu(view.create_context_menu(nullptr));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << action->text();
        }
        QCOMPARE(entries, (QStringList{"Kopieren", "Alles auswählen"}));
        QVERIFY(!menu->actions()[0]->isEnabled());  // nothing selected yet

        menu->actions()[1]->trigger();
        QCOMPARE(view.selected_text(), QString::fromStdString(MIXED));
        menu.reset(view.create_context_menu(nullptr));
        QVERIFY(menu->actions()[0]->isEnabled());
        menu->actions()[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(MIXED));
    }

    // Copy and select all stay the view's even where the window binds the same keys.
    void own_shortcuts_win_over_the_window() {
        QWidget window;
        auto* const view = new RawXmlView(&window);
        view->set_text(std::string("<r>ä</r>"));
        int triggered = 0;
        auto* const action = new QAction(&window);
        // Qt first offers a key press to the focused widget as a shortcut override. Only if the
        // view accepts that does it get the key itself; otherwise the window's action would fire
        // and the counter would rise.
        action->setShortcut(QKeySequence::SelectAll);
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        window.addAction(action);
        window.show();
        // Shortcuts and focus depend on the active window, so the key must not be sent before the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();

        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);

        QCOMPARE(triggered, 0);
        QCOMPARE(view->selected_text(), QStringLiteral("<r>ä</r>"));
    }

    void clear_empties() {
        ShownView shown(MIXED);
        RawXmlView& view = shown.view;
        // Something is selected first, so clearing must also drop a selection that would otherwise
        // point into text that is gone.
        view.select_all();
        view.clear();
        QCOMPARE(view.text(), QString());
        QCOMPARE(view.line_count(), qsizetype(1));
        QVERIFY(!view.has_selection());
        // Copying without a selection must leave the clipboard alone, so the text set before the
        // test is still there.
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        view.viewport()->grab();  // paints the empty view
    }

    void empty_text_takes_every_input() {
        ShownView shown;
        RawXmlView& view = shown.view;
        // With one empty line there is nowhere to go: each key, wheel turn, drag and double click
        // must leave both scroll positions at 0 and select nothing. Selecting all of an empty text
        // counts as no selection too.
        for (const auto key : {Qt::Key_End, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Home}) {
            QTest::keyClick(&view, key);
        }
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        wheel(view, QPoint(0, -120));
        wheel(view, QPoint(0, -120), Qt::ShiftModifier);
        drag(view, QPointF(10, 10), QPointF(200, 100));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(view.first_visible_line(), 0);
        QCOMPARE(view.horizontal_offset(), qint64(0));
        QVERIFY(!view.has_selection());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        view.viewport()->grab();
    }

    void keyboard_and_wheel_scrolling() {
        std::string text;
        // Each of the 1000 lines ends in a break, so the view counts 1001 lines.
        for (int i = 0; i < 1000; ++i) {
            text += "<zeile nr=\"" + std::to_string(i) + "\"/>\n";
        }
        ShownView shown(text);
        RawXmlView& view = shown.view;
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.first_visible_line(), 1);
        // The page step is taken from the scroll bar because it depends on the font height. The
        // expected positions follow from it: 1, then 1 + page, then page after one step up.
        const int page = view.verticalScrollBar()->pageStep();
        QVERIFY(page > 1);
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.first_visible_line(), 1 + page);
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.first_visible_line(), page);
        wheel(view, QPoint(0, -120));  // one notch down
        QCOMPARE(view.first_visible_line(), page + QApplication::wheelScrollLines());
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        // The last line (empty, after the final break) is the last one fully on screen.
        QCOMPARE(view.first_visible_line(), 1001 - page);
        // The view is already at its lowest position, so another page down must not move it.
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.first_visible_line(), 1001 - page);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.first_visible_line(), 0);
        // Nothing is wider than the view, so there is nothing to move sideways.
        QTest::keyClick(&view, Qt::Key_Right);
        wheel(view, QPoint(0, -120), Qt::ShiftModifier);
        QCOMPARE(view.horizontal_offset(), qint64(0));
    }

    // Several megabytes on one line, with tabs and characters of every UTF-8 length: the columns
    // far to the right must still come out exactly.
    void single_long_line() {
        // One repeat: a b TAB(to 8) ä € 😀 x y TAB(to 16), so repeat k starts at column 16 k.
        const std::string repeat = "ab\tä€😀xy\t";
        // A repeat has 15 bytes but 16 cells, so the line has about 3,000,000 bytes and 3,200,000
        // cells. Bytes and columns drift apart along the line, and an estimate from one to the
        // other would miss the end.
        constexpr int REPEATS = 200'000;
        std::string text;
        text.reserve(repeat.size() * REPEATS + 8);
        for (int i = 0; i < REPEATS; ++i) {
            text += repeat;
        }
        text += "Ende";
        ShownView shown(text);
        RawXmlView& view = shown.view;
        QCOMPARE(view.line_count(), qsizetype(1));

        QTest::keyClick(&view, Qt::Key_End);
        const qint64 offset = view.horizontal_offset();
        const qint64 last = qint64(16) * REPEATS;  // where "Ende" starts
        QVERIFY2(offset > last - 100 && offset <= last, qPrintable(QString::number(offset)));
        // Counted from the last repeat, `last - 8` is its cell 8, the ä after the first tab, and
        // `last + 2` lies behind "En".
        drag(view, before_cell(view, 0, last - 8), before_cell(view, 0, last + 2));
        QCOMPARE(view.selected_text(), QStringLiteral("ä€😀xy\tEn"));
        // Painted where it is: the selected second tab of the last repeat, not its first.
        QCOMPARE(colour_in(view, 0, last - 2), view.palette().color(QPalette::Highlight));
        QCOMPARE(colour_in(view, 0, last - 12), view.palette().color(QPalette::Base));
        // A word far out on the line, and the last one.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                           view.cell_rect(0, last - 5).center().toPoint());
        QCOMPARE(view.selected_text(), QStringLiteral("xy"));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                           view.cell_rect(0, last + 1).center().toPoint());
        QCOMPARE(view.selected_text(), QStringLiteral("Ende"));

        // Sideways by wheel and keys, one cell of a character at a time.
        QTest::keyClick(&view, Qt::Key_Left);
        // The offset is counted in columns, and one press of the key moves it by four.
        QCOMPARE(view.horizontal_offset(), offset - 4);
        // Shift turns the vertical wheel sideways, and a positive angle goes left.
        wheel(view, QPoint(0, 120), Qt::ShiftModifier);
        QVERIFY(view.horizontal_offset() < offset - 4);
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.horizontal_offset(), qint64(0));
        // Back at the start the same cell arithmetic must hold: cells 2 to 7 are the tab and cell
        // 8 is ä.
        drag(view, before_cell(view, 0, 2), before_cell(view, 0, 9));
        QCOMPARE(view.selected_text(), QStringLiteral("\tä"));
    }

    // The spaces are cells 1 to 4, b is 5 and the break is drawn as cell 6. Cell 5 is in neither
    // list because its glyph could hide the background. A selected break is highlighted one cell
    // wide, so cell 7 stays plain.
    void selection_is_painted_data() {
        QTest::addColumn<int>("to_line");
        QTest::addColumn<int>("to_column");
        QTest::addColumn<QList<int>>("highlighted");  // cells of line 0 (spaces and the break)
        QTest::addColumn<QList<int>>("plain");
        // "a␣␣␣␣b" then a break; the drag always starts before cell 1.
        QTest::newRow("within the line") << 0 << 3 << QList<int>{1, 2} << QList<int>{3, 4, 6};
        QTest::newRow("through the break") << 1 << 1 << QList<int>{1, 2, 3, 4, 6} << QList<int>{7};
    }
    void selection_is_painted() {
        QFETCH(int, to_line);
        QFETCH(int, to_column);
        QFETCH(QList<int>, highlighted);
        QFETCH(QList<int>, plain);
        ShownView shown("a    b\nzweite Zeile");
        RawXmlView& view = shown.view;
        drag(view, before_cell(view, 0, 1), before_cell(view, to_line, to_column));
        const QColor highlight = view.palette().color(QPalette::Highlight);
        const QColor base = view.palette().color(QPalette::Base);
        for (const int column : highlighted) {
            QCOMPARE(colour_in(view, 0, column), highlight);
        }
        for (const int column : plain) {
            QCOMPARE(colour_in(view, 0, column), base);
        }
    }
};

// Generates a main function with a QApplication, which widgets need. The moc output is included
// after it because the test class is defined in this source file.
QTEST_MAIN(RawXmlViewTest)
#include "raw_xml_view_test.moc"
