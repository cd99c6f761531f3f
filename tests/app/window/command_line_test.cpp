// "kolvaro [Optionen] [Datei]": the reading of the command line as a table, then the real
// program, started as a user would start it from a terminal.
#include <sstream>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/command_line.hpp"
#include "common/version.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;

namespace {

const QString USAGE = QStringLiteral("Aufruf: kolvaro [Optionen] [Datei]\n");
const QString VERSION_LINE = QStringLiteral("kolvaro %1\n").arg(QString::fromUtf8(kolvaro::APP_VERSION));

struct Run {
    int exit_code = -1;
    QString out;
    QString err;
};

// The program with its logs and settings in `home`; without a display unless `offscreen`.
QProcessEnvironment environment_in(const QString& home, bool offscreen) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    if (offscreen) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    return environment;
}

Run run_to_end(const QStringList& arguments) {
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(environment_in(home.path(), false));
    program.start(QStringLiteral(KOLVARO_BINARY), arguments);
    Run run;
    if (!program.waitForFinished(20'000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void reading_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");  // -1: the window opens
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("files");
        const QString unknown_hint = QStringLiteral("Mit »kolvaro --help« werden die Optionen angezeigt.\n");
        QTest::newRow("nothing") << QStringList{} << -1 << ""
                                 << "" << QStringList{};
        QTest::newRow("a file") << QStringList{"rechnung.xml"} << -1 << ""
                                << "" << QStringList{"rechnung.xml"};
        QTest::newRow("a file that looks like an option, after --") << QStringList{"--", "-rechnung.xml"} << -1 << ""
                                                                    << "" << QStringList{"-rechnung.xml"};
        QTest::newRow("Qt's own options stay Qt's")
            << QStringList{"-platform", "offscreen", "-name", "kolvaro", "-reverse", "rechnung.xml"} << -1 << ""
            << "" << QStringList{"rechnung.xml"};
        QTest::newRow("version wins over the file")
            << QStringList{"rechnung.xml", "--version"} << 0 << VERSION_LINE << "" << QStringList{};
        QTest::newRow("-v") << QStringList{"-v"} << 0 << VERSION_LINE << "" << QStringList{};
        QTest::newRow("unknown long option")
            << QStringList{"--drucken", "rechnung.xml"} << EXIT_USAGE << ""
            << "kolvaro: Unbekannte Option »--drucken«.\n" + unknown_hint << QStringList{};
        QTest::newRow("unknown short option") << QStringList{"-x"} << EXIT_USAGE << ""
                                              << "kolvaro: Unbekannte Option »-x«.\n" + unknown_hint << QStringList{};
        QTest::newRow("Qt option without its value")
            << QStringList{"-platform"} << EXIT_USAGE << ""
            << "kolvaro: Die Befehlszeile ist unvollständig: einer Option fehlt ihr Wert.\n" + unknown_hint
            << QStringList{};
    }
    void reading() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, files);
        std::ostringstream out_stream;
        std::ostringstream err_stream;
        const CommandLine line =
            read_command_line(QStringList{QStringLiteral("kolvaro")} + arguments, out_stream, err_stream);
        QCOMPARE(line.exit_code.value_or(-1), exit_code);
        QCOMPARE(QString::fromStdString(out_stream.str()), out);
        QCOMPARE(QString::fromStdString(err_stream.str()), err);
        QCOMPARE(line.files, files);
    }

    void startup_path_is_the_first_argument_made_absolute() {
        QVERIFY(!startup_path({}).has_value());
        QVERIFY(!startup_path({QString()}).has_value());
        const auto path = startup_path({QStringLiteral("ordner/rechnung äöü.xml"), QStringLiteral("zweite.xml")});
        QVERIFY(path.has_value());
        QCOMPARE(*path, std::filesystem::current_path() / "ordner" / "rechnung äöü.xml");
    }

    // Help and version need no display: the process ends before any window exists.
    void help_and_version_on_standard_output_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
        QTest::newRow("--version") << "--version";
    }
    void help_and_version_on_standard_output() {
        QFETCH(QString, option);
        const Run run = run_to_end({option});
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.err, QString());
        if (option == QStringLiteral("--version")) {
            QCOMPARE(run.out, VERSION_LINE);
        } else {
            QVERIFY2(run.out.startsWith(USAGE), qPrintable(run.out));
            QVERIFY(run.out.contains(QStringLiteral("-h, --help     Zeigt diese Hilfe an.\n")));
            QVERIFY(run.out.contains(QStringLiteral("-v, --version  Zeigt die Versionsnummer an.\n")));
        }
    }

    void unknown_option_on_standard_error() {
        const Run run = run_to_end({QStringLiteral("--gibt-es-nicht")});
        QCOMPARE(run.exit_code, EXIT_USAGE);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("kolvaro: Unbekannte Option »--gibt-es-nicht«.\n")),
                 qPrintable(run.err));
    }

    // The window opens and says why: the same read error as for the open dialog, logged as such,
    // and the program goes on running.
    void a_missing_file_is_reported() {
        QTemporaryDir home;
        const QString missing = home.path() + QStringLiteral("/fehlt.xml");
        QProcess program;
        program.setProcessEnvironment(environment_in(home.path(), true));
        program.start(QStringLiteral(KOLVARO_BINARY), {missing});
        QVERIFY(program.waitForStarted());
        const std::filesystem::path log =
            std::filesystem::path(home.path().toStdString()) / "state" / "kolvaro" / "Absturz-Protokoll.txt";
        QTRY_VERIFY_WITH_TIMEOUT(
            kolvaro::app::testing::read_file(log).find("Lesefehler beim Öffnen") != std::string::npos, 15'000);
        QVERIFY(kolvaro::app::testing::read_file(log).find("Die Datei wurde nicht gefunden:\n" +
                                                           missing.toStdString()) != std::string::npos);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        program.waitForFinished();
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    CommandLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "command_line_test.moc"
