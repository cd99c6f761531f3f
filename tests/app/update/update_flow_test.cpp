// The update flow of the window: scripted clients for every answer the network side can give,
// then once the real updater against the HTTPS test server on loopback.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/update/update_client.hpp"
#include "app/update/update_flow.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"
#include "common/version.hpp"
#include "diagnostics/crash_log.hpp"
#include "test_support.hpp"
#include "updater/test_support.hpp"
#include "updater/updater.hpp"

using namespace kolvaro::app;
using namespace kolvaro::app::testing;
using kolvaro::updater::UpdateError;
using kolvaro::updater::UpdateInfo;
namespace fs = std::filesystem;

namespace {

const QString TITLE = QStringLiteral("Kolvaro");
const QString CHECK_MENU_ENTRY = QStringLiteral("Nach Updates suchen …");
const QString SEARCHING = QStringLiteral("Suche nach einer neuen Programmversion …");
const QString ALREADY_RUNNING = QStringLiteral("Die Updateprüfung läuft bereits.");
const QString QUESTION_TITLE = QStringLiteral("Kolvaro – Update verfügbar");
const QString DOWNLOAD_FAILED =
    QStringLiteral("Das Update konnte nicht sicher heruntergeladen werden. Das Programm wurde nicht verändert.\n\n");
const QString CHECK_FAILED =
    QStringLiteral("Die Updateprüfung war nicht möglich. Das Programm kann normal weiterverwendet werden.\n\n");
const std::string CHECKSUM_MISMATCH = "Die SHA-256-Prüfsumme des Updates stimmt nicht überein.";

// The running program's version, as the flow names it.
const QString CURRENT = QString::fromUtf8(kolvaro::APP_VERSION);

UpdateInfo offer(const std::string& version, const std::string& notes = {}) {
    return {version, "https://www.kolvaro.example/setup.exe", std::string(64, 'a'), notes};
}

// Holds a worker inside the client until the test lets it go.
class Gate {
public:
    void open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        entered_ = true;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    bool entered() const { return entered_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::atomic<bool> entered_{false};
};

// Answers as the test says. The answers are set on the UI thread while no worker runs; the
// counters are read while one does.
class ScriptedUpdateClient : public UpdateClient {
public:
    std::function<UpdateInfo()> fetch = []() -> UpdateInfo { throw UpdateError("Keine Antwort vorgesehen."); };
    std::function<fs::path(const UpdateInfo&)> download = [](const UpdateInfo&) -> fs::path {
        throw UpdateError("Kein Download vorgesehen.");
    };
    std::optional<std::string> launch_failure;
    std::vector<fs::path> launched;
    std::optional<UpdateInfo> downloaded;
    std::atomic<int> fetches{0};
    std::atomic<bool> fetch_returned{false};

    UpdateInfo fetch_update_info() override {
        ++fetches;
        const auto done = qScopeGuard([this] { fetch_returned = true; });
        return fetch();
    }
    fs::path download_installer(const UpdateInfo& update) override {
        downloaded = update;
        return download(update);
    }
    void launch_installer(const fs::path& installer) override {
        if (launch_failure) {
            throw UpdateError(*launch_failure);
        }
        launched.push_back(installer);
    }
};

// Records like ScriptedDialogs and answers yes/no questions from a queue (no when it is empty).
class AnsweringDialogs : public ScriptedDialogs {
public:
    std::deque<bool> yes_no_answers;

    bool ask_yes_no(const QString& title, const QString& text) override {
        ScriptedDialogs::ask_yes_no(title, text);
        if (yes_no_answers.empty()) {
            return false;
        }
        const bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }
};

struct Harness {
    std::unique_ptr<InvoiceViewer> viewer;
    AnsweringDialogs* dialogs = nullptr;

    void choose_check_menu_entry() const {
        for (QAction* top : viewer->menuBar()->actions()) {
            for (QAction* action : top->menu()->actions()) {
                if (QString(action->text()).remove(QLatin1Char('&')) == CHECK_MENU_ENTRY) {
                    action->trigger();
                    return;
                }
            }
        }
        QFAIL("no menu entry for the update check");
    }
};

Harness make_viewer(std::shared_ptr<UpdateClient> client, ViewerOptions options = {}) {
    auto dialogs = std::make_unique<AnsweringDialogs>();
    Harness harness;
    harness.dialogs = dialogs.get();
    options.update_client = std::move(client);
    harness.viewer = make_scripted_viewer(std::move(options), std::move(dialogs)).viewer;
    harness.viewer->show();
    return harness;
}

// The names of this process's threads as the system shows them.
QStringList thread_names() {
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) {
            names << QString::fromUtf8(comm.readAll()).trimmed();
        }
    }
    return names;
}

}  // namespace

Q_DECLARE_METATYPE(std::function<UpdateInfo()>)
Q_DECLARE_METATYPE(std::string)

class UpdateFlowTest : public QObject {
    Q_OBJECT

private slots:
    void automatic_check_after_start_stays_silent() {
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [] { return offer(kolvaro::APP_VERSION); };
        Harness h = make_viewer(client);
        QCOMPARE(client->fetches.load(), 0);  // nothing before the timer
        QTRY_COMPARE_WITH_TIMEOUT(client->fetches.load(), 1, 10'000);
        QTRY_VERIFY(!h.viewer->update_in_progress());
        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));
    }

    // The user's switch in the Help menu and the administrator's policy over it. The switch is
    // read when the timer fires, so turning it off in the first seconds keeps the check away.
    void automatic_check_switch_data() {
        QTest::addColumn<bool>("policy_allows");
        QTest::addColumn<bool>("stored_choice");
        QTest::addColumn<bool>("untick_after_start");
        QTest::addColumn<int>("fetches");
        QTest::newRow("default: on") << true << true << false << 1;
        QTest::newRow("switched off earlier") << true << false << false << 0;
        QTest::newRow("switched off right after start") << true << true << true << 0;
        QTest::newRow("policy off") << false << true << false << 0;
    }
    void automatic_check_switch() {
        QFETCH(bool, policy_allows);
        QFETCH(bool, stored_choice);
        QFETCH(bool, untick_after_start);
        QFETCH(int, fetches);
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [] { return offer(kolvaro::APP_VERSION); };
        ViewerOptions options;
        options.settings = fresh_settings();
        if (!stored_choice) {
            options.settings->setValue(QStringLiteral("Updates/AutomaticCheck"), false);
        }
        const std::shared_ptr<QSettings> settings = options.settings;
        options.automatic_update_policy = [policy_allows] { return policy_allows; };
        Harness h = make_viewer(client, std::move(options));
        QAction* const toggle = h.viewer->automatic_update_action();
        QVERIFY(toggle != nullptr);
        QCOMPARE(toggle->text(), QStringLiteral("&Automatisch nach Updates suchen"));
        QVERIFY(toggle->isCheckable());
        QCOMPARE(toggle->isEnabled(), policy_allows);
        QCOMPARE(toggle->isChecked(), policy_allows && stored_choice);
        if (!policy_allows) {
            QCOMPARE(toggle->toolTip(), QStringLiteral("Von der Verwaltung abgeschaltet"));
        }
        if (untick_after_start) {
            toggle->trigger();
            QVERIFY(!toggle->isChecked());
            QCOMPARE(settings->value(QStringLiteral("Updates/AutomaticCheck")).toBool(), false);
        }
        QTest::qWait(3'500);
        QCOMPARE(client->fetches.load(), fetches);
        // The check the user asks for stays, whatever the switch and the policy say.
        h.choose_check_menu_entry();
        QTRY_COMPARE_WITH_TIMEOUT(client->fetches.load(), fetches + 1, 10'000);
    }

    // A user who ticks the switch again has the check back at the next start.
    void automatic_check_switch_is_remembered() {
        const std::shared_ptr<QSettings> settings = fresh_settings();
        {
            ViewerOptions options;
            options.settings = settings;
            Harness h = make_viewer(std::make_shared<ScriptedUpdateClient>(), std::move(options));
            h.viewer->automatic_update_action()->trigger();
            h.viewer->close_application();
        }
        ViewerOptions options;
        options.settings = settings;
        Harness h = make_viewer(std::make_shared<ScriptedUpdateClient>(), std::move(options));
        QVERIFY(!h.viewer->automatic_update_action()->isChecked());
        h.viewer->automatic_update_action()->trigger();
        QCOMPARE(settings->value(QStringLiteral("Updates/AutomaticCheck")).toBool(), true);
    }

    void automatic_check_without_news_data() {
        QTest::addColumn<std::function<UpdateInfo()>>("fetch");
        QTest::newRow("no network") << std::function<UpdateInfo()>([]() -> UpdateInfo {
            throw UpdateError("Die Update-Information konnte nicht abgerufen werden: Keine Verbindung zum Server.");
        });
        QTest::newRow("same version") << std::function<UpdateInfo()>([] { return offer(kolvaro::APP_VERSION); });
        QTest::newRow("same version, fewer groups") << std::function<UpdateInfo()>([] { return offer("1.6"); });
        QTest::newRow("older version") << std::function<UpdateInfo()>([] { return offer("1.5.9", "Alt."); });
    }
    void automatic_check_without_news() {
        QFETCH(std::function<UpdateInfo()>, fetch);
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = fetch;
        Harness h = make_viewer(client);
        h.viewer->start_update_check(false);
        QVERIFY(h.viewer->update_in_progress());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));  // an automatic check says nothing
        QTRY_VERIFY(client->fetches.load() >= 1 && !h.viewer->update_in_progress());
        QVERIFY(h.dialogs->calls.empty());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Bereit"));
    }

    void manual_check_without_news_data() {
        QTest::addColumn<std::function<UpdateInfo()>>("fetch");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QString current = QStringLiteral("Sie verwenden bereits die aktuelle Version %1.").arg(CURRENT);
        QTest::newRow("same version") << std::function<UpdateInfo()>([] {
            return offer(kolvaro::APP_VERSION, "Nichts Neues.");
        }) << "Das Programm ist aktuell"
                                      << "information" << current;
        QTest::newRow("older version") << std::function<UpdateInfo()>([] { return offer("v1.2"); })
                                       << "Das Programm ist aktuell"
                                       << "information" << current;
        QTest::newRow("no network")
            << std::function<UpdateInfo()>([]() -> UpdateInfo {
                   throw UpdateError(
                       "Die Update-Information konnte nicht abgerufen werden: Keine Verbindung "
                       "zum Server (Name nicht auflösbar).");
               })
            << "Updateprüfung nicht möglich"
            << "warning"
            << CHECK_FAILED +
                   "Die Update-Information konnte nicht abgerufen werden: Keine Verbindung zum Server "
                   "(Name nicht auflösbar).";
        QTest::newRow("invalid manifest") << std::function<UpdateInfo()>([]() -> UpdateInfo {
            throw UpdateError("Die Update-Information ist keine gültige JSON-Datei.");
        }) << "Updateprüfung nicht möglich"
                                          << "warning"
                                          << CHECK_FAILED + "Die Update-Information ist keine gültige JSON-Datei.";
    }
    void manual_check_without_news() {
        QFETCH(std::function<UpdateInfo()>, fetch);
        QFETCH(QString, status);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = fetch;
        Harness h = make_viewer(client);
        h.choose_check_menu_entry();
        QCOMPARE(h.viewer->status_text(), SEARCHING);
        QTRY_COMPARE(h.viewer->status_text(), status);
        QCOMPARE(h.dialogs->calls.size(), std::size_t{1});
        QCOMPARE(h.dialogs->calls[0].kind, kind);
        QCOMPARE(h.dialogs->calls[0].title, TITLE);
        QCOMPARE(h.dialogs->calls[0].text, text);
        QVERIFY(!h.viewer->update_in_progress());
        QVERIFY(!client->downloaded);
    }

    // The dialog says in German what failed; the library's own English text, the cause of the
    // error, goes to the crash log for the check the user asked for, never for the automatic one.
    void library_text_goes_to_the_log_not_the_dialog() {
        const auto failing = [] {
            try {
                throw std::runtime_error("libcurl 6: Could not resolve host: www.kolvaro.example");
            } catch (...) {
                std::throw_with_nested(UpdateError(
                    "Die Update-Information konnte nicht abgerufen werden: Der Server wurde nicht gefunden."));
            }
        };
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [failing]() -> UpdateInfo {
            failing();
            return offer("2.0.0");
        };
        // The suite's tests share one crash log.
        const int before = crash_log_entries("Updateprüfung nicht möglich");
        Harness h = make_viewer(client);
        h.viewer->start_update_check(false);
        QTRY_VERIFY(client->fetches.load() >= 1 && !h.viewer->update_in_progress());
        QCOMPARE(crash_log_entries("Updateprüfung nicht möglich"), before);

        h.choose_check_menu_entry();
        QTRY_COMPARE(h.viewer->status_text(), QStringLiteral("Updateprüfung nicht möglich"));
        QCOMPARE(h.dialogs->calls.size(), std::size_t{1});
        QVERIFY(!h.dialogs->calls[0].text.contains(QStringLiteral("resolve")));
        QCOMPARE(crash_log_entries("Updateprüfung nicht möglich"), before + 1);
        const std::string log = read_file(kolvaro::diagnostics::crash_diagnostic_path());
        QVERIFY(log.find("std::runtime_error: libcurl 6: Could not resolve host: www.kolvaro.example\n") !=
                std::string::npos);
    }

    // While a check or a download runs, the menu entry only says so, and the automatic check
    // skips; the running work goes on undisturbed.
    void second_request_while_running_data() {
        QTest::addColumn<bool>("during_download");
        QTest::newRow("during the check") << false;
        QTest::newRow("during the download") << true;
    }
    void second_request_while_running() {
        QFETCH(bool, during_download);
        auto gate = std::make_shared<Gate>();
        const auto release = qScopeGuard([gate] { gate->open(); });
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [gate, during_download] {
            if (!during_download) {
                gate->pass();
            }
            return offer("2.0.0");
        };
        client->download = [gate](const UpdateInfo&) -> fs::path {
            gate->pass();
            throw UpdateError(CHECKSUM_MISMATCH);
        };
        Harness h = make_viewer(client);
        h.dialogs->yes_no_answers = {true};
        h.choose_check_menu_entry();
        QTRY_VERIFY(gate->entered());
        const QString running_status = during_download ? QStringLiteral("Lade Update 2.0.0 herunter …") : SEARCHING;
        const std::size_t calls_before = h.dialogs->calls.size();
#ifdef __linux__
        // The system keeps the first 15 bytes of a thread's name.
        QVERIFY2(thread_names().contains(
                     QString::fromLatin1(during_download ? DOWNLOAD_THREAD_NAME : CHECK_THREAD_NAME).left(15)),
                 qPrintable(thread_names().join(", ")));
#endif

        h.choose_check_menu_entry();
        QCOMPARE(h.dialogs->calls.size(), calls_before + 1);
        QCOMPARE(h.dialogs->calls.back().kind, QStringLiteral("information"));
        QCOMPARE(h.dialogs->calls.back().title, TITLE);
        QCOMPARE(h.dialogs->calls.back().text, ALREADY_RUNNING);
        h.viewer->start_update_check(false);
        QCOMPARE(h.dialogs->calls.size(), calls_before + 1);
        QCOMPARE(h.viewer->status_text(), running_status);
        QCOMPARE(client->fetches.load(), 1);
        QVERIFY(h.viewer->update_in_progress());

        gate->open();
        // A yes to the question lets the check's row end in the download as well.
        QTRY_COMPARE(h.viewer->status_text(), QStringLiteral("Update konnte nicht geladen werden"));
        QVERIFY(!h.viewer->update_in_progress());
        QCOMPARE(h.dialogs->of_kind(QStringLiteral("yes_no")).size(), std::size_t{1});
        QCOMPARE(h.dialogs->of_kind(QStringLiteral("information")).size(), std::size_t{1});
    }

    void question_names_both_versions_data() {
        QTest::addColumn<std::string>("notes");
        QTest::addColumn<QString>("text");
        const QString ask = QStringLiteral(
            "\n\nSoll das geprüfte Update jetzt heruntergeladen und gestartet werden? Der Viewer wird danach "
            "geschlossen.");
        QTest::newRow("without notes") << std::string()
                                       << "Die neue Version 2.0.0 ist verfügbar.\nInstalliert ist Version " + CURRENT +
                                              "." + ask;
        QTest::newRow("with notes") << std::string(
                                           "Schnellere PDF-Ansicht\nDrag-and-drop aus Outlook für 100 % der Anhänge")
                                    << "Die neue Version 2.0.0 ist verfügbar.\nInstalliert ist Version " + CURRENT +
                                           ".\n\nNeu in dieser Version:\n"
                                           "Schnellere PDF-Ansicht\nDrag-and-drop aus Outlook für 100 % der Anhänge" +
                                           ask;
    }
    // "Nein" puts the update off, for this time only.
    void question_names_both_versions() {
        QFETCH(std::string, notes);
        QFETCH(QString, text);
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [notes] { return offer("2.0.0", notes); };
        Harness h = make_viewer(client);
        h.choose_check_menu_entry();
        QTRY_COMPARE(h.viewer->status_text(), QStringLiteral("Update 2.0.0 wurde zurückgestellt"));
        QCOMPARE(h.dialogs->calls.size(), std::size_t{1});
        QCOMPARE(h.dialogs->calls[0].kind, QStringLiteral("yes_no"));
        QCOMPARE(h.dialogs->calls[0].title, QUESTION_TITLE);
        QCOMPARE(h.dialogs->calls[0].text, text);
        QVERIFY(!h.viewer->update_in_progress());
        QVERIFY(!client->downloaded);

        h.choose_check_menu_entry();
        QTRY_COMPARE(h.dialogs->of_kind(QStringLiteral("yes_no")).size(), std::size_t{2});
        QTRY_COMPARE(h.viewer->status_text(), QStringLiteral("Update 2.0.0 wurde zurückgestellt"));
        QVERIFY(!client->downloaded);
    }

    // The automatic check asks as well when it finds a newer version.
    void automatic_check_asks_about_a_newer_version() {
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [] { return offer("1.6.1"); };
        Harness h = make_viewer(client);
        h.viewer->start_update_check(false);
        QTRY_COMPARE(h.dialogs->of_kind(QStringLiteral("yes_no")).size(), std::size_t{1});
        QCOMPARE(h.dialogs->calls.size(), std::size_t{1});
        QCOMPARE(h.dialogs->calls[0].title, QUESTION_TITLE);
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Update 1.6.1 wurde zurückgestellt"));
    }

    void yes_downloads_starts_the_installer_and_closes() {
        QTemporaryDir downloads;
        const fs::path installer = fs::path(downloads.path().toStdU16String()) / "Kolvaro-Update-2.1.0-x.exe";
        auto gate = std::make_shared<Gate>();
        const auto release = qScopeGuard([gate] { gate->open(); });
        auto client = std::make_shared<ScriptedUpdateClient>();
        const UpdateInfo offered = offer("2.1.0", "Neu.");
        client->fetch = [offered] { return offered; };
        client->download = [gate, installer](const UpdateInfo&) {
            gate->pass();
            return installer;
        };
        Harness h = make_viewer(client);
        h.dialogs->yes_no_answers = {true};
        const fs::path drop_folder = h.viewer->drop_folder_path();

        h.choose_check_menu_entry();
        QTRY_VERIFY(gate->entered());
        QCOMPARE(h.viewer->status_text(), QStringLiteral("Lade Update 2.1.0 herunter …"));
        QVERIFY(h.viewer->update_in_progress());
        QCOMPARE(client->downloaded->version, offered.version);
        QCOMPARE(client->downloaded->download_url, offered.download_url);
        QCOMPARE(client->downloaded->sha256, offered.sha256);

        gate->open();
        QTRY_COMPARE(h.viewer->status_text(), QStringLiteral("Installiere Version 2.1.0 …"));
        QVERIFY(client->launched == std::vector<fs::path>{installer});
        QVERIFY(!h.viewer->update_in_progress());
        // Still open right after the start; the close sequence follows after a pause.
        QVERIFY(h.viewer->isVisible());
        QVERIFY(fs::exists(drop_folder));
        QTRY_VERIFY(!h.viewer->isVisible());
        QVERIFY(!fs::exists(drop_folder));
        QCOMPARE(h.dialogs->calls.size(), std::size_t{1});  // only the question
    }

    void failed_download_or_start_data() {
        QTest::addColumn<std::string>("download_failure");
        QTest::addColumn<std::string>("launch_failure");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong checksum") << CHECKSUM_MISMATCH << std::string() << "Update konnte nicht geladen werden"
                                        << DOWNLOAD_FAILED + QString::fromStdString(CHECKSUM_MISMATCH);
        QTest::newRow("too large") << std::string("Das Update ist unerwartet groß.") << std::string()
                                   << "Update konnte nicht geladen werden"
                                   << DOWNLOAD_FAILED + "Das Update ist unerwartet groß.";
        QTest::newRow("installer gone") << std::string()
                                        << std::string("Die heruntergeladene Installationsdatei wurde nicht gefunden.")
                                        << "Installationsprogramm konnte nicht gestartet werden"
                                        << "Die heruntergeladene Installationsdatei wurde nicht gefunden.";
    }
    // Either way the window stays open and a later check may try again.
    void failed_download_or_start() {
        QFETCH(std::string, download_failure);
        QFETCH(std::string, launch_failure);
        QFETCH(QString, status);
        QFETCH(QString, text);
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [] { return offer("3.0"); };
        client->download = [download_failure](const UpdateInfo&) -> fs::path {
            if (!download_failure.empty()) {
                throw UpdateError(download_failure);
            }
            return "/nowhere/Kolvaro-Update-3.0-x.exe";
        };
        if (!launch_failure.empty()) {
            client->launch_failure = launch_failure;
        }
        Harness h = make_viewer(client);
        h.dialogs->yes_no_answers = {true};
        h.choose_check_menu_entry();
        QTRY_COMPARE(h.viewer->status_text(), status);
        const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
        QCOMPARE(errors.size(), std::size_t{1});
        QCOMPARE(errors[0].title, TITLE);
        QCOMPARE(errors[0].text, text);
        QVERIFY(!h.viewer->update_in_progress());
        QVERIFY(client->launched.empty());

        // Longer than the pause before an installer's close: nothing closes.
        QTest::qWait(static_cast<int>(CLOSE_AFTER_INSTALLER_START.count()) * 2);
        QVERIFY(h.viewer->isVisible());
        QVERIFY(fs::exists(h.viewer->drop_folder_path()));
        h.choose_check_menu_entry();
        QTRY_COMPARE(h.dialogs->of_kind(QStringLiteral("yes_no")).size(), std::size_t{2});
    }

    // The window goes while the worker still waits for the server: neither the close nor the
    // destruction waits, and the late result never runs.
    void window_goes_during_a_check_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }
    void window_goes_during_a_check() {
        QFETCH(bool, destroy);
        auto gate = std::make_shared<Gate>();
        const auto release = qScopeGuard([gate] { gate->open(); });
        auto client = std::make_shared<ScriptedUpdateClient>();
        client->fetch = [gate] {
            gate->pass();
            return offer("9.0");
        };
        const std::weak_ptr<ScriptedUpdateClient> watched = client;
        Harness h = make_viewer(client);
        AnsweringDialogs* const dialogs = h.dialogs;
        h.choose_check_menu_entry();
        QTRY_VERIFY(gate->entered());

        std::vector<DialogCall> calls_after;
        if (destroy) {
            client.reset();
            h.viewer.reset();
        } else {
            h.viewer->close_application();
            QVERIFY(!h.viewer->isVisible());
        }
        gate->open();
        if (destroy) {
            // The worker has pushed its result and let go of everything it held.
            QTRY_VERIFY(watched.expired());
        } else {
            QTRY_VERIFY(client->fetch_returned.load());
        }
        QTest::qWait(300);  // polls would have run the result by now
        if (!destroy) {
            QVERIFY(dialogs->calls.empty());
            QCOMPARE(h.viewer->status_text(), SEARCHING);
        }
    }

    // The real updater over HTTPS on loopback, from the menu entry to the started installer.
    void real_updater_end_to_end_data() {
        QTest::addColumn<bool>("checksum_matches");
        QTest::newRow("verified installer") << true;
        QTest::newRow("wrong checksum") << false;
    }
    void real_updater_end_to_end() {
        QFETCH(bool, checksum_matches);
        namespace test = kolvaro::updater::test;
        const test::Certificates& certificates = test::Certificates::get();
        test::HttpsServer server(certificates.good_cert, certificates.good_key);
        test::TempDir downloads;
        test::TempDir work;
        const fs::path marker = work.path() / "gestartet";
        const std::string installer = "#!/bin/sh\necho gestartet > '" + marker.string() + "'\n";
        server.serve("/setup.exe", installer);
        server.serve("/update.json",
                     nlohmann::json{{"version", "2.0.0"},
                                    {"download_url", server.url("/setup.exe")},
                                    {"sha256", checksum_matches ? test::sha256_hex(installer) : std::string(64, '0')},
                                    {"notes", "Echte Verbindung."}}
                         .dump());

        Harness h = make_viewer(make_update_client(test::test_settings(server, downloads.path())));
        h.dialogs->yes_no_answers = {true};
        h.choose_check_menu_entry();
        QTRY_COMPARE_WITH_TIMEOUT(h.dialogs->of_kind(QStringLiteral("yes_no")).size(), std::size_t{1}, 30'000);
        QVERIFY(h.dialogs->calls[0].text.startsWith("Die neue Version 2.0.0 ist verfügbar.\nInstalliert ist Version " +
                                                    CURRENT +
                                                    ".\n\nNeu in dieser Version:\n"
                                                    "Echte Verbindung.\n\n"));
        if (checksum_matches) {
            QTRY_COMPARE_WITH_TIMEOUT(h.viewer->status_text(), QStringLiteral("Installiere Version 2.0.0 …"), 30'000);
            QTRY_VERIFY_WITH_TIMEOUT(fs::exists(marker) && read_file(marker) == "gestartet\n", 20'000);
            QTRY_VERIFY(!h.viewer->isVisible());
            const auto files = downloads.entries();
            QCOMPARE(files.size(), std::size_t{1});
            QVERIFY(files[0].starts_with("Kolvaro-Update-2.0.0-") && files[0].ends_with(".exe"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(h.viewer->status_text(), QStringLiteral("Update konnte nicht geladen werden"),
                                      30'000);
            const auto errors = h.dialogs->of_kind(QStringLiteral("error"));
            QCOMPARE(errors.size(), std::size_t{1});
            QCOMPARE(errors[0].text, DOWNLOAD_FAILED + QString::fromStdString(CHECKSUM_MISMATCH));
            QVERIFY(downloads.entries().empty());
            QVERIFY(!fs::exists(marker));
            QVERIFY(h.viewer->isVisible());
        }
        QCOMPARE(server.log().size() >= 2, true);
    }
};

int main(int argc, char** argv) {
    return run_window_tests<UpdateFlowTest>(argc, argv);
}

#include "update_flow_test.moc"
