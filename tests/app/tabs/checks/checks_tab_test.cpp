// The tab "Prüfung" and the verdict in the header, driven offscreen through the real window with
// the real checks.
#include <algorithm>
#include <filesystem>
#include <set>
#include <stop_token>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "app/tabs/checks/checks_tab.hpp"
#include "app/tabs/checks/findings_filter.hpp"
#include "app/tabs/checks/findings_model.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/positions/positions_tab.hpp"
#include "app/tabs/readable/readable_tab.hpp"
#include "app/tabs/tree/tree_view.hpp"
#include "app/window/header_bar.hpp"
#include "app/window/invoice_viewer.hpp"
#include "checks/report_text.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/invoice_document.hpp"
#include "test_fixtures.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

struct Harness : ScriptedViewer {
    ChecksTab* tab() const { return viewer->checks_tab(); }
    QPushButton* verdict() const { return viewer->header_bar()->verdict_button(); }
    bool wait_for_result() const {
        return QTest::qWaitFor([this] { return !tab()->checking(); }, 10000);
    }
};

Harness make_viewer() {
    return {make_scripted_viewer()};
}

// The example CII is correct but for a warning on its delivery-note reference; a currency that
// is no ISO code makes it an error.
std::string with_currency(std::string xml, const std::string& currency) {
    const std::string from = "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>";
    const auto at = xml.find(from);
    if (at == std::string::npos) qFatal("example without currency");
    return xml.replace(at, from.size(), "<ram:InvoiceCurrencyCode>" + currency + "</ram:InvoiceCurrencyCode>");
}

int row_of(const FindingsModel* model, const QString& rule) {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, FindingsModel::Rule).data().toString() == rule) return row;
    }
    return -1;
}

}  // namespace

class ChecksTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    fs::path file(const std::string& name, const std::string& bytes) {
        return write_file(fs::path(dir_.path().toStdU16String()) / name, bytes);
    }

private slots:
    void tab_comes_after_positions_and_waits_for_a_document() {
        Harness h = make_viewer();
        QTabWidget* notebook = h.viewer->notebook();
        QCOMPARE(notebook->tabText(notebook->indexOf(h.tab())), QStringLiteral("Prüfung"));
        QCOMPARE(notebook->indexOf(h.tab()), notebook->indexOf(h.viewer->positions_tab()) + 1);
        QVERIFY(!h.verdict()->isVisibleTo(h.viewer.get()));
        QCOMPARE(h.tab()->model()->rowCount(), 0);
        QVERIFY(!h.tab()->save_button()->isEnabled());
    }

    void findings_of_an_invoice_errors_first_and_the_verdict_in_the_header() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, file("waehrung.xml", with_currency(read_file(EXAMPLES / "rechnung-cii.xml"), "EURO")));
        QVERIFY(h.verdict()->isVisibleTo(h.viewer.get()));
        QVERIFY(h.wait_for_result());
        const auto& result = *h.tab()->result();
        QVERIFY(result.checked);
        const QString rule_set = QString::fromStdString(result.rule_set);
        QCOMPARE(rule_set, QStringLiteral("XRechnung 3.0"));  // the example names XRechnung 3.0 in BT-24
        const FindingsModel* model = h.tab()->model();
        QVERIFY(row_of(model, QStringLiteral("BR-CL-04")) >= 0);  // the currency
        QVERIFY(row_of(model, QStringLiteral("CII-SR-335")) >= 0);
        // Errors before warnings; the four columns as a clerk reads them.
        bool warnings_begun = false;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString severity = model->index(row, FindingsModel::Severity).data().toString();
            QVERIFY(severity == QStringLiteral("Fehler") || severity == QStringLiteral("Warnung"));
            if (severity == QStringLiteral("Warnung")) warnings_begun = true;
            QVERIFY2(!(warnings_begun && severity == QStringLiteral("Fehler")), "an error after a warning");
            QVERIFY(!model->index(row, FindingsModel::Message).data().toString().isEmpty());
        }
        QCOMPARE(model->headerData(FindingsModel::BusinessTerms, Qt::Horizontal).toString(),
                 QStringLiteral("Geschäftsbegriff"));
        QCOMPARE(h.verdict()->text(), QString::fromStdString(kolvaro::checks::verdict_text(result)));
        QVERIFY(h.verdict()->text().startsWith(rule_set + QStringLiteral(": ")));
        QCOMPARE(h.tab()->tone(), VerdictTone::failed);
        QVERIFY(h.tab()->summary_label()->text().contains(
            QStringLiteral("Regelwerke: ") + QString::fromStdString(kolvaro::checks::rule_sets_text(result))));
        // The tooltip names the rule sets with their releases and whether it is an E-Rechnung.
        QVERIFY(h.verdict()->toolTip().contains(QStringLiteral("Schema CII D16B")));
        QVERIFY(h.verdict()->toolTip().contains(QStringLiteral("E-Rechnung: ja")));

        // The verdict opens the tab.
        QTest::mouseClick(h.verdict(), Qt::LeftButton);
        QCOMPARE(h.viewer->notebook()->currentWidget(), static_cast<QWidget*>(h.tab()));
    }

    // The findings shown by level and text, and sorted by a clicked column title.
    void findings_filter_by_level_and_text_and_sort() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, file("waehrung.xml", with_currency(read_file(EXAMPLES / "rechnung-cii.xml"), "EURO")));
        QVERIFY(h.wait_for_result());
        const auto& findings = h.tab()->model()->findings();
        QVERIFY(!findings.empty());
        QAbstractItemModel* const shown = h.tab()->findings_view()->model();
        QCOMPARE(shown->rowCount(), static_cast<int>(findings.size()));
        const auto levels_shown = [&] {
            std::set<kolvaro::checks::Level> levels;
            for (int row = 0; row < shown->rowCount(); ++row) {
                const QModelIndex source = h.tab()->filter()->mapToSource(shown->index(row, 0));
                levels.insert(findings[static_cast<std::size_t>(source.row())].level);
            }
            return levels;
        };

        const auto errors = std::count_if(findings.begin(), findings.end(),
                                          [](const auto& f) { return f.level == kolvaro::checks::Level::error; });
        QCOMPARE(h.tab()->findChild<QCheckBox*>(QStringLiteral("show_errors"))->text(),
                 QStringLiteral("F&ehler (%1)").arg(errors));
        h.tab()->findChild<QCheckBox*>(QStringLiteral("show_errors"))->setChecked(false);
        QVERIFY(!levels_shown().count(kolvaro::checks::Level::error));
        QCOMPARE(shown->rowCount(), static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const auto& f) {
                     return f.level != kolvaro::checks::Level::error;
                 })));
        h.tab()->findChild<QCheckBox*>(QStringLiteral("show_errors"))->setChecked(true);
        QCOMPARE(shown->rowCount(), static_cast<int>(findings.size()));

        QTest::keyClicks(h.tab()->filter_field(), QStringLiteral("br-cl-04"));
        QVERIFY(shown->rowCount() >= 1);
        for (int row = 0; row < shown->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < shown->columnCount(); ++column)
                cells << shown->index(row, column).data().toString();
            QVERIFY(cells.join(QLatin1Char('\t')).contains(QStringLiteral("BR-CL-04"), Qt::CaseInsensitive));
        }
        h.tab()->filter_field()->clear();
        QCOMPARE(shown->rowCount(), static_cast<int>(findings.size()));

        h.tab()->findings_view()->sortByColumn(FindingsModel::Rule, Qt::DescendingOrder);
        for (int row = 1; row < shown->rowCount(); ++row) {
            QVERIFY(QString::localeAwareCompare(shown->index(row - 1, FindingsModel::Rule).data().toString(),
                                                shown->index(row, FindingsModel::Rule).data().toString()) >= 0);
        }
    }

    void a_finding_reveals_its_element_and_copies_its_row() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, file("waehrung.xml", with_currency(read_file(EXAMPLES / "rechnung-cii.xml"), "EURO")));
        QVERIFY(h.wait_for_result());
        QTreeView* view = h.tab()->findings_view();
        const int row = row_of(h.tab()->model(), QStringLiteral("BR-CL-04"));
        QVERIFY(row >= 0);
        const auto& finding = h.tab()->model()->findings()[static_cast<std::size_t>(row)];
        QVERIFY(finding.element);
        h.viewer->notebook()->setCurrentWidget(h.tab());
        view->setCurrentIndex(h.tab()->filter()->mapFromSource(h.tab()->model()->index(row, 0)));

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("Fehler\tBR-CL-04\t")), qPrintable(copied));

        QTest::keyClick(view, Qt::Key_Return);
        ContentTab* content = h.viewer->content_tab();
        QCOMPARE(h.viewer->notebook()->currentWidget(), static_cast<QWidget*>(content));
        const QModelIndex current = content->tree()->currentIndex();
        QVERIFY(current.isValid());
        QCOMPARE(current.internalId(), quintptr(finding.element.index()));
        for (QModelIndex at = current.parent(); at.isValid(); at = at.parent()) {
            QVERIFY(content->tree()->isExpanded(at));
        }
    }

    void report_is_saved_as_text() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        QVERIFY(h.wait_for_result());
        const fs::path target = fs::path(dir_.path().toStdU16String()) / "bericht.txt";
        h.dialogs->save_answers.push_back(target);
        QTest::mouseClick(h.tab()->save_button(), Qt::LeftButton);
        QCOMPARE(h.dialogs->calls.back().proposed_name, QStringLiteral("Prüfbericht rechnung-cii.txt"));
        QCOMPARE(read_file(target), kolvaro::checks::report_text(*h.tab()->result(), "rechnung-cii.xml"));
        QCOMPARE(h.viewer->status_text(),
                 QStringLiteral("Prüfbericht gespeichert: ") + QString::fromStdU16String(target.u16string()));
    }

    void a_result_never_lands_on_a_newer_document() {
        Harness h = make_viewer();
        // The first check is still on its way when the second document is shown.
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-ubl.xml");
        QVERIFY(h.wait_for_result());
        QTest::qWait(50);  // room for a stale result to arrive late
        const kolvaro::reader::XmlTree* shown = h.viewer->document()->tree.get();
        for (const auto& finding : h.tab()->model()->findings()) {
            QVERIFY(!finding.element || finding.element.tree() == shown);
        }
        QCOMPARE(row_of(h.tab()->model(), QStringLiteral("CII-SR-335")), -1);
    }

    // Data after the end marker: the invoice is still found, and both the status line and the
    // tab say that the file is damaged.
    void a_damaged_pdf_is_named_so() {
        Harness h = make_viewer();
        std::string bytes = read_file(EXAMPLES / "rechnung-zugferd.pdf");
        bytes += "\n" + std::string(3'000, 'x');
        load_and_wait(*h.viewer, file("beschaedigt.pdf", bytes));
        QVERIFY(h.viewer->document()->has_xml());
        QVERIFY(h.wait_for_result());
        const QString note = QString::fromUtf8(kolvaro::reader::PDF_DAMAGED_NOTE);
        QVERIFY(note.startsWith(QStringLiteral("Die PDF-Datei ist beschädigt; ")));
        QVERIFY2(h.viewer->status_text().endsWith(QStringLiteral(" · ") + note), qPrintable(h.viewer->status_text()));
        QVERIFY2(h.tab()->summary_label()->text().startsWith(note + QStringLiteral("\n")),
                 qPrintable(h.tab()->summary_label()->text()));
    }

    // A check whose document is no longer shown is stopped, not left to run to its end: the
    // checks end at the next finding once the stop is requested (checks' own tests).
    void a_check_is_stopped_when_its_document_goes() {
        Harness h = make_viewer();
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-cii.xml");
        const std::stop_token first = h.tab()->check_stop();
        QVERIFY(!first.stop_requested());
        load_and_wait(*h.viewer, EXAMPLES / "rechnung-ubl.xml");
        QVERIFY(first.stop_requested());
        const std::stop_token second = h.tab()->check_stop();
        QVERIFY(!second.stop_requested());
        h.viewer->show_welcome();  // the document closed
        QVERIFY(second.stop_requested());
        QVERIFY(h.wait_for_result());
        QCOMPARE(h.tab()->model()->rowCount(), 0);
    }

    void a_pdf_without_invoice_xml_is_not_checked() {
        Harness h = make_viewer();
        const fs::path pdf = fs::path(dir_.path().toStdU16String()) / "nur.pdf";
        write_pdf(pdf);
        load_and_wait(*h.viewer, pdf);
        QVERIFY(!h.tab()->checking());
        QCOMPARE(h.tab()->tone(), VerdictTone::not_checked);
        QVERIFY2(h.verdict()->text().startsWith(QStringLiteral("Nicht geprüft")), qPrintable(h.verdict()->text()));
        QCOMPARE(h.tab()->model()->rowCount(), 0);
    }

    // A PDF whose XML pays another account than its pages name: the difference heads the list,
    // the header counts it beside the rules' verdict, and the payment box offers no code.
    void pages_and_xml_that_differ_are_reported_beside_the_rules() {
        Harness h = make_viewer();
        const fs::path original = EXAMPLES / "rechnung-zugferd.pdf";
        load_and_wait(*h.viewer, original);
        QVERIFY(h.wait_for_result());
        QVERIFY(h.tab()->pdf_findings().empty());
        QVERIFY2(
            h.tab()->summary_label()->text().contains(QStringLiteral("Rechnungsseiten und XML: 8 Angaben bestätigt")),
            qPrintable(h.tab()->summary_label()->text()));
        const bool conformant = h.tab()->result()->conformant;
        const QString verdict = h.verdict()->text();

        std::string xml;
        for (const auto& attachment : kolvaro::reader::load_invoice(original).attachments)
            if (attachment.name == "factur-x.xml") xml = *attachment.bytes();
        QVERIFY(!xml.empty());
        const std::string iban = "DE51123456780000471100";
        for (auto at = xml.find(iban); at != std::string::npos; at = xml.find(iban, at))
            xml.replace(at, iban.size(), "DE12500105170648489890");
        const fs::path changed =
            file("geaendert.pdf", kolvaro::test::with_embedded_file(original, "factur-x.xml", xml));
        load_and_wait(*h.viewer, changed);
        QVERIFY(h.wait_for_result());
        QCOMPARE(h.tab()->pdf_findings().size(), std::size_t{1});
        QCOMPARE(h.tab()->model()->index(0, FindingsModel::Rule).data().toString(), QStringLiteral("PDF-XML-IBAN"));
        QCOMPARE(h.tab()->model()->index(0, FindingsModel::Severity).data().toString(), QStringLiteral("Fehler"));
        QCOMPARE(h.tab()->result()->conformant, conformant);
        QCOMPARE(h.verdict()->text(), verdict + QStringLiteral(" · 1 Abweichung PDF/XML"));
        QCOMPARE(h.tab()->tone(), VerdictTone::failed);
        QVERIFY(h.tab()->summary_label()->text().contains(QStringLiteral("7 Angaben bestätigt, 1 abweichend")));
        // Clean rules beside a difference of the pages speak of the XML, not of the whole invoice.
        const QString summary = h.tab()->summary_label()->text();
        if (h.tab()->result()->findings.empty()) {
            QVERIFY2(summary.contains(QStringLiteral("Die XML erfüllt alle geprüften Regeln.")), qPrintable(summary));
            QVERIFY(!summary.contains(QStringLiteral("Die Rechnung erfüllt")));
        }
        QVERIFY(summary.contains(QStringLiteral("Doppelklick oder Eingabetaste")));
        QVERIFY(h.verdict()->toolTip().contains(QStringLiteral("Rechnungsseiten und XML: 1 Abweichung PDF/XML")));

        const auto readable = h.viewer->readable_tab()->printable_invoice();
        QVERIFY(readable);
        const QString text = QString::fromStdString(kolvaro::readable::plain_text(*readable));
        QVERIFY2(text.contains(QStringLiteral("Abgleich mit der PDF: Die Rechnungsseite nennt die IBAN DE51 1234 "
                                              "5678 0000 4711 00, die XML DE12 5001 0517 0648 4898 90.")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("GiroCode: Kein GiroCode")));
        QVERIFY(!text.contains(QStringLiteral("mit der Banking-App scannen")));

        // The saved report names it after the rules' own findings.
        const fs::path target = fs::path(dir_.path().toStdU16String()) / "bericht-pdf.txt";
        h.dialogs->save_answers.push_back(target);
        QTest::mouseClick(h.tab()->save_button(), Qt::LeftButton);
        const std::string report = read_file(target);
        QVERIFY(report.starts_with(kolvaro::checks::report_text(*h.tab()->result(), "geaendert.pdf")));
        QVERIFY(report.find("Fehler PDF-XML-IBAN: Die Rechnungsseite nennt die IBAN") != std::string::npos);
    }
};

int main(int argc, char** argv) {
    return run_window_tests<ChecksTabTest>(argc, argv);
}

#include "checks_tab_test.moc"
