// The real program, ended by the system: SIGTERM and SIGHUP run the normal close sequence, so the
// process exits normally and its drop folder is gone.
#include <signal.h>

#include <filesystem>
#include <optional>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace fs = std::filesystem;

namespace {

// Starts the built program as a child process in a temporary directory of its own, waits for its
// drop folder to appear there, sends the signal and checks the exit and the removal of the folder.
// The folder is recognised by the start of its name. Its path has to be remembered before the
// signal goes out, because afterwards there is nothing left to find.
std::optional<fs::path> drop_folder_in(const fs::path& directory) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().starts_with("Kolvaro-Outlook-")) return entry.path();
    }
    return std::nullopt;
}

}  // namespace

class TerminationTest : public QObject {
    Q_OBJECT

private slots:
    void a_signal_ends_the_program_cleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void a_signal_ends_the_program_cleanly() {
        QFETCH(int, signal);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const fs::path dir(temp.path().toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points temporary files, state and settings into the test directory, so the search cannot
        // find the folder of another running instance.
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), temp.path() + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KOLVARO_BINARY), {});
        QVERIFY(program.waitForStarted());
        // Polls for up to ten seconds; the folder serves as the sign that startup has come far
        // enough.
        QTRY_VERIFY_WITH_TIMEOUT(drop_folder_in(dir).has_value(), 10000);
        // The window may still be under construction: the signal waits for it.
        const fs::path folder = *drop_folder_in(dir);

        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(10000));
        // A process killed by the signal itself would be reported as CrashExit.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!fs::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TerminationTest)
#include "termination_test.moc"
