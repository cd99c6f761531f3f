// The summary panel, the window title and the positions tab, driven offscreen through the real
// window with scripted dialogs.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/tabs/positions/positions_model.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/tabs/positions/positions_tab.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "app/window/summary_panel.hpp"
#include "app/window/summary_value_field.hpp"
#include "checks/checks.hpp"
#include "common/version.hpp"
#include "model/summary.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
using kolvaro::model::LineItem;
namespace fs = std::filesystem;

namespace {

const fs::path CORPUS = KOLVARO_CORPUS_DIR;
const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;
const QString DASH = QStringLiteral("–");

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Harness : ScriptedViewer {
    SummaryPanel& panel() const { return *viewer->summary_panel(); }
    QString value(std::string_view key) const { return panel().value(key); }
    PositionsModel& positions() const { return *viewer->positions_tab()->model(); }
    QTreeView& positions_tree() const { return *viewer->positions_tab()->positions_tree(); }
    // The cells of the columns every invoice has (the order line's column comes and goes).
    QStringList row(int index) const {
        QStringList texts;
        for (int column = 0; column < PositionsModel::OrderLine; ++column) {
            texts << positions().index(index, column).data().toString();
        }
        return texts;
    }
    QStringList values() const {
        QStringList texts;
        for (const auto key : SummaryPanel::KEYS) {
            texts << value(key);
        }
        return texts;
    }
};

Harness make_viewer() {
    return {make_scripted_viewer()};
}

// The facts recorded for a corpus file by an independent tool; empty when the file is not listed.
QJsonObject corpus_facts(const std::string& relative) {
    std::ifstream in(CORPUS / "expected.jsonl");
    for (std::string line; std::getline(in, line);) {
        const QJsonObject fact = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (fact.value("path").toString().toStdString() == relative) {
            return fact;
        }
    }
    return {};
}

LineItem item(std::string position, std::string unit = {}) {
    LineItem line;
    line.position = std::move(position);
    line.unit = std::move(unit);
    return line;
}

// A CII invoice with the given line items (each: line id, unit code) and nothing else of note.
std::string cii_with_lines(const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string xml =
        "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:ExchangedDocument><ram:ID>RE-1</ram:ID></rsm:ExchangedDocument><rsm:SupplyChainTradeTransaction>";
    for (const auto& [id, unit] : lines) {
        xml += "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>" + id +
               "</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeDelivery>"
               "<ram:BilledQuantity unitCode=\"" +
               unit +
               "\">1</ram:BilledQuantity>"
               "</ram:SpecifiedLineTradeDelivery></ram:IncludedSupplyChainTradeLineItem>";
    }
    return xml + "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>";
}

}  // namespace

class SummaryPositionsTest : public QObject {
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

    // --- the summary panel ----------------------------------------------------------------

    void panel_layout_at_start() {
        Harness h = make_viewer();
        SummaryPanel& panel = h.panel();

        // Between the header bar and the notebook, across the window.
        auto* const stack = qobject_cast<QVBoxLayout*>(h.viewer->centralWidget()->layout());
        QVERIFY(stack);
        QVERIFY(stack->indexOf(h.viewer->header_bar()) < stack->indexOf(&panel));
        QCOMPARE(stack->indexOf(&panel) + 1, stack->indexOf(h.viewer->notebook()->parentWidget()));
        QCOMPARE(stack->stretch(stack->indexOf(&panel)), 0);

        auto* const grid = qobject_cast<QGridLayout*>(panel.layout());
        QVERIFY(grid);
        QCOMPARE(grid->contentsMargins(), QMargins(12, 10, 12, 10));
        QCOMPARE(grid->columnCount(), 6);
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(grid->columnStretch(column), 1);
        }

        struct Expected {
            const char* key;
            const char* caption;
            int row, column, span;
        };
        const Expected cells[] = {
            {"format", "Format", 0, 0, 1},
            {"number", "Rechnungsnummer", 0, 1, 1},
            {"date", "Rechnungsdatum", 0, 2, 1},
            {"seller", "Verkäufer", 0, 3, 1},
            {"buyer", "Käufer / Rechnungsempfänger", 0, 4, 1},
            {"total", "Bruttobetrag", 0, 5, 1},
            {"delivery_note", "Lieferscheinnummer(n)", 1, 0, 3},
            {"delivery_date", "Liefer-/Leistungsdatum", 1, 3, 2},
            {"due_date", "Fälligkeitsdatum", 1, 5, 1},
            {"delivery_address", "Lieferanschrift", 2, 0, 3},
            {"e_invoice", "E-Rechnung", 2, 3, 3},
        };
        QCOMPARE(std::size(cells), SummaryPanel::KEYS.size());
        for (const Expected& cell : cells) {
            SummaryValueField* const field = panel.field(cell.key);
            QVERIFY2(field, cell.key);
            QCOMPARE(field->text(), DASH);
            QVERIFY(field->isReadOnly());
            QWidget* const box = field->parentWidget();
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
            QCOMPARE(row, cell.row);
            QCOMPARE(column, cell.column);
            QCOMPARE(rows, 1);
            QCOMPARE(columns, cell.span);
            QCOMPARE(box->layout()->contentsMargins(), QMargins(4, 3, 4, 3));
            // The caption above the value, in the caption role; the value in the value role.
            auto* const caption = qobject_cast<QLabel*>(box->layout()->itemAt(0)->widget());
            QVERIFY(caption);
            QCOMPARE(caption->text(), QString::fromUtf8(cell.caption));
            QCOMPARE(caption->property("kolvaroRole").toString(), QStringLiteral("summary-caption"));
            QCOMPARE(box->layout()->itemAt(1)->widget(), field);
            QCOMPARE(field->property("kolvaroRole").toString(), QStringLiteral("summary-value"));
        }
        QVERIFY(!panel.field("no such key"));
        QCOMPARE(h.viewer->windowTitle(), QStringLiteral("Kolvaro ") + QString::fromUtf8(kolvaro::APP_VERSION));
    }

    void total_rule_data() {
        QTest::addColumn<QString>("grand_total");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount and currency") << "1190.00"
                                             << "EUR"
                                             << "1190.00 EUR";
        QTest::newRow("amount alone") << "1190.00"
                                      << ""
                                      << "1190.00";
        QTest::newRow("currency without amount") << ""
                                                 << "EUR" << DASH;
        QTest::newRow("neither") << ""
                                 << "" << DASH;
        QTest::newRow("negative, as written") << "-8.79"
                                              << "EUR"
                                              << "-8.79 EUR";
        QTest::newRow("German notation kept") << "1.190,00"
                                              << "EUR"
                                              << "1.190,00 EUR";
        QTest::newRow("no trailing zeros added") << "336.9"
                                                 << "USD"
                                                 << "336.9 USD";
    }
    void total_rule() {
        QFETCH(QString, grand_total);
        QFETCH(QString, currency);
        QFETCH(QString, shown);
        Harness h = make_viewer();
        kolvaro::model::InvoiceSummary summary;
        summary.grand_total = grand_total.toStdString();
        summary.currency = currency.toStdString();

        h.panel().show_summary(summary);

        QCOMPARE(h.value("total"), shown);
        QCOMPARE(qs(summary_total_text(summary.grand_total, summary.currency)), shown == DASH ? QString() : shown);
    }

    void shown_documents_data() {
        QTest::addColumn<QString>("relative");  // below the examples, or "corpus:" and below the corpus
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("lines");
        QTest::newRow("example CII") << "rechnung-cii.xml"
                                     << "RE-2025-04711"
                                     << "3334.10 EUR"
                                     << "Kolvaro – RE-2025-04711" << 5;
        QTest::newRow("example UBL") << "rechnung-ubl.xml"
                                     << "RE-2025-04712"
                                     << "2556.74 EUR"
                                     << "Kolvaro – RE-2025-04712" << 5;
        QTest::newRow("example ZUGFeRD PDF") << "rechnung-zugferd.pdf"
                                             << "RE-2025-04713"
                                             << "3334.10 EUR"
                                             << "Kolvaro – RE-2025-04713" << 5;
        // Corpus rows take number, total and line count from the recorded facts.
        for (const char* path :
             {"zugferd-corpus/XML-Rechnung/CII/EN16931_Einfach.cii.xml",
              "xrechnung-testsuite/2026-08-19-rc3/src/test/business-cases/standard/01.01a-INVOICE_ubl.xml",
              "zugferd-corpus/XML-Rechnung/UBL/ubl-tc434-creditnote1.xml",
              "zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf",
              "xrechnung-testsuite/release-2023-05-12/src/test/technical-cases/"
              "00.02_all_BTs_without_content_and_without_validation_uncefact.xml"}) {
            QTest::newRow(path) << QStringLiteral("corpus:") + path << ""
                                << ""
                                << "" << -1;
        }
    }
    void shown_documents() {
        QFETCH(QString, relative);
        QFETCH(QString, number);
        QFETCH(QString, total);
        QFETCH(QString, title);
        QFETCH(int, lines);
        fs::path path = EXAMPLES / relative.toStdString();
        if (relative.startsWith("corpus:")) {
            const std::string inside = relative.mid(7).toStdString();
            path = CORPUS / inside;
            if (!fs::is_regular_file(path)) {
                QSKIP("corpus not present");
            }
            const QJsonObject fact = corpus_facts(inside);
            QVERIFY2(!fact.isEmpty(), "no facts recorded");
            number = fact.value("invoice_number").toString();
            const QString amount = fact.value("grand_total").toString();
            const QString currency = fact.value("currency").toString();
            total = amount.isEmpty() ? DASH : currency.isEmpty() ? amount : amount + " " + currency;
            title = "Kolvaro – " + (number.isEmpty() ? qs(path.filename().string()) : number);
            lines = fact.value("line_items").toInt();
        }
        Harness h = make_viewer();

        load_and_wait(*h.viewer, path);

        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.value("number"), number.isEmpty() ? DASH : number);
        QCOMPARE(h.value("total"), total);
        QCOMPARE(h.viewer->windowTitle(), title);
        QCOMPARE(h.positions().rowCount(), lines);

        // Every field shows its summary text, "–" where that is empty.
        const auto summary =
            kolvaro::model::extract_summary(kolvaro::model::build_invoice(h.viewer->document()->root()));
        const std::string expected[] = {
            summary.format_name,
            summary.invoice_number,
            summary.issue_date,
            summary.seller,
            summary.buyer,
            summary_total_text(summary.grand_total, summary.currency),
            summary.delivery_note,
            summary.delivery_date,
            summary.due_date,
            summary.delivery_address,
            kolvaro::checks::e_invoice_text(kolvaro::checks::e_invoice_status(*h.viewer->document()))};
        for (std::size_t i = 0; i < SummaryPanel::KEYS.size(); ++i) {
            QCOMPARE(h.value(SummaryPanel::KEYS[i]), expected[i].empty() ? DASH : qs(expected[i]));
        }
    }

    void example_fills_every_field() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        QCOMPARE(h.values(), (QStringList{"XRechnung (CII)", "RE-2025-04711", "14.03.2025", "Lindenhof Büromöbel GmbH",
                                          "Gemeindeverwaltung Kleinhausen an der Wümme", "3334.10 EUR", "LS-2025-0391",
                                          "03.03.2025 – 07.03.2025", "13.04.2025",
                                          "Gemeindeverwaltung Kleinhausen, Rathaus · Rathausplatz 1 · 2. Obergeschoss, "
                                          "Zimmer 204–209 · 27999 Kleinhausen · DE",
                                          "ja – XRechnung mit strukturierten Rechnungsdaten nach der Norm EN 16931."}));
        // A long value is shown from its start.
        QCOMPARE(h.panel().field("delivery_address")->cursorPosition(), 0);
    }

    // A value or a cell cut to its width shows the whole text as its tooltip; one that fits, none.
    void cut_texts_show_whole_in_their_tooltip() {
        Harness h = make_viewer();
        h.viewer->resize(1100, 800);
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        SummaryValueField* const seller = h.panel().field("seller");
        seller->setFixedWidth(60);
        QCOMPARE(seller->toolTip(), QStringLiteral("Lindenhof Büromöbel GmbH"));
        seller->setFixedWidth(600);
        QCOMPARE(seller->toolTip(), QString());

        h.viewer->notebook()->setCurrentWidget(h.viewer->positions_tab());
        QTreeView& tree = h.positions_tree();
        const QModelIndex name = tree.model()->index(0, PositionsModel::Name);
        tree.setColumnWidth(PositionsModel::Name, 40);
        const QRect cell = tree.visualRect(name);
        QHelpEvent cut(QEvent::ToolTip, cell.center(), tree.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(tree.viewport(), &cut);
        QCOMPARE(QToolTip::text(), name.data().toString());
        tree.setColumnWidth(PositionsModel::Name, 900);
        QToolTip::hideText();
        QHelpEvent whole(QEvent::ToolTip, tree.visualRect(name).center(),
                         tree.viewport()->mapToGlobal(tree.visualRect(name).center()));
        QCoreApplication::sendEvent(tree.viewport(), &whole);
        QTRY_VERIFY(QToolTip::text().isEmpty());
    }

    void invoice_without_number_is_titled_by_file_name() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "ohne-nummer.xml", small_cii()));  // no ExchangedDocument/ID
        QCOMPARE(h.value("number"), DASH);
        QCOMPARE(h.value("format"), QStringLiteral("CII-Rechnung"));
        QCOMPARE(h.viewer->windowTitle(), QStringLiteral("Kolvaro – ohne-nummer.xml"));
    }

    void copying_data() {
        QTest::addColumn<int>("selection_start");
        QTest::addColumn<int>("selection_length");
        QTest::newRow("nothing selected") << 0 << 0;
        QTest::newRow("part selected") << 3 << 4;
        QTest::newRow("all selected") << 0 << -1;
    }
    void copying() {
        QFETCH(int, selection_start);
        QFETCH(int, selection_length);
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        SummaryValueField* const field = h.panel().field("seller");
        if (selection_length < 0) {
            field->selectAll();
        } else {
            field->setSelection(selection_start, selection_length);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));

        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Lindenhof Büromöbel GmbH"));
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Kopiert: Lindenhof Büromöbel GmbH"));
    }

    void copying_the_placeholder_changes_nothing() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "ohne-nummer.xml", small_cii()));
        const QString status = h.viewer->status_text();
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        SummaryValueField* const field = h.panel().field("number");
        QCOMPARE(field->text(), DASH);
        field->selectAll();

        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        QCOMPARE(h.viewer->status_text(), status);
    }

    void click_and_ctrl_a_select_everything() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        SummaryValueField* const field = h.panel().field("buyer");
        field->deselect();

        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
        QCOMPARE(field->selectedText(), field->text());

        field->deselect();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), field->text());
    }

    // A cut value says so (the field paints "…" at its end) and shows itself whole as the tooltip;
    // a value that fits has no tooltip, also after a longer one.
    void a_cut_value_is_marked_as_cut() {
        QWidget host;
        SummaryValueField field(&host);
        host.show();
        const QString text = QStringLiteral(
            "nein – ZUGFeRD MINIMUM ist eine Buchungshilfe, keine E-Rechnung im Sinne "
            "des § 14 UStG.");
        const int wide = field.fontMetrics().horizontalAdvance(text) + 60;
        field.resize(wide / 3, field.sizeHint().height());
        field.setText(text);
        QVERIFY(field.is_cut());
        QCOMPARE(field.toolTip(), text);

        field.resize(wide, field.sizeHint().height());
        QVERIFY(!field.is_cut());
        QVERIFY(field.toolTip().isEmpty());

        field.resize(wide / 3, field.sizeHint().height());
        QCOMPARE(field.toolTip(), text);
        field.setText(QStringLiteral("kurz"));
        QVERIFY(!field.is_cut());
        QVERIFY(field.toolTip().isEmpty());
    }

    void pdf_without_xml_after_an_invoice() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        const fs::path pdf = dir() / "scan.pdf";
        write_pdf(pdf, {{"notiz.txt", "keine Rechnung"}});

        load_and_wait(*h.viewer, pdf);

        QStringList expected(SummaryPanel::KEYS.size(), DASH);
        expected[0] = QStringLiteral("PDF ohne Rechnungs-XML");
        expected[10] = QStringLiteral(
            "nein – Die PDF-Datei enthält keine strukturierten Rechnungsdaten (XML) und ist keine E-Rechnung.");
        QCOMPARE(h.values(), expected);
        QCOMPARE(h.viewer->windowTitle(), QStringLiteral("Kolvaro – scan.pdf"));
        QCOMPARE(h.positions().rowCount(), 0);
    }

    void failed_load_changes_nothing() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-ubl.xml");
        const QStringList values = h.values();
        const QString title = h.viewer->windowTitle();
        const QStringList first_row = h.row(0);

        load_and_wait(*h.viewer, write_file(dir() / "kaputt.xml", "<Invoice>"));
        load_and_wait(*h.viewer, dir() / "fehlt.xml");

        QCOMPARE(h.dialogs->of_kind("error").size(), std::size_t(2));
        QCOMPARE(h.values(), values);
        QCOMPARE(h.viewer->windowTitle(), title);
        QCOMPARE(h.positions().rowCount(), 5);
        QCOMPARE(h.row(0), first_row);
    }

    // --- the positions tab ----------------------------------------------------------------

    void positions_view_setup() {
        Harness h = make_viewer();
        QTreeView& tree = h.positions_tree();
        QCOMPARE(tree.parentWidget(), static_cast<QWidget*>(h.viewer->positions_tab()));
        QCOMPARE(h.viewer->positions_tab()->objectName(), QStringLiteral("positions_tab"));
        QCOMPARE(h.viewer->notebook()->indexOf(h.viewer->positions_tab()), 1);
        QVERIFY(!tree.rootIsDecorated());
        QVERIFY(!tree.isSortingEnabled());
        QCOMPARE(tree.selectionMode(), QAbstractItemView::SingleSelection);
        QHeaderView* const header = tree.header();
        QVERIFY(!header->sectionsClickable());
        QCOMPARE(header->minimumSectionSize(), 50);

        const QStringList headings = {"Pos.",   "Artikelnummer",  "Bezeichnung",  "Beschreibung",
                                      "Menge",  "Einheit",        "Einzelpreis",  "Preisbasis",
                                      "USt. %", "Positionssumme", "Lieferschein", "Bestellposition"};
        const int widths[] = {55, 110, 260, 420, 90, 140, 100, 90, 75, 110, 140, 120};
        QCOMPARE(h.positions().columnCount(), int(headings.size()));
        for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
            QCOMPARE(h.positions().headerData(column, Qt::Horizontal).toString(), headings[column]);
            if (column == PositionsModel::OrderLine) {
                QVERIFY(tree.isColumnHidden(column));  // until a line has one
                continue;
            }
            // As planned, unless the heading needs more in the font at hand.
            QCOMPARE(header->sectionSize(column), std::max(widths[column], header->sectionSizeHint(column)));
        }
        // Both scroll bars always, like the other trees.
        QCOMPARE(tree.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(tree.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void headings_fit_in_a_wider_font() {
        const QFont before = QApplication::font();
        QFont wide = before;
        wide.setPointSizeF(before.pointSizeF() * 1.6);
        QApplication::setFont(wide);
        Harness h = make_viewer();
        QHeaderView* const header = h.positions_tree().header();
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
            if (h.positions_tree().isColumnHidden(column)) continue;
            const QString heading = h.positions().headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(heading), qPrintable(heading));
        }
        QApplication::setFont(before);
    }

    void stretching_columns_take_the_width() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        h.viewer->notebook()->setCurrentWidget(h.viewer->positions_tab());
        h.viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.viewer.get()));
        QHeaderView* const header = h.positions_tree().header();
        const auto fixed_widths = [header] {
            QList<int> widths;
            for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
                if (column != PositionsModel::Name && column != PositionsModel::Description) {
                    widths << header->sectionSize(column);
                }
            }
            return widths;
        };
        const QList<int> fixed = fixed_widths();
        const auto settle = [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };

        for (const int width : {2200, 1280, 940, 2200}) {
            h.viewer->resize(width, 820);
            settle();
            const int name = header->sectionSize(PositionsModel::Name);
            const int description = header->sectionSize(PositionsModel::Description);
            QVERIFY(name >= 50 && description >= 50);
            QCOMPARE(fixed_widths(), fixed);
            if (header->length() > h.positions_tree().viewport()->width()) {
                // Too narrow for the columns: the two stretching ones are at their minimum.
                QCOMPARE(name, 50);
                QCOMPARE(description, 50);
            } else {
                QCOMPARE(header->length(), h.positions_tree().viewport()->width());
                QVERIFY(name > 50 && description > name);  // wider description, as at first
            }
        }
        QVERIFY(header->sectionSize(PositionsModel::Name) > 260);
    }

    void model_is_consistent() {
        PositionsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_items({item("1", "H87"), item("2"), item("3", "XPP")});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QVERIFY(!static_cast<const QAbstractItemModel&>(model).hasChildren(model.index(0, 0)));
        model.set_items({item("7")});
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.index(0, 0).isValid());
        QVERIFY(!model.index(0, PositionsModel::ColumnsCount).isValid());
    }

    void cell_texts_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no unit") << ""
                                 << "";
        QTest::newRow("known unit") << "H87"
                                    << "H87 – Stück";
        QTest::newRow("known unit with blanks") << " C62 "
                                                << "C62 – Stück";
        QTest::newRow("hour") << "HUR"
                              << "HUR – Stunde";
        QTest::newRow("package code") << "XPP"
                                      << "XPP – Stück";
        QTest::newRow("unknown unit") << "QQQ"
                                      << "QQQ";
        QTest::newRow("lower case is unknown") << "c62"
                                               << "c62";
    }
    void cell_texts() {
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        LineItem line;
        line.position = "10";
        line.item_id = "A-1";
        line.name = "Name";
        line.description = "  Beschreibung mit Leerzeichen  ";
        line.quantity = "1.5000";
        line.unit = unit.toStdString();
        line.unit_price = "9.9000";
        line.price_basis = "1";
        line.tax_rate = "19.00";
        line.line_total = "1.190,00";
        line.delivery_note = "LS-7";
        line.order_line = "B-3";
        PositionsModel model;
        model.set_items({line});

        QStringList texts;
        for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
            texts << model.index(0, column).data().toString();
        }
        // Every field exactly as the reader gives it; only the unit is explained.
        QCOMPARE(texts, (QStringList{"10", "A-1", "Name", "  Beschreibung mit Leerzeichen  ", "1.5000", shown, "9.9000",
                                     "1", "19.00", "1.190,00", "LS-7", "B-3"}));
    }

    void banded_from_the_first_row_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("one line") << 1;
        QTest::newRow("two lines") << 2;
        QTest::newRow("five lines") << 5;
    }
    void banded_from_the_first_row() {
        QFETCH(int, rows);
        PositionsModel model;
        std::vector<LineItem> lines;
        for (int i = 0; i < rows; ++i) {
            lines.push_back(item(std::to_string(i + 1)));
        }
        model.set_items(std::move(lines));
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < PositionsModel::ColumnsCount; ++column) {
                const QVariant background = model.index(row, column).data(Qt::BackgroundRole);
                if (row % 2 == 0) {
                    QCOMPARE(background.value<QColor>(), QColor(0xEA, 0xF2, 0xF8));
                } else {
                    QVERIFY(!background.isValid());
                }
            }
        }
    }

    void positions_of_real_invoices_data() {
        QTest::addColumn<QString>("path");  // "corpus:" below the corpus, else below the examples
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("example CII")
            << "rechnung-cii.xml" << 5 << 0
            << QStringList{"1",
                           "LB-ST-160E",
                           "Schreibtisch „Eichenwald“, höhenverstellbar",
                           "Tischplatte 160 × 80 cm, Eiche geölt, elektrisch verstellbar von 65 bis 128 cm",
                           "2",
                           "H87 – Stück",
                           "649.00",
                           "",
                           "19",
                           "1298.00",
                           ""};
        QTest::newRow("example CII, hours")
            << "rechnung-cii.xml" << 5 << 2
            << QStringList{"3",
                           "DL-MONT",
                           "Montage und Aufbau vor Ort",
                           "Anlieferung ins 2. Obergeschoss, Aufbau, Kabelführung und Entsorgung der Verpackung",
                           "3.5",
                           "HUR – Stunde",
                           "68.00",
                           "1",
                           "19",
                           "238.00",
                           ""};
        QTest::newRow("corpus CII") << "corpus:zugferd-corpus/XML-Rechnung/CII/EN16931_Einfach.cii.xml" << 2 << 0
                                    << QStringList{
                                           "1",      "TB100A4", "Trennblätter A4", "",       "20.0000", "H87 – Stück",
                                           "9.9000", "",        "19.00",           "198.00", ""};
        QTest::newRow("corpus UBL, package unit")
            << "corpus:xrechnung-testsuite/2026-08-19-rc3/src/test/business-cases/standard/01.01a-INVOICE_ubl.xml" << 2
            << 0
            << QStringList{"Zeitschrift [...]",
                           "246",
                           "Zeitschrift [...]",
                           "Zeitschrift Inland",
                           "1",
                           "XPP – Stück",
                           "288.79",
                           "",
                           "7",
                           "288.79",
                           ""};
    }
    void positions_of_real_invoices() {
        QFETCH(QString, path);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        fs::path file = EXAMPLES / path.toStdString();
        if (path.startsWith("corpus:")) {
            file = CORPUS / path.mid(7).toStdString();
            if (!fs::is_regular_file(file)) {
                QSKIP("corpus not present");
            }
        }
        Harness h = make_viewer();
        load_and_wait(*h.viewer, file);
        QCOMPARE(h.positions().rowCount(), rows);
        QCOMPARE(h.row(row), texts);
    }

    // "Bestellposition" shows when a line refers to a line of the buyer's order, and goes again
    // with an invoice whose lines do not.
    void the_order_line_column_shows_when_a_line_has_one() {
        const fs::path with = fs::path(KOLVARO_CORPUS_DIR) / "xrechnung-testsuite" / "2026-08-19-rc3" / "src" / "test" /
                              "business-cases" / "standard" / "02.01a-INVOICE_uncefact.xml";
        if (!fs::exists(with)) QSKIP("The corpus is not here.");
        Harness h = make_viewer();
        load_and_wait(*h.viewer, with);
        QVERIFY(!h.positions_tree().isColumnHidden(PositionsModel::OrderLine));
        QCOMPARE(h.positions().index(0, PositionsModel::OrderLine).data().toString(), QStringLiteral("6171175.1"));
        QVERIFY(h.positions_tree().header()->sectionSize(PositionsModel::OrderLine) > 0);
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        QVERIFY(h.positions_tree().isColumnHidden(PositionsModel::OrderLine));
    }

    void another_document_replaces_every_row() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        QCOMPARE(h.positions().rowCount(), 5);

        load_and_wait(*h.viewer, write_file(dir() / "zwei.xml", cii_with_lines({{"A", "C62"}, {"B", ""}})));
        QCOMPARE(h.positions().rowCount(), 2);
        QCOMPARE(h.row(0)[0], QStringLiteral("A"));
        QCOMPARE(h.row(0)[PositionsModel::Unit], QStringLiteral("C62 – Stück"));
        QCOMPARE(h.row(1)[PositionsModel::Unit], QString());

        load_and_wait(*h.viewer, write_file(dir() / "keine.xml", cii_with_lines({})));
        QCOMPARE(h.positions().rowCount(), 0);

        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        load_and_wait(*h.viewer, write_file(dir() / "fremd.xml", "<Bestellung><Position>1</Position></Bestellung>"));
        QCOMPARE(h.positions().rowCount(), 0);
    }

    void copying_a_row() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "zwei.xml", cii_with_lines({{"7", "H87"}, {"8", ""}})));
        QTreeView& tree = h.positions_tree();
        QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
        const QString status = h.viewer->status_text();

        QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);  // no row selected
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
        QCOMPARE(h.viewer->status_text(), status);

        tree.setCurrentIndex(h.positions().index(0, 0));
        QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\t7\t\t\t\t1\tH87 – Stück\t\t\t\t\t"));
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Ausgewählte Zeile wurde kopiert"));
    }

    // A double click on a row shows its line in the content tree, opened down to it.
    void a_row_reveals_its_line() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, write_file(dir() / "zwei.xml", cii_with_lines({{"7", "H87"}, {"8", ""}})));
        h.viewer->notebook()->setCurrentWidget(h.viewer->positions_tab());
        QTreeView& tree = h.positions_tree();
        const QModelIndex second = h.positions().index(1, 2);
        const kolvaro::reader::Element line = h.positions().line_element(1);
        QCOMPARE(line.local(), std::string_view("IncludedSupplyChainTradeLineItem"));
        QCOMPARE(kolvaro::reader::descendant_text(line, "LineID"), std::string("8"));

        emit tree.doubleClicked(second);  // the window is not shown: no mouse reaches the rows
        ContentTab* content = h.viewer->content_tab();
        QCOMPARE(h.viewer->notebook()->currentWidget(), static_cast<QWidget*>(content));
        const QModelIndex current = content->tree()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(current.internalId(), quintptr(line.index()));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<SummaryPositionsTest>(argc, argv);
}

#include "summary_positions_test.moc"
