// The attachments inside the invoice XML in the tab "PDF-Anlagen", driven offscreen through the
// real window: listed after the PDF's files, saved decoded, previewed, pictures shown, links only
// listed.
#include <string>

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <openssl/evp.h>

#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/tabs/attachments/attachments_model.hpp"
#include "app/tabs/attachments/attachments_tab.hpp"
#include "app/tabs/pdf/pdf_canvas.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/window/invoice_viewer.hpp"
#include "test_fixtures.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

const QString PDF_TAB = QStringLiteral("PDF-Ansicht");
const QString ATTACHMENTS_TAB = QStringLiteral("PDF-Anlagen");
const QString BROKEN = QStringLiteral("Der Inhalt der Anlage ist kein gültiges Base64 und kann nicht gelesen werden.");

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    std::string wrapped;
    for (std::size_t i = 0; i < out.size(); i += 64) {
        wrapped.push_back('\n');
        wrapped.append(out, i, 64);
    }
    return wrapped + "\n";
}

std::string png_bytes() {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(0x1F, 0x4E, 0x78));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string attached_pdf() {
    return kolvaro::test::blank_pdf();
}

std::string invoice_xml() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">
<rsm:ExchangedDocument><ram:ID>R-42</ram:ID></rsm:ExchangedDocument>
<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>LS-1</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>
<ram:AttachmentBinaryObject mimeCode="application/pdf" filename="Lieferschein.pdf">)" +
           base64(attached_pdf()) + R"(</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>Foto</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>
<ram:AttachmentBinaryObject mimeCode="image/png">)" +
           base64(png_bytes()) + R"(</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>Stunden</ram:IssuerAssignedID><ram:TypeCode>916</ram:TypeCode>
<ram:AttachmentBinaryObject mimeCode="text/csv" filename="stunden.csv">nicht %% base64</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>Plan</ram:IssuerAssignedID><ram:URIID>https://example.com/plan.pdf</ram:URIID>
<ram:TypeCode>916</ram:TypeCode><ram:Name>Bauplan</ram:Name></ram:AdditionalReferencedDocument>
</ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction>
</rsm:CrossIndustryInvoice>)";
}

QString cell(const AttachmentsTab* tab, int row, int column) {
    return tab->model()->index(row, column).data().toString();
}

void select_rows(const AttachmentsTab* tab, std::initializer_list<int> rows) {
    QItemSelectionModel* selection = tab->attachments_tree()->selectionModel();
    selection->clearSelection();
    for (const int row : rows) {
        selection->select(tab->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

struct Harness : ScriptedViewer {
    PdfTab* pdf() const { return viewer->pdf_tab(); }
    AttachmentsTab* attachments() const { return viewer->attachments_tab(); }
    QString current_tab() const { return viewer->notebook()->tabText(viewer->notebook()->currentIndex()); }
    void show_tab(const QString& title) const {
        for (int i = 0; i < viewer->notebook()->count(); ++i) {
            if (viewer->notebook()->tabText(i) == title) viewer->notebook()->setCurrentIndex(i);
        }
    }
};

Harness shown_viewer() {
    Harness h{make_scripted_viewer()};
    h.viewer->resize(1280, 820);
    h.viewer->show();
    if (!QTest::qWaitForWindowExposed(h.viewer.get())) qFatal("window not exposed");
    return h;
}

}  // namespace

class XmlAttachmentsTabTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    fs::path file(const QString& name, const std::string& bytes) {
        return write_file(fs::path(dir_.filePath(name).toStdU16String()), bytes);
    }
    // A hybrid PDF whose XML carries the files; the PDF's own files come first in the list.
    fs::path hybrid() {
        return file(QStringLiteral("rechnung.pdf"), kolvaro::test::blank_pdf({{"factur-x.xml", invoice_xml()}}));
    }

private slots:
    void rows_follow_the_pdfs_files() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, hybrid());
        const AttachmentsTab* tab = h.attachments();
        QCOMPARE(tab->model()->rowCount(), 5);
        const std::vector<QStringList> expected = {
            {"factur-x.xml", QString::fromStdString(format_size(invoice_xml().size())), "Rechnungs-XML"},
            {"Lieferschein.pdf", QString::fromStdString(format_size(attached_pdf().size())), "in der XML"},
            {"Foto.png", QString::fromStdString(format_size(png_bytes().size())), "in der XML"},
            {"stunden.csv", "–", "in der XML"},
            {"https://example.com/plan.pdf", "", "Verweis (extern)"},
        };
        for (int row = 0; row < 5; ++row) {
            const QStringList actual = {cell(tab, row, 0), cell(tab, row, 1), cell(tab, row, 2)};
            QCOMPARE(actual, expected[static_cast<std::size_t>(row)]);
        }
        QCOMPARE(tab->model()->index(3, 0).data(Qt::ToolTipRole).toString(), BROKEN);
        QCOMPARE(tab->findChild<QLabel*>(QStringLiteral("attachments_heading"))->text(),
                 QStringLiteral("Alle in der PDF eingebetteten Dateien, dann die Anlagen der Rechnungs-XML"));
        QVERIFY(h.viewer->status_text().endsWith(QStringLiteral(" · 1 PDF-Anlage · 3 Anlagen in der XML")));
        QVERIFY(tab->model()->index(4, 0).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Bauplan · ")));
    }

    void buttons_picture_and_message_follow_the_row() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, hybrid());
        h.show_tab(ATTACHMENTS_TAB);
        const AttachmentsTab* tab = h.attachments();

        select_rows(tab, {1});  // the PDF inside the XML
        QVERIFY(tab->save_button()->isEnabled());
        QVERIFY(tab->preview_button()->isEnabled());
        QVERIFY(tab->image_area()->isHidden());
        QVERIFY(tab->copy_link_button()->isHidden());

        select_rows(tab, {2});  // the picture
        QVERIFY(tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
        QVERIFY(tab->image_area()->isVisible());
        QCOMPARE(tab->shown_image().size(), QSize(48, 32));
        QCOMPARE(tab->shown_image().pixel(10, 10) & 0xFFFFFF, 0x1F4E78u);

        select_rows(tab, {3});  // what does not decode: never written, and the status says why
        QVERIFY(!tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
        QVERIFY(tab->image_area()->isHidden());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("stunden.csv: ") + BROKEN);

        select_rows(tab, {4});  // the link
        QVERIFY(!tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
        QVERIFY(tab->copy_link_button()->isVisible());
        QTest::mouseClick(tab->copy_link_button(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/plan.pdf"));
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Verweis kopiert: https://example.com/plan.pdf"));

        select_rows(tab, {0});  // the PDF's own file keeps its behaviour
        QVERIFY(tab->save_button()->isEnabled());
        QVERIFY(!tab->preview_button()->isEnabled());
        QVERIFY(tab->copy_link_button()->isHidden());
    }

    void saving_writes_the_decoded_bytes() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, hybrid());
        select_rows(h.attachments(), {2});
        const fs::path target = fs::path(dir_.filePath(QStringLiteral("foto-gespeichert.png")).toStdU16String());
        write_file(target, std::string(100'000, 'x'));  // longer than the picture: replaced, not overlaid
        h.dialogs->save_answers.push_back(target);
        QTest::mouseClick(h.attachments()->save_button(), Qt::LeftButton);
        const auto saves = h.dialogs->of_kind(QStringLiteral("save"));
        QCOMPARE(saves.size(), std::size_t(1));
        QCOMPARE(saves[0].title, QStringLiteral("Anlage speichern"));
        QCOMPARE(saves[0].proposed_name, QStringLiteral("Foto.png"));
        QVERIFY(read_file(target) == png_bytes());
        QCOMPARE(h.viewer->status_text(),
                 QStringLiteral("Anlage gespeichert: ") + QString::fromStdU16String(target.u16string()));
        // Nothing but the target is left in the folder: no temporary file stays behind.
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("foto-gespeichert*")}, QDir::Files),
                 QStringList({QStringLiteral("foto-gespeichert.png")}));
    }

    void content_that_does_not_decode_is_never_written() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, hybrid());
        select_rows(h.attachments(), {3});
        h.dialogs->save_answers.push_back(fs::path(dir_.filePath(QStringLiteral("stunden.csv")).toStdU16String()));
        h.attachments()->save_selected_attachment();  // as if the button were pressed anyway
        QVERIFY(h.dialogs->of_kind(QStringLiteral("save")).empty());
        const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(errors[0].text, QStringLiteral("Die Anlage konnte nicht gespeichert werden:\n") + BROKEN);
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("stunden.csv"))));
    }

    void a_pdf_inside_the_xml_previews_in_the_pdf_tab() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, hybrid());
        QCOMPARE(h.pdf()->source_combo()->count(), 2);
        QCOMPARE(h.pdf()->source_combo()->itemText(1), QStringLiteral("XML-Anlage: Lieferschein.pdf"));
        h.show_tab(ATTACHMENTS_TAB);
        select_rows(h.attachments(), {1});
        QTest::mouseClick(h.attachments()->preview_button(), Qt::LeftButton);
        QCOMPARE(h.current_tab(), PDF_TAB);
        QCOMPARE(h.pdf()->source_combo()->currentIndex(), 1);
        QTRY_VERIFY(h.pdf()->has_renderer() && !h.pdf()->rendering());
        QCOMPARE(h.pdf()->page_label()->text(), QStringLiteral("Seite 1 von 1"));
        QVERIFY(!h.pdf()->canvas()->image().isNull());
    }

    void a_standalone_xml_previews_its_pdf_attachment() {
        const Harness h = shown_viewer();
        load_and_wait(*h.viewer, file(QStringLiteral("rechnung.xml"), invoice_xml()));
        const AttachmentsTab* tab = h.attachments();
        QCOMPARE(tab->model()->rowCount(), 4);
        QCOMPARE(cell(tab, 0, 0), QStringLiteral("Lieferschein.pdf"));
        QCOMPARE(tab->findChild<QLabel*>(QStringLiteral("attachments_heading"))->text(),
                 QStringLiteral("Alle Anlagen der Rechnungs-XML"));
        QCOMPARE(h.pdf()->source_combo()->count(), 1);
        QCOMPARE(h.pdf()->source_combo()->itemText(0), QStringLiteral("XML-Anlage: Lieferschein.pdf"));
        h.show_tab(ATTACHMENTS_TAB);
        QTreeView* tree = tab->attachments_tree();
        const QRect rect = tree->visualRect(tree->model()->index(0, 0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(h.current_tab(), PDF_TAB);
        QTRY_VERIFY(h.pdf()->has_renderer() && !h.pdf()->rendering());
    }
};

int main(int argc, char** argv) {
    return run_window_tests<XmlAttachmentsTabTest>(argc, argv);
}

#include "xml_attachments_tab_test.moc"
