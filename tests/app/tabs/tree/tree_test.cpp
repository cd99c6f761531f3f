// The content tree, the path tree, the search over the content tree and the copying of a row,
// driven through the real window offscreen; the models on their own under Qt's model tester.
#include <memory>
#include <string>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/drop/drop_texts.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/content/content_tree_model.hpp"
#include "app/tabs/paths/path_tree_model.hpp"
#include "app/tabs/paths/paths_tab.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/tabs/tree/cell_text.hpp"
#include "app/tabs/tree/tree_search.hpp"
#include "app/tabs/tree/tree_shape.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "reader/xml_parse.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(std::string)

namespace {

const QString CII_NS = QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");

std::unique_ptr<InvoiceViewer> make_viewer() {
    return make_scripted_viewer().viewer;
}

// A CII root around the given body, so that the reader takes it for an invoice.
std::string cii(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsm:CrossIndustryInvoice xmlns:rsm=\"" + CII_NS.toStdString() +
           "\" xmlns:ram=\"urn:ram\" xmlns:other=\"urn:other\">" + body + "</rsm:CrossIndustryInvoice>\n";
}

QString cell(const QModelIndex& row, int column) {
    return row.siblingAtColumn(column).data(Qt::DisplayRole).toString();
}

// The first row, depth-first, whose text in `column` is `text`.
QModelIndex find_row(const QAbstractItemModel* model, int column, const QString& text, const QModelIndex& parent = {}) {
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        if (cell(row, column) == text) return row;
        if (const QModelIndex below = find_row(model, column, text, row); below.isValid()) return below;
    }
    return {};
}

QModelIndex content_row_like(const InvoiceViewer& viewer, const QModelIndex& path_row) {
    return viewer.content_tab()->model()->index_of(ShapedTreeModel::id_of(path_row));
}

bool is_section(const QModelIndex& row) {
    return row.data(Qt::BackgroundRole).isValid();
}

}  // namespace

class TreeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;
    fs::path dir() const { return fs::path(fixtures_->path().toStdU16String()); }
    fs::path corpus() const { return fs::path(KOLVARO_CORPUS_DIR); }

    std::unique_ptr<InvoiceViewer> viewer_with(const std::string& xml) {
        auto viewer = make_viewer();
        load_and_wait(*viewer, write_file(dir() / "rechnung.xml", xml));
        return viewer;
    }

    void search(InvoiceViewer& viewer, const QString& query) {
        viewer.content_tab()->search_field()->setText(query);
        QTest::keyClick(viewer.content_tab()->search_field(), Qt::Key_Return);
    }

private slots:
    void init() {
        fixtures_ = std::make_unique<QTemporaryDir>();
        QVERIFY(fixtures_->isValid());
        QApplication::clipboard()->clear();
    }
    void cleanup() { fixtures_.reset(); }

    void models_hold_to_the_model_contract_data() {
        QTest::addColumn<std::string>("xml");
        QTest::addColumn<QString>("corpus_file");
        // Sections, repeated siblings at several depths, attributes, empty and text-only
        // elements, a second namespace: every shape the models give rows for.
        QTest::newRow("fixture")
            << cii("<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
                   "<ram:ID>urn:cen.eu:en16931:2017</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
                   "</rsm:ExchangedDocumentContext>"
                   "<rsm:ExchangedDocument><ram:ID>R-2024-001</ram:ID><ram:TypeCode>380</ram:TypeCode>"
                   "<ram:IssueDateTime><other:DateTimeString format=\"102\">20240115</other:DateTimeString>"
                   "</ram:IssueDateTime><ram:IncludedNote><ram:Content>Größe</ram:Content></ram:IncludedNote>"
                   "<ram:IncludedNote><ram:Content>zweite</ram:Content><ram:SubjectCode>AAI</ram:SubjectCode>"
                   "</ram:IncludedNote><ram:Empty/></rsm:ExchangedDocument>"
                   "<rsm:SupplyChainTradeTransaction>"
                   "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>1"
                   "</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedLineTradeDelivery>"
                   "<ram:BilledQuantity unitCode=\"H87\">2</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>"
                   "</ram:IncludedSupplyChainTradeLineItem>"
                   "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>2"
                   "</ram:LineID></ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>"
                   "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
                   "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:GrandTotalAmount currencyID=\"EUR\">"
                   "119.00</ram:GrandTotalAmount></ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
                   "</ram:ApplicableHeaderTradeSettlement></rsm:SupplyChainTradeTransaction>")
            << QString();
        QTest::newRow("corpus") << std::string() << QStringLiteral("eInvoicing-EN16931/cii/examples/CII_example1.xml");
    }

    void models_hold_to_the_model_contract() {
        QFETCH(std::string, xml);
        QFETCH(QString, corpus_file);
        if (!corpus_file.isEmpty()) {
            const auto path = corpus() / corpus_file.toStdString();
            if (!fs::exists(path)) QSKIP("corpus not present");
            xml = read_file(path);
        }
        const auto tree = kolvaro::reader::safe_parse_xml(xml);
        QVERIFY(tree);
        auto shape = std::make_shared<const TreeShape>(TreeShape::of(tree));

        ContentTreeModel content;
        QAbstractItemModelTester content_tester(&content, QAbstractItemModelTester::FailureReportingMode::QtTest);
        content.show_elements(tree, shape);
        PathTreeModel paths;
        QAbstractItemModelTester paths_tester(&paths, QAbstractItemModelTester::FailureReportingMode::QtTest);
        paths.show_elements(tree, shape);
        // Walks every row: parent(index(r, c, p)) == p and rows in range, all the way down.
        std::function<int(const QAbstractItemModel&, const QModelIndex&)> walk =
            [&walk](const QAbstractItemModel& model, const QModelIndex& parent) {
                int count = 0;
                for (int r = 0; r < model.rowCount(parent); ++r) {
                    const QModelIndex row = model.index(r, 0, parent);
                    if (model.parent(row) != parent || row.row() != r) return -1;
                    const int below = walk(model, row);
                    if (below < 0) return -1;
                    count += 1 + below;
                }
                return count;
            };
        QCOMPARE(walk(content, {}), static_cast<int>(tree->element_count()));
        QCOMPARE(walk(paths, {}), static_cast<int>(tree->element_count()));

        content.show_fixed_rows(
            {{TreeShape::NONE, "a", false, {}, {}, true, true}, {0, "b", true, "c", {}, false, false}});
        QCOMPARE(walk(content, {}), 2);
        content.clear();
        paths.clear();
        QCOMPARE(content.rowCount(), 0);
        QCOMPARE(paths.rowCount(), 0);
    }

    void welcome_rows_at_start() {
        const auto viewer = make_viewer();
        const auto* model = viewer->content_tab()->model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex top = model->index(0, 0);
        QCOMPARE(cell(top, 0), QStringLiteral("XML- oder ZUGFeRD-PDF öffnen"));
        QCOMPARE(cell(top, 1), QString());
        QVERIFY(is_section(top));
        QVERIFY(viewer->content_tab()->tree()->isExpanded(top));
        QCOMPARE(model->rowCount(top), 1);
        const QModelIndex hint = model->index(0, 0, top);
        QCOMPARE(cell(hint, 0), QStringLiteral("Datei auswählen oder hineinziehen"));
        QCOMPARE(cell(hint, 1), QString::fromUtf8(DROP_WELCOME_TEXT));
        QCOMPARE(cell(hint, 2), QString());
        QVERIFY(!is_section(hint));
        QCOMPARE(viewer->paths_tab()->model()->rowCount(), 0);
        QVERIFY(viewer->content_tab()->search_hits().empty());
        QCOMPARE(viewer->content_tab()->search_index(), -1);
        QCOMPARE(viewer->status_text(), QStringLiteral("Bereit"));
    }

    void no_xml_rows_for_a_plain_pdf() {
        const auto viewer = make_viewer();
        const auto pdf = dir() / "Scan ohne XML.pdf";
        write_pdf(pdf);
        load_and_wait(*viewer, pdf);
        const auto* model = viewer->content_tab()->model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex top = model->index(0, 0);
        QCOMPARE(cell(top, 0), QStringLiteral("Keine eingebettete Rechnungs-XML"));
        QCOMPARE(cell(top, 1),
                 QStringLiteral("Die PDF-Datei wird angezeigt, enthält aber keine auswertbare Rechnungs-XML."));
        QVERIFY(is_section(top));
        QVERIFY(viewer->content_tab()->tree()->isExpanded(top));
        const QModelIndex original = model->index(0, 0, top);
        QCOMPARE(cell(original, 0), QStringLiteral("Originaldatei"));
        QCOMPARE(cell(original, 1), QStringLiteral("Scan ohne XML.pdf"));
        QCOMPARE(cell(original, 2), QString());
        QVERIFY(!is_section(original));
        QCOMPARE(viewer->paths_tab()->model()->rowCount(), 0);
    }

    void corpus_invoice_shown_in_both_trees_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("raw_value");
        QTest::addColumn<QString>("raw_attributes");
        const QString cii = QStringLiteral("eInvoicing-EN16931/cii/examples/CII_example1.xml");
        const QString ubl = QStringLiteral("eInvoicing-EN16931/ubl/examples/ubl-tc434-example1.xml");
        QTest::newRow("CII type code") << cii << "/CrossIndustryInvoice[1]/ExchangedDocument[1]/TypeCode[1]"
                                       << "Typcode"
                                       << "380 – Rechnung"
                                       << ""
                                       << "380"
                                       << "";
        QTest::newRow("CII date with format")
            << cii << "/CrossIndustryInvoice[1]/ExchangedDocument[1]/IssueDateTime[1]/DateTimeString[1]"
            << "Datum"
            << "09.01.2015"
            << "Datumsformat: 102"
            << "20150109"
            << "format=102";
        QTest::newRow("CII second line's quantity")
            << cii
            << "/CrossIndustryInvoice[1]/SupplyChainTradeTransaction[1]/IncludedSupplyChainTradeLineItem[2]/"
               "SpecifiedLineTradeDelivery[1]/BilledQuantity[1]"
            << "Berechnete Menge"
            << "1"
            << "Einheit: H87 – Stück"
            << "1"
            << "unitCode=H87";
        QTest::newRow("UBL issue date") << ubl << "/Invoice[1]/IssueDate[1]"
                                        << "Issue Date"
                                        << "09.01.2015"
                                        << ""
                                        << "2015-01-09"
                                        << "";
        QTest::newRow("UBL due date stays as written") << ubl << "/Invoice[1]/DueDate[1]"
                                                       << "Due Date"
                                                       << "2015-01-09"
                                                       << ""
                                                       << "2015-01-09"
                                                       << "";
        QTest::newRow("UBL second tax subtotal") << ubl << "/Invoice[1]/TaxTotal[1]/TaxSubtotal[2]/TaxAmount[1]"
                                                 << "Steuerbetrag"
                                                 << "9.74"
                                                 << "Währung: EUR"
                                                 << "9.74"
                                                 << "currencyID=EUR";
        QTest::newRow("UBL second line's unit") << ubl << "/Invoice[1]/InvoiceLine[2]/InvoicedQuantity[1]"
                                                << "Berechnete Menge"
                                                << "1"
                                                << "Einheit: EA – Stück"
                                                << "1"
                                                << "unitCode=EA";
    }

    void corpus_invoice_shown_in_both_trees() {
        QFETCH(QString, file);
        QFETCH(QString, path);
        const auto source = corpus() / file.toStdString();
        if (!fs::exists(source)) QSKIP("corpus not present");
        const auto viewer = make_viewer();
        load_and_wait(*viewer, source);

        const QModelIndex path_row = find_row(viewer->paths_tab()->model(), PathTreeModel::PATH_COLUMN, path);
        QVERIFY2(path_row.isValid(), qPrintable(path));
        QTEST(cell(path_row, PathTreeModel::VALUE_COLUMN), "raw_value");
        QTEST(cell(path_row, PathTreeModel::ATTRIBUTES_COLUMN), "raw_attributes");
        QCOMPARE(cell(path_row, PathTreeModel::NAME_COLUMN), path.section(QLatin1Char('/'), -1).section('[', 0, 0));

        const QModelIndex row = content_row_like(*viewer, path_row);
        QTEST(cell(row, ContentTreeModel::LABEL_COLUMN), "label");
        QTEST(cell(row, ContentTreeModel::VALUE_COLUMN), "value");
        QTEST(cell(row, ContentTreeModel::ATTRIBUTES_COLUMN), "attributes");
    }

    void open_rows_and_sections_follow_depth() {
        const auto viewer =
            viewer_with(cii("<ram:A><ram:B><ram:C><ram:D>x</ram:D></ram:C></ram:B></ram:A><ram:Leaf>1</ram:Leaf>"));
        const auto* model = viewer->content_tab()->model();
        const auto* tree = viewer->content_tab()->tree();
        const QModelIndex root = model->index(0, 0);
        const QModelIndex a = model->index(0, 0, root);
        const QModelIndex leaf = model->index(1, 0, root);
        const QModelIndex b = model->index(0, 0, a);
        const QModelIndex c = model->index(0, 0, b);
        const QModelIndex d = model->index(0, 0, c);
        QCOMPARE(cell(d, 1), QStringLiteral("x"));
        QVERIFY(is_section(root));
        QVERIFY(is_section(a));
        QVERIFY(is_section(b));
        QVERIFY(!is_section(c));     // children, but at depth 3
        QVERIFY(!is_section(leaf));  // depth 1, no children
        QVERIFY(tree->isExpanded(root));
        QVERIFY(tree->isExpanded(a));
        QVERIFY(!tree->isExpanded(b));
        QVERIFY(!tree->isExpanded(c));

        // The path tree, off screen, opens the same rows a little later.
        const auto* paths = viewer->paths_tab()->tree();
        const auto* path_model = viewer->paths_tab()->model();
        QTRY_VERIFY(paths->isExpanded(path_model->index(0, 0)));
        QVERIFY(paths->isExpanded(path_model->index(0, 0, path_model->index(0, 0))));
        QVERIFY(!paths->isExpanded(path_model->index(0, 0, path_model->index(0, 0, path_model->index(0, 0)))));
        QVERIFY(!path_model->index(0, 0).data(Qt::BackgroundRole).isValid());
    }

    void path_tree_shown_at_once_has_its_rows_open() {
        const auto viewer = make_viewer();
        viewer->show();
        load_and_wait(*viewer, write_file(dir() / "rechnung.xml", cii("<ram:A><ram:B>x</ram:B></ram:A>")));
        viewer->notebook()->setCurrentWidget(viewer->paths_tab());
        const auto* path_model = viewer->paths_tab()->model();
        QVERIFY(viewer->paths_tab()->tree()->isExpanded(path_model->index(0, 0, path_model->index(0, 0))));
    }

    // A shown tree holds its paint until its rows are laid out on a turn of their own; after it,
    // the rows are painted, and the path tree off screen opens its rows.
    void shown_content_tree_paints_its_rows() {
        const auto viewer = make_viewer();
        viewer->show();
        load_and_wait(*viewer, write_file(dir() / "rechnung.xml", cii("<ram:A><ram:B>x</ram:B></ram:A>")));
        InvoiceTreeView* const tree = viewer->content_tab()->tree();
        QCOMPARE(viewer->notebook()->currentWidget(), viewer->content_tab());
        const QColor text = tree->palette().color(QPalette::Text);
        const auto painted_text = [&] {
            const QImage image = tree->viewport()->grab().toImage();
            for (int y = 0; y < std::min(image.height(), 40); ++y)
                for (int x = 0; x < std::min(image.width(), 300); ++x)
                    if (image.pixelColor(x, y) == text) return true;
            return false;
        };
        QTRY_VERIFY(painted_text());
        const auto* path_model = viewer->paths_tab()->model();
        QVERIFY(!viewer->paths_tab()->isVisible());
        QTRY_VERIFY(viewer->paths_tab()->tree()->isExpanded(path_model->index(0, 0, path_model->index(0, 0))));
    }

    void path_tree_counts_siblings_by_local_name() {
        const auto viewer =
            viewer_with(cii("<ram:Note>a</ram:Note><ram:ID>1</ram:ID><other:Note>b</other:Note>"
                            "<ram:Amount currencyID=\"EUR\" schemeID=\"88\">  7,50\n  netto  </ram:Amount>"));
        const auto* model = viewer->paths_tab()->model();
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(cell(root, PathTreeModel::PATH_COLUMN), QStringLiteral("/CrossIndustryInvoice[1]"));
        QCOMPARE(cell(model->index(0, 0, root), 1), QStringLiteral("/CrossIndustryInvoice[1]/Note[1]"));
        QCOMPARE(cell(model->index(1, 0, root), 1), QStringLiteral("/CrossIndustryInvoice[1]/ID[1]"));
        QCOMPARE(cell(model->index(2, 0, root), 1), QStringLiteral("/CrossIndustryInvoice[1]/Note[2]"));
        const QModelIndex amount = model->index(3, 0, root);
        QCOMPARE(cell(amount, PathTreeModel::VALUE_COLUMN), QStringLiteral("7,50\n  netto"));
        QCOMPARE(cell(amount, PathTreeModel::ATTRIBUTES_COLUMN), QStringLiteral("currencyID=EUR · schemeID=88"));
        // Namespace declarations are no attributes.
        QCOMPARE(cell(root, PathTreeModel::ATTRIBUTES_COLUMN), QString());
        QCOMPARE(cell(viewer->content_tab()->model()->index(0, 0), ContentTreeModel::ATTRIBUTES_COLUMN), QString());
        QCOMPARE(cell(viewer->content_tab()->model()->index(3, 0, viewer->content_tab()->model()->index(0, 0)), 2),
                 QStringLiteral("Währung: EUR · Kennungsschema: 88"));
    }

    void fold_case_is_full_folding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ASCII") << "STRASSE 12"
                               << "strasse 12";
        QTest::newRow("sharp s") << "Straße"
                                 << "strasse";
        QTest::newRow("capital sharp s") << "GROẞ"
                                         << "gross";
        QTest::newRow("umlauts after ASCII") << "MÜLLER & SÖHNE"
                                             << "müller & söhne";
        QTest::newRow("final sigma") << "ΟΔΟΣ"
                                     << "οδοσ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fold_case_is_full_folding() {
        QFETCH(QString, text);
        QTEST(QString::fromStdString(fold_case(text.toStdString())), "folded");
    }

    void search_index_finds_each_row_once_and_never_across_rows() {
        SearchIndex index;
        for (const char* text : {"ab", "cd", "abab", "", "xab"}) {
            index.begin_row();
            index.text() += text;
        }
        index.finish();
        QCOMPARE(index.find("ab"), (std::vector<std::uint32_t>{0, 2, 4}));
        QCOMPARE(index.find("bc"), std::vector<std::uint32_t>{});
        QCOMPARE(index.find(std::string_view("b\0c", 3)), std::vector<std::uint32_t>{});
        QCOMPARE(index.find(""), std::vector<std::uint32_t>{});
    }

    // Rows that share a prefix find what they would find holding it whole: in the prefix, in
    // their own text and across the two, also across blocks of the index.
    void search_index_prefixes_find_as_whole_texts() {
        const std::vector<std::string> prefixes{"ort ", "menge ", "", "straße "};
        const std::vector<std::string> owns{"berlin", "12 stück", "", "ort", "te berlin", "ssen"};
        SearchIndex plain;
        SearchIndex prefixed;
        std::vector<std::uint32_t> ids;
        for (const auto& prefix : prefixes) ids.push_back(prefixed.add_prefix(prefix));
        for (int row = 0; row < 40'000; ++row) {
            const auto p = static_cast<std::size_t>(row) % prefixes.size();
            const std::string& own = owns[static_cast<std::size_t>(row / 7) % owns.size()];
            plain.begin_row();
            plain.text() += prefixes[p] + own;
            prefixed.begin_row(row % 5 == 3 ? SearchIndex::NO_PREFIX : ids[p]);
            prefixed.text() += row % 5 == 3 ? prefixes[p] + own : own;
        }
        plain.finish();
        prefixed.finish();
        for (const char* query : {"ort", "ort b", "t berl", "e 12", "menge 12 st", " ", "e", "straße ssen", "ße s",
                                  "ortort", "rt ort", "nichts"}) {
            QCOMPARE(prefixed.find(query), plain.find(query));
        }
    }

    void search_finds_rows_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("hit_label");
        QTest::newRow("folded sharp s") << "STRASSE"
                                        << "Treffer 1 von 1"
                                        << "Straße";
        QTest::newRow("label and value across one space") << "ort berl"
                                                          << "Treffer 1 von 1"
                                                          << "Ort";
        QTest::newRow("explained code") << "regelsteuersatz"
                                        << "Treffer 1 von 1"
                                        << "Steuerkategorie";
        QTest::newRow("attribute label") << "einheit: c62"
                                         << "Treffer 1 von 1"
                                         << "Berechnete Menge";
        QTest::newRow("surrounding spaces trimmed") << "   berlin  "
                                                    << "Treffer 1 von 1"
                                                    << "Ort";
        QTest::newRow("not found, as typed") << " Hamburg "
                                             << "Keine Treffer für „ Hamburg “"
                                             << "";
    }

    void search_finds_rows() {
        QFETCH(QString, query);
        QFETCH(QString, hit_label);
        const auto viewer = viewer_with(cii(
            "<ram:PostalTradeAddress><ram:StreetName>Hauptstraße 5</ram:StreetName><ram:CityName>Berlin</ram:CityName>"
            "</ram:PostalTradeAddress><ram:CategoryCode>S</ram:CategoryCode>"
            "<ram:BilledQuantity unitCode=\"C62\">3</ram:BilledQuantity>"));
        search(*viewer, query);
        QTEST(viewer->status_text(), "status");
        const QModelIndex current = viewer->content_tab()->tree()->currentIndex();
        if (hit_label.isEmpty()) {
            QVERIFY(viewer->content_tab()->search_hits().empty());
            QCOMPARE(viewer->content_tab()->search_index(), -1);
        } else {
            QCOMPARE(cell(current, 0), hit_label);
            QCOMPARE(viewer->content_tab()->search_index(), 0);
        }
    }

    void blank_query_does_nothing() {
        const auto viewer = viewer_with(cii("<ram:ID>1</ram:ID>"));
        const QString before = viewer->status_text();
        search(*viewer, QStringLiteral("   "));
        QCOMPARE(viewer->status_text(), before);
        QVERIFY(viewer->content_tab()->search_hits().empty());
    }

    void search_reveals_a_hit_in_a_closed_branch() {
        const auto viewer =
            viewer_with(cii("<ram:A><ram:B><ram:C><ram:Note>Versteckt</ram:Note></ram:C></ram:B></ram:A>"));
        auto* tree = viewer->content_tab()->tree();
        viewer->show();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        viewer->content_tab()->search_field()->setFocus();
        QVERIFY(!tree->isExpanded(tree->model()->index(0, 0, tree->model()->index(0, 0, tree->model()->index(0, 0)))));

        search(*viewer, QStringLiteral("VERSTECKT"));
        QCOMPARE(viewer->status_text(), QStringLiteral("Treffer 1 von 1"));
        const QModelIndex hit = tree->currentIndex();
        QCOMPARE(cell(hit, 1), QStringLiteral("Versteckt"));
        for (QModelIndex at = hit.parent(); at.isValid(); at = at.parent()) QVERIFY(tree->isExpanded(at));
        const auto selected = tree->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst(), hit);
        QVERIFY(tree->visualRect(hit).isValid());
        QCOMPARE(QApplication::focusWidget(), viewer->content_tab()->search_field());
    }

    void repeated_search_wraps_around() {
        const auto viewer =
            viewer_with(cii("<ram:Note>Eins</ram:Note><ram:Note>Zwei</ram:Note><ram:Note>Drei</ram:Note>"));
        QStringList statuses;
        QStringList values;
        for (int i = 0; i < 4; ++i) {
            // The button does what Return does.
            viewer->content_tab()->search_field()->setText(QStringLiteral("hinweis"));
            viewer->content_tab()->search_button()->click();
            statuses << viewer->status_text();
            values << cell(viewer->content_tab()->tree()->currentIndex(), 1);
        }
        QCOMPARE(statuses, (QStringList{"Treffer 1 von 3", "Treffer 2 von 3", "Treffer 3 von 3", "Treffer 1 von 3"}));
        QCOMPARE(values, (QStringList{"Eins", "Zwei", "Drei", "Eins"}));

        // Another query with the same hits goes on; one with other hits starts again.
        search(*viewer, QStringLiteral("HINWEIS "));
        QCOMPARE(viewer->status_text(), QStringLiteral("Treffer 2 von 3"));
        search(*viewer, QStringLiteral("zwei"));
        QCOMPARE(viewer->status_text(), QStringLiteral("Treffer 1 von 1"));
    }

    // Ctrl+F, F3 and Shift+F3 from wherever the focus is in the window, the way a user types them.
    void search_keys_work_from_every_tab() {
        const auto viewer =
            viewer_with(cii("<ram:Note>Eins</ram:Note><ram:Note>Zwei</ram:Note><ram:Note>Drei</ram:Note>"));
        viewer->show();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        QTabWidget* const notebook = viewer->notebook();
        QLineEdit* const field = viewer->content_tab()->search_field();
        const auto value = [&] { return cell(viewer->content_tab()->tree()->currentIndex(), 1); };
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : viewer.get(),
                            static_cast<Qt::Key>(key), modifiers);
        };

        // F3 before anything was searched leads to the search field; so does Ctrl+F.
        notebook->setCurrentIndex(2);
        viewer->pdf_tab()->setFocus();
        press(Qt::Key_F3);
        QCOMPARE(notebook->currentWidget(), static_cast<QWidget*>(viewer->content_tab()));
        QCOMPARE(QApplication::focusWidget(), field);

        field->setText(QStringLiteral("alt"));
        notebook->setCurrentIndex(1);
        notebook->currentWidget()->setFocus();
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(notebook->currentWidget(), static_cast<QWidget*>(viewer->content_tab()));
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("alt"));  // typing replaces the old query
        QTest::keyClicks(field, QStringLiteral("hinweis"));
        QCOMPARE(field->text(), QStringLiteral("hinweis"));

        // From another tab, F3 goes on and shows the hit in the content tree.
        QStringList seen;
        notebook->setCurrentIndex(3);
        notebook->currentWidget()->setFocus();
        for (const auto modifiers :
             {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ShiftModifier, Qt::ShiftModifier}) {
            press(Qt::Key_F3, modifiers);
            seen << value() + " " + viewer->status_text();
        }
        QCOMPARE(notebook->currentWidget(), static_cast<QWidget*>(viewer->content_tab()));
        QCOMPARE(seen, (QStringList{"Eins Treffer 1 von 3", "Zwei Treffer 2 von 3", "Eins Treffer 1 von 3",
                                    "Drei Treffer 3 von 3", "Zwei Treffer 2 von 3"}));

        // Backwards through a new query starts at its last hit.
        field->setText(QStringLiteral("e"));
        press(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(viewer->content_tab()->search_index(),
                 static_cast<int>(viewer->content_tab()->search_hits().size()) - 1);
    }

    void search_covers_the_welcome_rows() {
        const auto viewer = make_viewer();
        search(*viewer, QStringLiteral("ABLAGEFLÄCHE"));
        QCOMPARE(viewer->status_text(), QStringLiteral("Treffer 1 von 1"));
        QCOMPARE(cell(viewer->content_tab()->tree()->currentIndex(), 0),
                 QStringLiteral("Datei auswählen oder hineinziehen"));
    }

    void a_new_document_resets_the_search() {
        const auto viewer = viewer_with(cii("<ram:Note>Eins</ram:Note>"));
        search(*viewer, QStringLiteral("eins"));
        QCOMPARE(viewer->content_tab()->search_index(), 0);
        load_and_wait(*viewer, write_file(dir() / "zweite.xml", cii("<ram:Note>Eins</ram:Note>")));
        QVERIFY(viewer->content_tab()->search_hits().empty());
        QCOMPARE(viewer->content_tab()->search_index(), -1);
        search(*viewer, QStringLiteral("eins"));
        QCOMPARE(viewer->status_text(), QStringLiteral("Treffer 1 von 1"));
    }

    void ctrl_c_copies_the_selected_row_data() {
        QTest::addColumn<bool>("paths");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("copied");
        QTest::newRow("content row") << false << "/CrossIndustryInvoice[1]/BilledQuantity[1]"
                                     << "Berechnete Menge\t3\tEinheit: C62 – Stück";
        QTest::newRow("content row without values keeps its tabs") << false << "/CrossIndustryInvoice[1]/Empty[1]"
                                                                   << "Empty\t\t";
        QTest::newRow("path row") << true << "/CrossIndustryInvoice[1]/BilledQuantity[1]"
                                  << "BilledQuantity\t/CrossIndustryInvoice[1]/BilledQuantity[1]\t3\tunitCode=C62";
    }

    void ctrl_c_copies_the_selected_row() {
        QFETCH(bool, paths);
        QFETCH(QString, path);
        const auto viewer = viewer_with(cii("<ram:BilledQuantity unitCode=\"C62\">3</ram:BilledQuantity><ram:Empty/>"));
        const QModelIndex path_row = find_row(viewer->paths_tab()->model(), PathTreeModel::PATH_COLUMN, path);
        QVERIFY(path_row.isValid());
        InvoiceTreeView* const tree = paths ? viewer->paths_tab()->tree() : viewer->content_tab()->tree();
        tree->setCurrentIndex(paths ? path_row : content_row_like(*viewer, path_row));
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QTEST(QApplication::clipboard()->text(), "copied");
        QCOMPARE(viewer->status_text(), QStringLiteral("Ausgewählte Zeile wurde kopiert"));
    }

    void a_long_value_is_cut_in_its_cell_and_copied_whole() {
        // A megabyte in an attribute, in an element's text and spread over many attributes; the
        // umlauts make the cut land between characters, not bytes.
        const std::string value = "ä" + std::string(1'000'000, 'x') + "Ende";
        std::string many;
        for (int i = 0; i < 5000; ++i) many += " a" + std::to_string(i) + "=\"wert\"";
        const auto viewer =
            viewer_with(cii("<ram:Note ram:content=\"" + value + "\">" + value + "</ram:Note><ram:Many" + many + "/>"));
        const QAbstractItemModel* paths = viewer->paths_tab()->model();
        const QModelIndex note = find_row(paths, PathTreeModel::NAME_COLUMN, QStringLiteral("Note"));
        const QModelIndex many_row = find_row(paths, PathTreeModel::NAME_COLUMN, QStringLiteral("Many"));
        QVERIFY(note.isValid() && many_row.isValid());
        const QList<QModelIndex> long_cells = {
            content_row_like(*viewer, note).siblingAtColumn(ContentTreeModel::VALUE_COLUMN),
            content_row_like(*viewer, note).siblingAtColumn(ContentTreeModel::ATTRIBUTES_COLUMN),
            content_row_like(*viewer, many_row).siblingAtColumn(ContentTreeModel::ATTRIBUTES_COLUMN),
            note.siblingAtColumn(PathTreeModel::VALUE_COLUMN),
            note.siblingAtColumn(PathTreeModel::ATTRIBUTES_COLUMN),
            many_row.siblingAtColumn(PathTreeModel::ATTRIBUTES_COLUMN),
        };
        for (const QModelIndex& cell_index : long_cells) {
            const QString shown = cell_index.data(Qt::DisplayRole).toString();
            QCOMPARE(shown.size(), CELL_TEXT_LIMIT + 1);
            QVERIFY(shown.endsWith(QChar(0x2026)));
            QVERIFY(cell_index.data(FULL_TEXT_ROLE).toString().startsWith(shown.chopped(1)));
        }
        // Short cells are whole and have no second text.
        QVERIFY(!note.siblingAtColumn(PathTreeModel::NAME_COLUMN).data(FULL_TEXT_ROLE).isValid());

        InvoiceTreeView* const tree = viewer->paths_tab()->tree();
        tree->setCurrentIndex(note);
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.endsWith(QStringLiteral("\tcontent=") + QString::fromStdString(value)));
        QCOMPARE(copied.count(QStringLiteral("Ende")), 2);
    }

    void welcome_row_without_values_copies_its_label_alone() {
        const auto viewer = make_viewer();
        auto* tree = viewer->content_tab()->tree();
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("XML- oder ZUGFeRD-PDF öffnen"));
        tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Datei auswählen oder hineinziehen\t") +
                                                        QString::fromUtf8(DROP_WELCOME_TEXT) + QStringLiteral("\t"));
    }

    void ctrl_c_without_selection_changes_nothing() {
        const auto viewer = viewer_with(cii("<ram:ID>1</ram:ID>"));
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        const QString status = viewer->status_text();
        QTest::keyClick(viewer->paths_tab()->tree(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(viewer->content_tab()->tree(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("vorher"));
        QCOMPARE(viewer->status_text(), status);
    }

    void tree_columns_and_headings() {
        const auto viewer = make_viewer();
        const auto headings = [](const QAbstractItemModel* model) {
            QStringList texts;
            for (int c = 0; c < model->columnCount(); ++c) texts << model->headerData(c, Qt::Horizontal).toString();
            return texts;
        };
        QCOMPARE(headings(viewer->content_tab()->model()), (QStringList{"Angabe", "Wert", "Zusatzangaben"}));
        QCOMPARE(headings(viewer->paths_tab()->model()),
                 (QStringList{"XML-Element", "Vollständiger XML-Pfad", "Originalwert", "Attribute"}));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<TreeTest>(argc, argv);
}

#include "tree_test.moc"
