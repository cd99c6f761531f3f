// The page "Posteingang" in the real window, offscreen: a folder with a mail, a ZIP in it and
// plain invoices opens there, rows come in, the filters, the sum and the CSV work on what is
// shown, and an invoice opened from the table leads back to the table as it was.
#include <memory>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/drop/stale_drop_folders.hpp"
#include "app/inbox/inbox_filter.hpp"
#include "app/inbox/inbox_model.hpp"
#include "app/inbox/inbox_page.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/recent_files.hpp"
#include "inbox/workspace.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

const fs::path EXAMPLES = KOLVARO_EXAMPLES_DIR;

std::string base64(const std::string& bytes) {
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

void wait_for_inbox(const InvoiceViewer& viewer) {
    QTRY_VERIFY_WITH_TIMEOUT(!viewer.inbox_page()->running(), 60'000);
}

QStringList column(const InboxPage& page, int column) {
    QStringList texts;
    for (int r = 0; r < page.filter()->rowCount(); ++r) texts << page.filter()->index(r, column).data().toString();
    return texts;
}

}  // namespace

class InboxPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;
    fs::path dir() const { return fs::path(fixtures_->path().toStdU16String()); }

    // a.xml (CII), b.xml (UBL), and mail-1.eml carrying a copy of a.xml under another name.
    fs::path folder() {
        const fs::path inbox = dir() / "eingang";
        fs::create_directory(inbox);
        const std::string cii = read_file(EXAMPLES / "rechnung-cii.xml");
        write_file(inbox / "a.xml", cii);
        write_file(inbox / "b.xml", read_file(EXAMPLES / "rechnung-ubl.xml"));
        write_file(
            inbox / "mail-1.eml",
            "From: a@b.example\r\nSubject: Rechnung\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nAnbei\r\n"
            "--b\r\nContent-Type: application/xml\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"kopie.xml\"\r\n\r\n" +
                base64(cii) +
                "\r\n--b\r\nContent-Type: image/png\r\nContent-Disposition: attachment; "
                "filename=\"logo.png\"\r\n\r\npng\r\n--b--\r\n");
        return inbox;
    }

private slots:
    void init() { fixtures_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { fixtures_.reset(); }

    void folder_opens_in_the_inbox_with_rows_and_duplicates() {
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        viewer.load_path(folder());
        QVERIFY(viewer.inbox_shown());
        wait_for_inbox(viewer);
        const InboxPage& page = *viewer.inbox_page();
        QCOMPARE(column(page, InboxModel::origin),
                 (QStringList{"a.xml", "b.xml", QStringLiteral("mail-1.eml \u203A kopie.xml")}));
        QCOMPARE(column(page, InboxModel::duplicate), (QStringList{"", "", "Doppelt"}));
        QCOMPARE(page.filter()->index(2, InboxModel::duplicate).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Dieselbe Rechnung wie: a.xml"));
        QVERIFY(
            page.filter()->index(2, InboxModel::origin).data(Qt::ToolTipRole).toString().contains("Betreff: Rechnung"));
        QCOMPARE(page.others_label()->text(), QStringLiteral("1 weiterer Anhang ohne Rechnung"));
        QVERIFY(page.sum_label()->text().startsWith(QStringLiteral("Summe der angezeigten 3 Rechnungen: ")));
        QVERIFY(page.sum_label()->text().endsWith(QStringLiteral(" EUR")));
        QVERIFY(viewer.status_text().startsWith(QStringLiteral("Posteingang: 3 Rechnungen")));
        // The verdict column carries the chip's colour.
        QVERIFY(page.filter()->index(0, InboxModel::verdict).data(Qt::BackgroundRole).isValid());
    }

    // The work folder names this process in its lock, so that a start after a crash removes it and
    // no other start does while this one runs.
    void the_work_folder_carries_the_lock_of_this_process() {
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        viewer.load_path(folder());
        wait_for_inbox(viewer);
        const std::string own = std::to_string(QCoreApplication::applicationPid()) + "\n";
        bool locked = false;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(kolvaro::inbox::WORKSPACE_PREFIX) && fs::exists(entry.path() / FOLDER_LOCK))
                locked = locked || read_file(entry.path() / FOLDER_LOCK) == own;
        }
        QVERIFY(locked);
    }

    void filters_and_sum_follow_what_is_shown() {
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        viewer.load_path(folder());
        wait_for_inbox(viewer);
        InboxPage& page = *viewer.inbox_page();
        page.search_field()->setText(QStringLiteral("mail-1"));
        QCOMPARE(page.filter()->rowCount(), 1);
        QVERIFY(page.sum_label()->text().startsWith(QStringLiteral("Summe der angezeigten Rechnung: ")));
        page.search_field()->clear();
        QCOMPARE(page.filter()->rowCount(), 3);
        // Due this week, taken from the first row's due date.
        const QDate due = QDate::fromString(QString::fromStdString(page.model()->entry(0).due_date), Qt::ISODate);
        QVERIFY(due.isValid());
        page.filter()->set_today(due);
        page.only_due_box()->setChecked(true);
        QVERIFY(page.filter()->rowCount() >= 2);  // a.xml and its copy
        for (int r = 0; r < page.filter()->rowCount(); ++r)
            QCOMPARE(page.filter()->index(r, InboxModel::due_date).data().toString(), due.toString("dd.MM.yyyy"));
        page.filter()->set_today(due.addDays(-30));
        QCOMPARE(page.filter()->rowCount(), 0);
        page.only_due_box()->setChecked(false);
        page.only_failed_box()->setChecked(true);
        for (int r = 0; r < page.filter()->rowCount(); ++r)
            QVERIFY(page.filter()->index(r, InboxModel::verdict).data().toString().contains("Fehler"));
    }

    void opening_a_row_and_coming_back_keeps_order_and_filter() {
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        const fs::path inbox = folder();
        viewer.load_path(inbox);
        wait_for_inbox(viewer);
        InboxPage& page = *viewer.inbox_page();
        page.table()->sortByColumn(InboxModel::origin, Qt::DescendingOrder);
        page.search_field()->setText(QStringLiteral(".xml"));
        const QStringList before = column(page, InboxModel::origin);
        QCOMPARE(before.front(), QStringLiteral("mail-1.eml \u203A kopie.xml"));
        page.table()->setCurrentIndex(page.filter()->index(0, 0));
        QTest::keyClick(page.table(), Qt::Key_Return);
        QVERIFY(!viewer.inbox_shown());
        wait_for_load(viewer);
        QVERIFY(viewer.document());
        QCOMPARE(read_file(viewer.document()->source_path), read_file(EXAMPLES / "rechnung-cii.xml"));
        QCOMPARE(viewer.document()->source_path.filename(), fs::path("kopie.xml"));
        // The folder is remembered, not the unpacked copy, which goes with the inbox.
        const QStringList recent = viewer.recent_files().paths();
        QCOMPARE(recent.size(), 1);
        QCOMPARE(fs::path(recent.front().toStdU16String()), inbox);
        auto* const back = viewer.findChild<QPushButton*>(QStringLiteral("back_to_inbox"));
        QVERIFY(back && back->isVisibleTo(&viewer));
        back->click();
        QVERIFY(viewer.inbox_shown());
        QCOMPARE(column(page, InboxModel::origin), before);
        QCOMPARE(page.search_field()->text(), QStringLiteral(".xml"));
        QCOMPARE(page.table()->horizontalHeader()->sortIndicatorSection(), int(InboxModel::origin));
    }

    void csv_holds_the_shown_rows_in_their_order() {
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        viewer.load_path(folder());
        wait_for_inbox(viewer);
        InboxPage& page = *viewer.inbox_page();
        page.table()->sortByColumn(InboxModel::origin, Qt::DescendingOrder);
        page.search_field()->setText(QStringLiteral("xml"));
        const fs::path target = dir() / "tabelle.csv";
        scripted.dialogs->save_answers.push_back(target);
        page.save_csv();
        const std::string csv = read_file(target);
        QVERIFY(csv.starts_with("\xEF\xBB\xBFHerkunft;"));
        const auto mail = csv.find("\r\nmail-1.eml \u203A kopie.xml;");
        const auto b = csv.find("\r\nb.xml;");
        const auto a = csv.find("\r\na.xml;");
        QVERIFY(mail != std::string::npos && b != std::string::npos && a != std::string::npos);
        QVERIFY(mail < b && b < a);
        QVERIFY(csv.find(";Doppelt: a.xml\r\n") != std::string::npos);
        QVERIFY(viewer.status_text().startsWith(QStringLiteral("Tabelle gespeichert: ")));
    }

    void a_folder_as_the_start_up_argument_opens_the_inbox() {
        ViewerOptions options;
        options.arguments = QStringList{QString::fromStdU16String(folder().u16string())};
        auto scripted = make_scripted_viewer(std::move(options));
        InvoiceViewer& viewer = *scripted.viewer;
        QTRY_VERIFY(viewer.inbox_shown());
        wait_for_inbox(viewer);
        QCOMPARE(viewer.inbox_page()->model()->rowCount(), 3);
    }

    void cancelling_ends_the_run() {
        const fs::path many = dir() / "viele";
        fs::create_directory(many);
        const std::string cii = read_file(EXAMPLES / "rechnung-cii.xml");
        for (int i = 0; i < 300; ++i) write_file(many / QStringLiteral("r%1.xml").arg(i).toStdU16String(), cii);
        auto scripted = make_scripted_viewer();
        InvoiceViewer& viewer = *scripted.viewer;
        viewer.load_path(many);
        InboxPage& page = *viewer.inbox_page();
        QVERIFY(page.cancel_button()->isVisibleTo(&page));
        page.cancel_button()->click();
        wait_for_inbox(viewer);
        QVERIFY(page.model()->rowCount() <= 300);
        QVERIFY(!page.cancel_button()->isVisibleTo(&page));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<InboxPageTest>(argc, argv);
}

#include "inbox_page_test.moc"
