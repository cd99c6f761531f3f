// The tab "Rechnungsansicht", "Drucken …" and "Als PDF speichern …" through the real window,
// offscreen; printed and saved PDFs are read back with Poppler.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <poppler-document.h>
#include <poppler-page.h>

#include "app/tabs/content/content_tab.hpp"
#include "app/print/readable_text_document.hpp"
#include "app/tabs/readable/readable_tab.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/output_runner.hpp"
#include "app/window/invoice_viewer.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/xml_parse.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;

namespace {

const std::filesystem::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

// The text of each page, as a reader of the PDF gets it.
std::vector<std::string> pdf_pages(const std::filesystem::path& path) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
    std::vector<std::string> pages;
    if (!document) return pages;
    for (int i = 0; i < document->pages(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        const auto bytes = page->text().to_utf8();
        pages.emplace_back(bytes.begin(), bytes.end());
    }
    return pages;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A CII invoice with `lines` lines, long enough to need several pages.
std::string long_cii(int lines) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"
  xmlns:udt="urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100">
  <rsm:ExchangedDocument><ram:ID>LANG-1</ram:ID><ram:TypeCode>380</ram:TypeCode>
    <ram:IssueDateTime><udt:DateTimeString format="102">20240402</udt:DateTimeString></ram:IssueDateTime>
  </rsm:ExchangedDocument>
  <rsm:SupplyChainTradeTransaction>)";
    for (int i = 1; i <= lines; ++i) {
        const std::string id = std::to_string(i);
        xml += "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>" + id +
               "</ram:LineID></ram:AssociatedDocumentLineDocument><ram:SpecifiedTradeProduct><ram:Name>Artikel " + id +
               "</ram:Name><ram:Description>Beschreibung der Position " + id +
               "</ram:Description></ram:SpecifiedTradeProduct><ram:SpecifiedLineTradeDelivery>"
               "<ram:BilledQuantity unitCode=\"C62\">2</ram:BilledQuantity></ram:SpecifiedLineTradeDelivery>"
               "<ram:SpecifiedLineTradeSettlement><ram:SpecifiedTradeSettlementLineMonetarySummation>"
               "<ram:LineTotalAmount>" +
               id +
               ".50</ram:LineTotalAmount>"
               "</ram:SpecifiedTradeSettlementLineMonetarySummation></ram:SpecifiedLineTradeSettlement>"
               "</ram:IncludedSupplyChainTradeLineItem>";
    }
    xml += R"(<ram:ApplicableHeaderTradeAgreement>
      <ram:SellerTradeParty><ram:Name>Langer Lieferant AG</ram:Name></ram:SellerTradeParty>
      <ram:BuyerTradeParty><ram:Name>Kunde KG</ram:Name></ram:BuyerTradeParty>
    </ram:ApplicableHeaderTradeAgreement>
    <ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>
    </ram:ApplicableHeaderTradeSettlement>
  </rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
    return xml;
}

// Print and PDF run on a worker; the test waits for them to end.
void finish_output(InvoiceViewer& viewer) {
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.output_in_progress(), 60000);
}

// The position of `text` in the document, or -1.
int position_of(QTextDocument* document, const QString& text) {
    const QTextCursor found = document->find(text);
    return found.isNull() ? -1 : found.selectionStart();
}

}  // namespace

class ReadableTabTest : public QObject {
    Q_OBJECT

private slots:
    void tab_comes_after_the_checks_and_the_opening_tab_stays() {
        auto scripted = make_scripted_viewer();
        QTabWidget* const notebook = scripted.viewer->notebook();
        QStringList titles;
        for (int i = 0; i < notebook->count(); ++i) titles << notebook->tabText(i);
        QCOMPARE(titles, (QStringList{QStringLiteral("Rechnungsinhalt (vollständig)"), QStringLiteral("Positionen"),
                                      QStringLiteral("Prüfung"), QStringLiteral("Rechnungsansicht"),
                                      QStringLiteral("PDF-Ansicht"), QStringLiteral("Alle XML-Pfade"),
                                      QStringLiteral("Original-XML"), QStringLiteral("PDF-Anlagen")}));
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        QCOMPARE(notebook->currentWidget(), static_cast<QWidget*>(scripted.viewer->content_tab()));
    }

    void builds_when_first_shown_and_shows_the_invoice() {
        auto scripted = make_scripted_viewer();
        scripted.viewer->show();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        QTextBrowser* const browser = scripted.viewer->readable_tab()->browser();
        QVERIFY(browser->toPlainText().isEmpty());  // not laid out while another tab is shown
        show_readable(*scripted.viewer);
        const QString text = browser->toPlainText();
        for (const char* part :
             {"Rechnung Nr. RE-2025-04711", "Lindenhof Büromöbel GmbH", "Gemeindeverwaltung Kleinhausen an der Wümme",
              "3.334,10 EUR", "1.298,00 EUR", "1.158,00 EUR", "69,80 EUR", "Übersicht", "Positionen"}) {
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        }
        QVERIFY(browser->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(browser->isReadOnly());

        // The business term of a value is its tooltip.
        const int at = position_of(browser->document(), QStringLiteral("RE-2025-04711"));
        QVERIFY(at >= 0);
        QTextCursor cursor(browser->document());
        cursor.setPosition(at + 1);
        QCOMPARE(cursor.charFormat().toolTip(), QStringLiteral("BT-1"));
        const int total = position_of(browser->document(), QStringLiteral("3.334,10 EUR"));
        cursor.setPosition(total + 1);
        QVERIFY(cursor.charFormat().toolTip().startsWith(QStringLiteral("BT-11")));  // BT-112 or BT-115

        // The next document replaces the first: while the tab is not shown it is cleared, then
        // shown anew when it is.
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-ubl.xml");
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("RE-2025-04711")));
        show_readable(*scripted.viewer);
        QVERIFY(browser->toPlainText().contains(QStringLiteral("RE-2025-04712")));
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("RE-2025-04711")));
    }

    void copy_link_puts_the_compact_iban_on_the_clipboard() {
        auto scripted = make_scripted_viewer();
        scripted.viewer->show();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        show_readable(*scripted.viewer);
        QTextDocument* const document = scripted.viewer->readable_tab()->browser()->document();
        QString link;
        for (QTextBlock block = document->begin(); block.isValid() && link.isEmpty(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor() && format.anchorHref().startsWith(QLatin1String(COPY_LINK_SCHEME))) {
                    link = format.anchorHref();
                    QCOMPARE(it.fragment().text(), QStringLiteral("Kopieren"));
                }
            }
        }
        QVERIFY(!link.isEmpty());
        emit scripted.viewer->readable_tab()->browser()->anchorClicked(QUrl(link));
        const QString iban = QApplication::clipboard()->text();
        QVERIFY(iban.startsWith(QStringLiteral("DE")));
        QVERIFY(!iban.contains(QLatin1Char(' ')));
        QCOMPARE(scripted.viewer->status_text(), QStringLiteral("Kopiert: ") + iban);
    }

    void print_and_pdf_are_offered_only_with_an_invoice_xml() {
        QTemporaryDir folder;
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        const auto offered = [&] {
            return viewer.print_action()->isEnabled() && viewer.save_pdf_action()->isEnabled() &&
                   viewer.header_bar()->print_button()->isEnabled() &&
                   viewer.header_bar()->save_pdf_button()->isEnabled();
        };
        const auto withheld = [&] {
            return !viewer.print_action()->isEnabled() && !viewer.save_pdf_action()->isEnabled() &&
                   !viewer.header_bar()->print_button()->isEnabled() &&
                   !viewer.header_bar()->save_pdf_button()->isEnabled();
        };
        QVERIFY(withheld());
        viewer.print_invoice();
        viewer.save_pdf();
        QVERIFY(scripted.dialogs->calls.empty());  // nothing to print: no dialog at all

        load_and_wait(viewer, EXAMPLES / "rechnung-cii.xml");
        QVERIFY(offered());
        const auto pdf = std::filesystem::path(folder.path().toStdString()) / "ohne-xml.pdf";
        write_pdf(pdf);
        load_and_wait(viewer, pdf);
        QVERIFY(withheld());
        QVERIFY(viewer.readable_tab()->browser()->toPlainText().contains(QStringLiteral("keine Rechnungs-XML")));
    }

    void save_pdf_writes_the_pages_with_header_and_footer() {
        QTemporaryDir folder;
        const auto target = std::filesystem::path(folder.path().toStdString()) / "ansicht.pdf";
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        scripted.dialogs->save_answers.push_back(target);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        const auto saves = scripted.dialogs->of_kind(QStringLiteral("save"));
        QCOMPARE(saves.size(), std::size_t{1});
        QCOMPARE(saves[0].proposed_name, QStringLiteral("rechnung-cii-Rechnungsansicht.pdf"));
        QCOMPARE(saves[0].default_suffix, QStringLiteral("pdf"));
        QVERIFY(scripted.dialogs->of_kind(QStringLiteral("error")).empty());

        const auto pages = pdf_pages(target);
        QVERIFY(!pages.empty());
        const std::string count = std::to_string(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            QVERIFY(has(pages[i], "Seite " + std::to_string(i + 1) + " von " + count));
            QVERIFY(has(pages[i], "Lindenhof Büromöbel GmbH"));
            QVERIFY(has(pages[i], "Rechnung Nr. RE-2025-04711"));
        }
        QVERIFY(has(pages.front(), "3.334,10 EUR"));
        QCOMPARE(scripted.viewer->status_text(),
                 QStringLiteral("PDF gespeichert: ") + QString::fromStdU16String(target.u16string()));
    }

    void save_pdf_never_writes_over_the_opened_file() {
        QTemporaryDir folder;
        const auto source = std::filesystem::path(folder.path().toStdString()) / "rechnung.xml";
        write_file(source, read_file(EXAMPLES / "rechnung-cii.xml"));
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, source);
        scripted.dialogs->save_answers.push_back(source);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        QCOMPARE(scripted.dialogs->of_kind(QStringLiteral("error")).size(), std::size_t{1});
        QCOMPARE(read_file(source), read_file(EXAMPLES / "rechnung-cii.xml"));
    }

    void save_pdf_into_a_missing_folder_reports_the_failure() {
        QTemporaryDir folder;
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        scripted.dialogs->save_answers.push_back(std::filesystem::path(folder.path().toStdString()) / "fehlt" /
                                                 "a.pdf");
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        const auto errors = scripted.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t{1});
        // In German, not in Qt's English.
        QCOMPARE(errors[0].text,
                 QStringLiteral("Die PDF konnte nicht gespeichert werden:\nDer Zielordner existiert nicht."));
    }

    void save_pdf_leaves_a_fifo_as_it_is() {
        QTemporaryDir folder;
        const auto fifo = std::filesystem::path(folder.path().toStdString()) / "pipe.pdf";
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        const auto link = std::filesystem::path(folder.path().toStdString()) / "link.pdf";
        std::filesystem::create_symlink(fifo, link);
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        scripted.dialogs->save_answers.push_back(fifo);
        scripted.dialogs->save_answers.push_back(link);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        const auto errors = scripted.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t{2});
        for (const auto& error : errors) {
            QCOMPARE(error.text, QStringLiteral("Die PDF konnte nicht gespeichert werden:\nDas Ziel ist keine "
                                                "gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket; "
                                                "es wird nicht ersetzt."));
        }
        QVERIFY(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
        QVERIFY(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    }

    void print_goes_through_the_print_dialog() {
        QTemporaryDir folder;
        const auto target = std::filesystem::path(folder.path().toStdString()) / "gedruckt.pdf";
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, EXAMPLES / "rechnung-cii.xml");
        scripted.viewer->print_invoice();  // cancelled: nothing printed
        finish_output(*scripted.viewer);
        QCOMPARE(scripted.dialogs->of_kind(QStringLiteral("print")).size(), std::size_t{1});
        QCOMPARE(scripted.dialogs->of_kind(QStringLiteral("print"))[0].title,
                 QStringLiteral("Rechnung Nr. RE-2025-04711"));
        QVERIFY(!std::filesystem::exists(target));

        scripted.dialogs->print_answers.push_back(target);
        scripted.viewer->print_invoice();
        finish_output(*scripted.viewer);
        const auto pages = pdf_pages(target);
        QVERIFY(!pages.empty());
        QVERIFY(has(pages.front(), "Seite 1 von " + std::to_string(pages.size())));
        QVERIFY(has(pages.front(), "3.334,10 EUR"));
        QVERIFY(scripted.viewer->status_text().startsWith(QStringLiteral("Rechnung gedruckt")));
    }

    void a_very_long_invoice_shows_its_first_lines_and_says_so() {
        QTemporaryDir folder;
        const auto source = std::filesystem::path(folder.path().toStdString()) / "sehr-lang.xml";
        write_file(source, long_cii(150));
        auto scripted = make_scripted_viewer();
        scripted.viewer->show();
        load_and_wait(*scripted.viewer, source);
        show_readable(*scripted.viewer);
        const QString text = scripted.viewer->readable_tab()->browser()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("Angezeigt sind die ersten 100 von 150 Zeilen.")));
        QVERIFY(text.contains(QStringLiteral("Artikel 100\n")));
        QVERIFY(!text.contains(QStringLiteral("Artikel 101\n")));
        // The table goes on without a gap where its parts meet.
        QTextDocument* const document = scripted.viewer->readable_tab()->browser()->document();
        QList<QRectF> parts;
        for (QTextFrame* frame : document->rootFrame()->childFrames()) {
            auto* const table = qobject_cast<QTextTable*>(frame);
            if (table && table->columns() == 7) parts << document->documentLayout()->frameBoundingRect(table);
        }
        QVERIFY(parts.size() > 1);
        for (int i = 1; i < parts.size(); ++i) QVERIFY(parts[i].top() - parts[i - 1].bottom() < 2);

        // The view's model has the first lines only; the PDF still gets every one.
        const auto target = std::filesystem::path(folder.path().toStdString()) / "sehr-lang.pdf";
        scripted.dialogs->save_answers.push_back(target);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        const auto pages = pdf_pages(target);
        QVERIFY(!pages.empty());
        QVERIFY(has(pages.back(), "Artikel 150"));
    }

    // A build overtaken by the next document never reaches the view.
    void a_build_for_a_replaced_document_is_dropped() {
        auto scripted = make_scripted_viewer();
        scripted.viewer->show();
        ReadableTab* const tab = scripted.viewer->readable_tab();
        const auto cii = std::make_shared<const kolvaro::reader::InvoiceDocument>(
            kolvaro::reader::load_invoice(EXAMPLES / "rechnung-cii.xml"));
        const auto ubl = std::make_shared<const kolvaro::reader::InvoiceDocument>(
            kolvaro::reader::load_invoice(EXAMPLES / "rechnung-ubl.xml"));
        scripted.viewer->notebook()->setCurrentWidget(tab);
        tab->populate_readable(cii);
        QVERIFY(tab->building());
        QVERIFY(tab->browser()->toPlainText().contains(QStringLiteral("wird aufgebaut")));
        tab->populate_readable(ubl);
        int built = 0;
        connect(tab, &ReadableTab::view_built, this, [&built] { ++built; });
        show_readable(*scripted.viewer);
        QTest::qWait(50);  // room for the first worker's late result
        QCOMPARE(built, 1);
        QVERIFY(tab->browser()->toPlainText().contains(QStringLiteral("RE-2025-04712")));
        QVERIFY(!tab->browser()->toPlainText().contains(QStringLiteral("RE-2025-04711")));
    }

    // A long output counts its pages while the window stays responsive, and can be called off.
    void a_long_output_shows_its_pages_and_can_be_cancelled() {
        QTemporaryDir folder;
        const auto source = std::filesystem::path(folder.path().toStdString()) / "riesig.xml";
        write_file(source, long_cii(6000));
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, source);
        const auto target = std::filesystem::path(folder.path().toStdString()) / "r.pdf";
        scripted.dialogs->save_answers.push_back(target);
        scripted.viewer->save_pdf();
        QVERIFY(scripted.viewer->output_in_progress());
        QVERIFY(scripted.dialogs->of_kind(QStringLiteral("yes_no")).empty());
        OutputRunner* const runner = scripted.viewer->output_runner();
        QTRY_VERIFY_WITH_TIMEOUT(
            runner->progress_dialog() && runner->progress_dialog()->labelText().startsWith(QStringLiteral("Seite ")),
            30000);
        QVERIFY(QRegularExpression(QStringLiteral("^Seite [0-9.]+ von [0-9.]+$"))
                    .match(runner->progress_dialog()->labelText())
                    .hasMatch());
        runner->cancel();
        finish_output(*scripted.viewer);
        QCOMPARE(scripted.viewer->status_text(), QStringLiteral("Speichern als PDF abgebrochen"));
        QVERIFY(!std::filesystem::exists(target));
        QVERIFY(scripted.dialogs->of_kind(QStringLiteral("error")).empty());
    }

    void a_long_invoice_breaks_across_pages() {
        QTemporaryDir folder;
        const auto source = std::filesystem::path(folder.path().toStdString()) / "lang.xml";
        write_file(source, long_cii(160));
        const auto target = std::filesystem::path(folder.path().toStdString()) / "lang.pdf";
        auto scripted = make_scripted_viewer();
        load_and_wait(*scripted.viewer, source);
        scripted.dialogs->save_answers.push_back(target);
        scripted.viewer->save_pdf();
        finish_output(*scripted.viewer);
        const auto pages = pdf_pages(target);
        QVERIFY2(pages.size() >= 4, std::to_string(pages.size()).c_str());
        const std::string count = std::to_string(pages.size());
        std::string all;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const std::string& page = pages[i];
            QVERIFY(has(page, "Langer Lieferant AG"));
            QVERIFY(has(page, "Rechnung Nr. LANG-1 vom 02.04.2024"));
            QVERIFY(has(page, "Seite " + std::to_string(i + 1) + " von " + count));
            // The positions table repeats its column titles on every page it runs over.
            if (i > 0 && has(page, "Artikel ")) QVERIFY(has(page, "Bezeichnung"));
            all += page;
        }
        // Every line is printed once, none lost at a page break.
        for (int line = 1; line <= 160; ++line) {
            const std::string amount = std::to_string(line) + ",50 EUR";
            QVERIFY2(has(all, amount), amount.c_str());
        }
    }
};

int main(int argc, char** argv) {
    return run_window_tests<ReadableTabTest>(argc, argv);
}

#include "readable_tab_test.moc"
