#include "app/window/command_line.hpp"

#include <array>
#include <ostream>
#include <string_view>
#include <system_error>

#include <QCommandLineParser>

#include "app/shared/qt_text.hpp"
#include "common/version.hpp"

namespace kolvaro::app {
namespace {

// The options of QGuiApplication and QApplication that the application object removes from the
// arguments itself: accepted here, so that "kolvaro -platform offscreen" is no unknown option.
constexpr std::array<std::string_view, 15> QT_OPTIONS_WITH_VALUE = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "style",
    "stylesheet",    "display",
    "geometry",      "name",
    "title",
};
constexpr std::array<std::string_view, 5> QT_FLAGS = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString help_text() {
    return QStringLiteral(
        "Aufruf: kolvaro [Optionen] [Datei]\n"
        "Zeigt elektronische Rechnungen an: XRechnung und andere Rechnungs-XML (CII, UBL)\n"
        "sowie ZUGFeRD- und Factur-X-PDFs. Die Datei wird nur gelesen.\n"
        "\n"
        "Optionen:\n"
        "  -h, --help     Zeigt diese Hilfe an.\n"
        "  -v, --version  Zeigt die Versionsnummer an.\n"
        "\n"
        "Argumente:\n"
        "  Datei          Die Rechnung, die beim Start geöffnet wird.\n");
}

// Shown for an unknown option, after the message itself.
const QString HELP_HINT = QStringLiteral("Mit »kolvaro --help« werden die Optionen angezeigt.");

void write(std::ostream& stream, const QString& text) {
    stream << text.toStdString() << std::flush;
}

}  // namespace

CommandLine read_command_line(const QStringList& arguments, std::ostream& out, std::ostream& err) {
    QCommandLineParser parser;
    // Qt's own options come with one dash and a whole word ("-platform"); so may ours ("-help").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Zeigt diese Hilfe an."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Zeigt die Versionsnummer an."));
    parser.addOption(help);
    parser.addOption(version);
    for (const std::string_view name : QT_OPTIONS_WITH_VALUE) {
        QCommandLineOption option(latin1(name), QString(), QStringLiteral("wert"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const std::string_view name : QT_FLAGS) {
        QCommandLineOption option(latin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("Datei"), QStringLiteral("Die Rechnung, die beim Start geöffnet wird."),
                                 QStringLiteral("[Datei]"));

    CommandLine line;
    if (!parser.parse(arguments)) {
        // Qt's own error texts are English; ours name the option as it was written.
        const QStringList unknown = parser.unknownOptionNames();
        QString message;
        if (!unknown.isEmpty()) {
            const QString& name = unknown.constFirst();
            message = QStringLiteral("kolvaro: Unbekannte Option »%1%2«.")
                          .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
        } else {
            message = QStringLiteral("kolvaro: Die Befehlszeile ist unvollständig: einer Option fehlt ihr Wert.");
        }
        write(err, message + QLatin1Char('\n') + HELP_HINT + QLatin1Char('\n'));
        line.exit_code = EXIT_USAGE;
        return line;
    }
    if (parser.isSet(help)) {
        write(out, help_text());
        line.exit_code = 0;
        return line;
    }
    if (parser.isSet(version)) {
        write(out, QStringLiteral("kolvaro %1\n").arg(QString::fromUtf8(APP_VERSION)));
        line.exit_code = 0;
        return line;
    }
    line.files = parser.positionalArguments();
    return line;
}

std::optional<std::filesystem::path> startup_path(const QStringList& files) {
    if (files.isEmpty() || files.constFirst().isEmpty()) {
        return std::nullopt;
    }
    const std::filesystem::path given = to_path(files.constFirst());
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(given, error);
    return error ? given : absolute;
}

}  // namespace kolvaro::app
