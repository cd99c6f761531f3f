// The naming rules that do not need a window.
#include <QTest>

#include "app/window/document_texts.hpp"

using namespace kolvaro::app;

// Table-driven checks of two free functions, one that derives a file name to propose for the XML
// and one that decides whether a document opens on the PDF tab. Qt Test runs each slot once per
// row of the matching slot with the _data suffix, so the two names must stay in step, and QFETCH
// must use the column names and types declared there.
class DocumentTextsTest : public QObject {
    Q_OBJECT

private slots:
    void proposed_xml_file_name_data() {
        QTest::addColumn<QString>("xml_name");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "factur-x.xml"
                               << "factur-x.xml";
        QTest::newRow("backslash folders") << "a\\b\\factur-x.xml"
                                           << "factur-x.xml";
        QTest::newRow("slash folders") << "ordner/xrechnung.xml"
                                       << "xrechnung.xml";
        QTest::newRow("mixed separators") << "a/b\\c.xml"
                                          << "c.xml";
        // An empty name, like the path below that ends in a separator, leaves no file name, so the
        // fixed fallback is expected.
        QTest::newRow("no XML") << ""
                                << "rechnungsdaten.xml";
        QTest::newRow("folder only") << "anlagen\\"
                                     << "rechnungsdaten.xml";
        QTest::newRow("umlaut kept") << "Rechnung-Müller.xml"
                                     << "Rechnung-Müller.xml";
    }
    void proposed_xml_file_name() {
        QFETCH(QString, xml_name);
        QFETCH(QString, proposed);
        // The full qualification is needed because this slot has the same name and would hide the
        // free function inside the class.
        QCOMPARE(QString::fromStdString(kolvaro::app::proposed_xml_file_name(xml_name.toStdString())), proposed);
    }

    void opens_on_pdf_tab_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("pdf_tab");
        QTest::newRow("pdf") << "rechnung.pdf" << true;
        QTest::newRow("capitals") << "RECHNUNG.PDF" << true;
        QTest::newRow("mixed case") << "rechnung.Pdf" << true;
        QTest::newRow("xml") << "rechnung.xml" << false;
        // Only the last extension counts, and the next row shows that a bare "pdf" without a dot
        // is not one.
        QTest::newRow("pdf before xml") << "rechnung.pdf.xml" << false;
        QTest::newRow("no extension") << "pdf" << false;
    }
    void opens_on_pdf_tab() {
        QFETCH(QString, file_name);
        QFETCH(bool, pdf_tab);
        QCOMPARE(kolvaro::app::opens_on_pdf_tab(std::filesystem::path(file_name.toStdU16String())), pdf_tab);
    }
};

QTEST_APPLESS_MAIN(DocumentTextsTest)
#include "document_texts_test.moc"
