// "Zuletzt geöffnet" and the remembered window geometry: the list's rules against a real
// settings file, then the menu and the viewer offscreen. Every settings file lies in the run's
// temporary folder, never in the user's settings.
#include <memory>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/invoice_viewer.hpp"
#include "app/window/recent_files.hpp"
#include "app/window/recent_files_menu.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
namespace fs = std::filesystem;

namespace {

QString qs(const fs::path& path) {
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

std::unique_ptr<InvoiceViewer> viewer_with(std::shared_ptr<QSettings> settings) {
    ViewerOptions options;
    options.settings = std::move(settings);
    return make_scripted_viewer(std::move(options)).viewer;
}

// The menu as the user sees it when it opens: label and whether it can be chosen.
QStringList shown(RecentFilesMenu& menu) {
    emit menu.aboutToShow();
    QStringList entries;
    for (QAction* action : menu.actions()) {
        entries << (action->isSeparator()
                        ? QStringLiteral("---")
                        : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (grau)")));
    }
    return entries;
}

}  // namespace

class RecentFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> fixtures_;
    fs::path dir() const { return fs::path(fixtures_->path().toStdU16String()); }
    fs::path invoice(const std::string& name) { return write_file(dir() / name, small_cii()); }
    fs::path numbered(int i) const { return dir() / QStringLiteral("r%1.xml").arg(i).toStdU16String(); }

private slots:
    void init() {
        fixtures_ = std::make_unique<QTemporaryDir>();
        QVERIFY(fixtures_->isValid());
    }
    void cleanup() { fixtures_.reset(); }

    void newest_first_without_duplicates_and_at_most_ten() {
        const auto settings = fresh_settings();
        RecentFiles recent(*settings);
        QVERIFY(recent.paths().isEmpty());
        for (int i = 1; i <= 12; ++i) {
            recent.add(numbered(i));
        }
        QStringList expected;
        for (int i = 12; i >= 3; --i) {
            expected << qs(numbered(i));
        }
        QCOMPARE(recent.paths(), expected);

        // Opening one again moves it to the top instead of listing it twice; so does another
        // spelling of the same path.
        recent.add(dir() / "sub" / ".." / "r5.xml");
        QCOMPARE(recent.paths().size(), MAX_RECENT_FILES);
        QCOMPARE(recent.paths().constFirst(), qs(dir() / "r5.xml"));
        QCOMPARE(recent.paths().count(qs(dir() / "r5.xml")), 1);

        recent.clear();
        QVERIFY(recent.paths().isEmpty());
    }

    void a_relative_path_is_kept_absolute() {
        const auto settings = fresh_settings();
        RecentFiles recent(*settings);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(fixtures_->path()));
        recent.add("rechnung.xml");
        QDir::setCurrent(previous);
        QCOMPARE(recent.paths(), QStringList{qs(dir() / "rechnung.xml")});
    }

    void a_damaged_stored_list_is_read_as_far_as_it_is_sane() {
        const auto settings = fresh_settings();
        QStringList stored{QString(), "/a.xml", "/a.xml"};
        for (int i = 0; i < 20; ++i) stored << QStringLiteral("/r%1.xml").arg(i);
        settings->setValue("recent_files", stored);
        RecentFiles recent(*settings);
        const QStringList read = recent.paths();
        QCOMPARE(read.size(), MAX_RECENT_FILES);
        QCOMPARE(read.constFirst(), QStringLiteral("/a.xml"));
        QCOMPARE(read.count(QStringLiteral("/a.xml")), 1);
    }

    // The settings name the files last opened: nobody else may read them, as the logs.
    void settings_file_is_private() {
        const fs::path folder = dir() / "config" / "Kolvaro";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        const QString file = QString::fromStdU16String((folder / "Kolvaro.conf").u16string());
        {
            auto settings = std::make_shared<QSettings>(file, QSettings::IniFormat);
            auto viewer = viewer_with(settings);
            load_and_wait(*viewer, invoice("rechnung.xml"));
            settings->sync();
        }
        QVERIFY(fs::exists(folder / "Kolvaro.conf"));
        QCOMPARE(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        QCOMPARE(fs::status(folder / "Kolvaro.conf").permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::owner_write);
        // Replaced by the next write, the file stays as private.
        {
            QSettings again(file, QSettings::IniFormat);
            again.setValue(QStringLiteral("probe"), 1);
        }
        QCOMPARE(fs::status(folder / "Kolvaro.conf").permissions() & fs::perms::all,
                 fs::perms::owner_read | fs::perms::owner_write);
    }

    void menu_greys_out_missing_files_and_opens_the_others() {
        const auto settings = fresh_settings();
        auto viewer = viewer_with(settings);
        RecentFilesMenu* const menu = viewer->recent_files_menu();
        QCOMPARE(shown(*menu), QStringList{"Keine zuletzt geöffneten Dateien (grau)"});

        const fs::path kept = invoice("bleibt & liegt.xml");
        const fs::path gone = invoice("weg.xml");
        load_and_wait(*viewer, gone);
        load_and_wait(*viewer, kept);
        fs::remove(gone);
        QCOMPARE(shown(*menu), (QStringList{"&1  " + qs(kept).replace("&", "&&"), "&2  " + qs(gone) + " (grau)", "---",
                                            "Liste leeren"}));

        load_and_wait(*viewer, invoice("andere.xml"));
        // The entry of an existing file opens it.
        shown(*menu);
        menu->actions().at(1)->trigger();
        wait_for_load(*viewer);
        QCOMPARE(viewer->document()->source_path, kept);

        menu->actions().last()->trigger();
        QCOMPARE(shown(*menu), QStringList{"Keine zuletzt geöffneten Dateien (grau)"});
        QVERIFY(viewer->recent_files().paths().isEmpty());
    }

    void menu_sits_in_the_file_menu() {
        auto viewer = viewer_with(fresh_settings());
        QMenu* const file_menu = viewer->menuBar()->actions().constFirst()->menu();
        QCOMPARE(file_menu->actions().at(1)->menu(), viewer->recent_files_menu());
        QCOMPARE(file_menu->actions().at(1)->text(), QStringLiteral("&Zuletzt geöffnet"));
    }

    void only_files_that_opened_and_outlive_the_window_are_listed() {
        const auto settings = fresh_settings();
        auto viewer = viewer_with(settings);
        load_and_wait(*viewer, write_file(dir() / "kaputt.xml", "keine Rechnung"));
        load_and_wait(*viewer, dir() / "gibt-es-nicht.xml");
        // A dropped Outlook attachment lives in the drop folder, which goes with the window.
        load_and_wait(*viewer, write_file(viewer->drop_folder_path() / "anhang.xml", small_cii()));
        QVERIFY(viewer->document());
        QVERIFY(viewer->recent_files().paths().isEmpty());
    }

    void the_list_outlives_the_window() {
        const auto settings = fresh_settings();
        const fs::path opened = invoice("rechnung.xml");
        {
            auto first = viewer_with(settings);
            load_and_wait(*first, opened);
            first->close_application();
        }
        auto second = viewer_with(settings);
        QCOMPARE(second->recent_files().paths(), QStringList{qs(opened)});
    }

    void the_window_comes_back_where_it_was() {
        const auto settings = fresh_settings();
        QRect placed;
        {
            auto first = viewer_with(settings);
            first->show();
            QVERIFY(QTest::qWaitForWindowExposed(first.get()));
            // Clear of the screen's edges, where Qt would move a restored title bar back into view.
            first->setGeometry(QRect(QPoint(140, 90), QSize(1320, 840)));
            QApplication::processEvents();
            placed = first->geometry();
            first->close_application();
        }
        auto second = viewer_with(settings);
        second->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.get()));
        QCOMPARE(second->geometry(), placed);
        QVERIFY(second->size() != QSize(1280, 820));

        // Without stored geometry the window opens at its default size.
        QCOMPARE(viewer_with(fresh_settings())->size(), QSize(1280, 820));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<RecentFilesTest>(argc, argv);
}

#include "recent_files_test.moc"
