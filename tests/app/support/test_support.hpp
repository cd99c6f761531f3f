#pragma once
// Scripted stand-ins for the window's dialogs and launcher, and fixture files made on the spot.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QSettings>
#include <QString>
#include <QTest>

#include "app/platform/file_launcher.hpp"
#include "app/shared/dialogs.hpp"
#include "app/update/update_client.hpp"
#include "app/window/invoice_viewer.hpp"

namespace kolvaro::app::testing {

struct DialogCall {
    QString kind;  // "open", "save", "error", "warning", "information", "yes_no", "about", "print"
    QString title;
    QString text;  // message text; empty for file dialogs
    std::vector<FileFilter> filters;
    QString proposed_name;
    QString default_suffix;
    AboutContent about;  // for "about"
};

// Answers file dialogs from queues (cancel when a queue is empty) and records every call.
class ScriptedDialogs : public Dialogs {
public:
    std::vector<DialogCall> calls;
    std::deque<std::optional<std::filesystem::path>> open_answers;
    std::deque<std::optional<std::filesystem::path>> save_answers;
    std::function<void()> before_open;  // may throw, to fail a command from inside
    // The print dialog: a path prints to that PDF file; nothing (or an empty queue) cancels.
    std::deque<std::optional<std::filesystem::path>> print_answers;

    std::optional<std::filesystem::path> ask_open_path(const QString& title,
                                                       const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> ask_save_path(const QString& title, const QString& proposed_name,
                                                       const QString& default_suffix,
                                                       const std::vector<FileFilter>& filters) override;
    void show_error(const QString& title, const QString& text) override;
    void show_warning(const QString& title, const QString& text) override;
    void show_information(const QString& title, const QString& text) override;
    bool ask_yes_no(const QString& title, const QString& text) override;
    void show_about(const QString& title, const AboutContent& about) override;
    bool ask_print(QPrinter& printer) override;

    std::vector<DialogCall> of_kind(const QString& kind) const;
};

class RecordingLauncher : public FileLauncher {
public:
    std::vector<std::filesystem::path> opened;
    std::optional<std::string> failure;  // thrown as kolvaro::Error when set

    void open(const std::filesystem::path& path) override;
};

// A viewer as the window tests drive it: these scripted dialogs (fresh ones when none are given)
// and a recording launcher always; from `options` the rest, where an update client that never
// reaches the network and an empty argument list stand in for what is not set.
struct ScriptedViewer {
    std::unique_ptr<InvoiceViewer> viewer;
    ScriptedDialogs* dialogs = nullptr;
    RecordingLauncher* launcher = nullptr;
};
// The scripted viewer's settings unless `options` brings its own: a fresh file of its own in the
// run's temporary folder, so that no test sees another's recent files or window size.
ScriptedViewer make_scripted_viewer(ViewerOptions options = {}, std::unique_ptr<ScriptedDialogs> dialogs = nullptr);
// A new, empty settings file in the run's temporary folder.
std::shared_ptr<QSettings> fresh_settings();

// The window's load_path, waited for: files are read on a worker, and the tests look at the
// shown document (or the reported failure) right after.
void load_and_wait(InvoiceViewer& viewer, const std::filesystem::path& path);
// Until no load runs any more, whoever started it (a command, a drop, the start-up argument).
void wait_for_load(const InvoiceViewer& viewer);
// Selects the tab "Rechnungsansicht" and waits until its worker's document is in the view.
void show_readable(InvoiceViewer& viewer);

std::filesystem::path write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

// A one-page PDF with the given embedded files (name, content), in this order.
void write_pdf(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files = {});

// UTF-16 LE with byte-order mark.
std::string utf16le_with_bom(const QString& text);

// A CII invoice whose root has exactly two child elements.
std::string small_cii();
// A UBL invoice whose root has exactly two child elements.
std::string small_ubl();

// How often "] {label}" occurs in the crash log.
int crash_log_entries(const std::string& label);

// An update client that never reaches the network: a window kept open past the automatic
// check's delay then fails quietly instead of asking the maker's server.
std::shared_ptr<UpdateClient> offline_update_client();

// Runs `tests` with a Kolvaro application in a fresh temporary directory, where the crash log and
// every drop folder land; the directory is kept, and named, when a test failed.
int run_in_fresh_temp_dir(int& argc, char** argv, const std::function<int()>& tests);

template <class TestClass>
int run_window_tests(int& argc, char** argv) {
    return run_in_fresh_temp_dir(argc, argv, [&] {
        TestClass test;
        return QTest::qExec(&test, argc, argv);
    });
}

}  // namespace kolvaro::app::testing
