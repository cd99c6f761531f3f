// The window as the program builds it by default, with no update client given: outside Windows
// there is no updater, so the Help menu offers no update check and nothing looks for one after
// start. A build with the updater (KOLVARO_UPDATER) has both.
#include <algorithm>
#include <memory>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/update/update_flow.hpp"
#include "app/window/invoice_viewer.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;

namespace {

#if defined(KOLVARO_TEST_UPDATER_BUILT)
constexpr bool UPDATER_BUILT = true;
#else
constexpr bool UPDATER_BUILT = false;
#endif

// The viewer with everything the program itself would take, but dialogs that never block and a
// settings file of the test's own.
std::unique_ptr<InvoiceViewer> default_viewer() {
    ViewerOptions options;
    options.dialogs = std::make_unique<ScriptedDialogs>();
    options.launcher = std::make_unique<RecordingLauncher>();
    options.arguments = QStringList();
    options.settings = fresh_settings();
    return std::make_unique<InvoiceViewer>(std::move(options));
}

// The entries as they read, without the mnemonics' markers.
QStringList menu_entries(const InvoiceViewer& viewer) {
    QStringList entries;
    for (QAction* top : viewer.menuBar()->actions()) {
        entries << QString(top->text()).remove(QLatin1Char('&'));
        if (top->menu() != nullptr) {
            for (QAction* action : top->menu()->actions()) {
                entries << QString(action->text()).remove(QLatin1Char('&'));
            }
        }
    }
    return entries;
}

bool update_thread_running() {
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // The kernel keeps 15 bytes of a thread's name.
        if (comm.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(comm.readAll()).trimmed() == QString::fromLatin1(CHECK_THREAD_NAME).left(15)) {
            return true;
        }
    }
    return false;
}

}  // namespace

class NoUpdaterTest : public QObject {
    Q_OBJECT

private slots:
    void help_menu_offers_an_update_check_only_with_the_updater() {
        const auto viewer = default_viewer();
        const QStringList entries = menu_entries(*viewer);
        QVERIFY2(entries.contains(QStringLiteral("Hilfe")), qPrintable(entries.join(QLatin1Char('|'))));
        const bool offered = std::any_of(entries.begin(), entries.end(),
                                         [](const QString& text) { return text.contains(QStringLiteral("Update")); });
        QCOMPARE(offered, UPDATER_BUILT);
        QCOMPARE(viewer->has_updater(), UPDATER_BUILT);
        QCOMPARE(viewer->automatic_update_action() != nullptr, UPDATER_BUILT);
    }

    // Past the moment at which a build with the updater looks for a new version.
    void nothing_looks_for_updates_after_start() {
        if (UPDATER_BUILT) {
            QSKIP("this build has the updater; its flow is tested in app_update_flow");
        }
        const auto viewer = default_viewer();
        viewer->show();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3'500) {
            QTest::qWait(50);
            QVERIFY(!update_thread_running());
            QVERIFY(!viewer->update_in_progress());
        }
        // Asking for a check where there is no updater does nothing at all.
        viewer->start_update_check(true);
        QVERIFY(!viewer->update_in_progress());
        QCOMPARE(viewer->status_text(), QStringLiteral("Bereit"));
    }
};

int main(int argc, char** argv) {
    return run_window_tests<NoUpdaterTest>(argc, argv);
}

#include "no_updater_test.moc"
