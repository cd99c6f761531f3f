#include "test_support.hpp"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <QTabWidget>

#include "app/tabs/readable/readable_tab.hpp"
#include "app/window/kolvaro_application.hpp"
#include "common/error.hpp"
#include "diagnostics/crash_log.hpp"
#include "test_fixtures.hpp"

namespace kolvaro::app::testing {

std::optional<std::filesystem::path> ScriptedDialogs::ask_open_path(const QString& title,
                                                                    const std::vector<FileFilter>& filters) {
    calls.push_back({QStringLiteral("open"), title, {}, filters, {}, {}, {}});
    if (before_open) {
        before_open();
    }
    if (open_answers.empty()) {
        return std::nullopt;
    }
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::ask_save_path(const QString& title, const QString& proposed_name,
                                                                    const QString& default_suffix,
                                                                    const std::vector<FileFilter>& filters) {
    calls.push_back({QStringLiteral("save"), title, {}, filters, proposed_name, default_suffix, {}});
    if (save_answers.empty()) {
        return std::nullopt;
    }
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
}

void ScriptedDialogs::show_error(const QString& title, const QString& text) {
    calls.push_back({QStringLiteral("error"), title, text, {}, {}, {}, {}});
}

void ScriptedDialogs::show_warning(const QString& title, const QString& text) {
    calls.push_back({QStringLiteral("warning"), title, text, {}, {}, {}, {}});
}

void ScriptedDialogs::show_information(const QString& title, const QString& text) {
    calls.push_back({QStringLiteral("information"), title, text, {}, {}, {}, {}});
}

void ScriptedDialogs::show_about(const QString& title, const AboutContent& about) {
    calls.push_back({QStringLiteral("about"), title, about.text, {}, {}, {}, about});
}

bool ScriptedDialogs::ask_yes_no(const QString& title, const QString& text) {
    calls.push_back({QStringLiteral("yes_no"), title, text, {}, {}, {}, {}});
    return false;
}

bool ScriptedDialogs::ask_print(QPrinter& printer) {
    calls.push_back({QStringLiteral("print"), printer.docName(), {}, {}, {}, {}, {}});
    if (print_answers.empty()) {
        return false;
    }
    const auto answer = print_answers.front();
    print_answers.pop_front();
    if (!answer) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdU16String(answer->u16string()));
    return true;
}

std::vector<DialogCall> ScriptedDialogs::of_kind(const QString& kind) const {
    std::vector<DialogCall> found;
    for (const auto& call : calls) {
        if (call.kind == kind) {
            found.push_back(call);
        }
    }
    return found;
}

void RecordingLauncher::open(const std::filesystem::path& path) {
    if (failure) {
        throw kolvaro::Error(*failure);
    }
    opened.push_back(path);
}

void load_and_wait(InvoiceViewer& viewer, const std::filesystem::path& path) {
    viewer.load_path(path);
    wait_for_load(viewer);
}

void wait_for_load(const InvoiceViewer& viewer) {
    if (!QTest::qWaitFor([&viewer] { return !viewer.load_in_progress(); }, 120000)) {
        qFatal("load did not finish");
    }
}

void show_readable(InvoiceViewer& viewer) {
    viewer.notebook()->setCurrentWidget(viewer.readable_tab());
    QCoreApplication::processEvents();  // a tab that was in view already starts on the next turn
    if (!QTest::qWaitFor([&viewer] { return !viewer.readable_tab()->building(); }, 120000)) {
        qFatal("readable view was not built");
    }
}

std::filesystem::path write_file(const std::filesystem::path& path, const std::string& bytes) {
    return kolvaro::test::write_bytes(path, bytes);
}

std::string read_file(const std::filesystem::path& path) {
    return kolvaro::test::read_bytes(path);
}

void write_pdf(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
    kolvaro::test::write_bytes(path, kolvaro::test::blank_pdf(files));
}

std::string utf16le_with_bom(const QString& text) {
    std::string bytes = "\xFF\xFE";
    for (const QChar c : text) {
        bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

std::string small_cii() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rsm:CrossIndustryInvoice "
           "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\">\n"
           "  <rsm:ExchangedDocumentContext/>\n"
           "  <rsm:ExchangedDocument>RE-2024-0815</rsm:ExchangedDocument>\n"
           "</rsm:CrossIndustryInvoice>\n";
}

std::string small_ubl() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
           "  <cbc:ID>UBL-4711</cbc:ID>\n"
           "  <cbc:IssueDate>2024-03-01</cbc:IssueDate>\n"
           "</Invoice>\n";
}

int crash_log_entries(const std::string& label) {
    const std::string log = read_file(diagnostics::crash_diagnostic_path());
    const std::string needle = "] " + label + "\n";
    int count = 0;
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

namespace {

class OfflineUpdateClient : public UpdateClient {
public:
    updater::UpdateInfo fetch_update_info() override { throw updater::UpdateError("Keine Verbindung im Test."); }
    std::filesystem::path download_installer(const updater::UpdateInfo&) override {
        throw updater::UpdateError("Keine Verbindung im Test.");
    }
    void launch_installer(const std::filesystem::path&) override {}
};

}  // namespace

std::shared_ptr<UpdateClient> offline_update_client() {
    return std::make_shared<OfflineUpdateClient>();
}

std::shared_ptr<QSettings> fresh_settings() {
    static int made = 0;
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("settings-%1.ini").arg(++made));
    QFile::remove(file);
    return std::make_shared<QSettings>(file, QSettings::IniFormat);
}

ScriptedViewer make_scripted_viewer(ViewerOptions options, std::unique_ptr<ScriptedDialogs> dialogs) {
    if (!dialogs) {
        dialogs = std::make_unique<ScriptedDialogs>();
    }
    auto launcher = std::make_unique<RecordingLauncher>();
    ScriptedViewer scripted;
    scripted.dialogs = dialogs.get();
    scripted.launcher = launcher.get();
    options.dialogs = std::move(dialogs);
    options.launcher = std::move(launcher);
    if (!options.update_client) {
        options.update_client = offline_update_client();
    }
    if (!options.arguments) {
        options.arguments = QStringList();
    }
    if (!options.settings) {
        options.settings = fresh_settings();
    }
    scripted.viewer = std::make_unique<InvoiceViewer>(std::move(options));
    return scripted;
}

int run_in_fresh_temp_dir(int& argc, char** argv, const std::function<int()>& tests) {
    QTemporaryDir run_dir(QDir::tempPath() + QStringLiteral("/kolvaro-app-test-XXXXXX"));
    if (!run_dir.isValid()) {
        return 2;
    }
    qputenv("TMPDIR", QFile::encodeName(run_dir.path()));
    // Never the user's real settings, not even through a default QSettings.
    const QString settings_dir = QDir(run_dir.path()).filePath(QStringLiteral("settings"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir);
    qputenv("XDG_STATE_HOME", QFile::encodeName(run_dir.path() + QStringLiteral("/state")));
    KolvaroApplication application(argc, argv);
    const int failures = tests();
    if (failures != 0) {
        run_dir.setAutoRemove(false);
        qInfo("Crash log and drop folders kept in %s", qPrintable(run_dir.path()));
    }
    return failures;
}

}  // namespace kolvaro::app::testing
