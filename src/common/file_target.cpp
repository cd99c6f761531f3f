#include "common/file_target.hpp"

#include <cerrno>
#include <system_error>

namespace kolvaro {

namespace fs = std::filesystem;

std::string unwritable_target_reason(const fs::path& target) {
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (ec || !fs::exists(status)) {
        // A dangling link or an unreadable folder: whether the name can be written is for the
        // write itself to tell.
        return {};
    }
    if (fs::is_regular_file(status)) return {};
    if (fs::is_directory(status)) return write_failure_reason(EISDIR);
    return "Das Ziel ist keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder ein Socket; es wird "
           "nicht ersetzt.";
}

namespace {

// What reading, writing and anything else have in common; empty where they differ.
std::string shared_reason(int error) {
    switch (error) {
        case ENOSPC:
            return "Auf dem Datenträger ist kein Platz mehr.";
#ifdef EDQUOT
        case EDQUOT:
            return "Das Speicherkontingent ist erschöpft.";
#endif
        case EROFS:
            return "Der Datenträger ist schreibgeschützt.";
        case ENAMETOOLONG:
            return "Der Dateiname ist zu lang.";
        case EIO:
            return "Ein Ein- oder Ausgabefehler des Datenträgers.";
        case EFBIG:
            return "Die Datei ist für den Datenträger zu groß.";
        case ELOOP:
            return "Der Pfad enthält zu viele symbolische Verknüpfungen.";
        case EMFILE:
        case ENFILE:
            return "Es sind zu viele Dateien geöffnet.";
        case ENOMEM:
            return "Der Arbeitsspeicher reicht nicht aus.";
        default:
            return {};
    }
}

}  // namespace

std::string write_failure_reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Keine Schreibberechtigung.";
        case ENOENT:
        case ENOTDIR:
            return "Der Zielordner existiert nicht.";
        case EISDIR:
            return "Das Ziel ist ein Ordner.";
        case EEXIST:
            return "Es konnte keine freie Zwischendatei angelegt werden.";
        case EXDEV:
            return "Die Datei kann nicht über Laufwerksgrenzen umbenannt werden.";
        default:
            break;
    }
    if (std::string shared = shared_reason(error); !shared.empty()) return shared;
    return "Schreibfehler (Fehlercode " + std::to_string(error) + ").";
}

std::string read_failure_reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Keine Leseberechtigung.";
        case ENOENT:
        case ENOTDIR:
            return "Die Datei existiert nicht.";
        case EISDIR:
            return "Das ist ein Ordner, keine Datei.";
        default:
            break;
    }
    if (std::string shared = shared_reason(error); !shared.empty()) return shared;
    return "Lesefehler (Fehlercode " + std::to_string(error) + ").";
}

std::string system_failure_reason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Zugriff verweigert.";
        case ENOENT:
            return "Nicht vorhanden.";
        case ENOTDIR:
            return "Ein Teil des Pfads ist kein Ordner.";
        case EISDIR:
            return "Das ist ein Ordner.";
        default:
            break;
    }
    if (std::string shared = shared_reason(error); !shared.empty()) return shared;
    return "Systemfehler (Fehlercode " + std::to_string(error) + ").";
}

int error_number(const std::error_code& code) {
    if (!code) return 0;
    const std::error_condition condition = code.default_error_condition();
    return condition.category() == std::generic_category() ? condition.value() : EIO;
}

}  // namespace kolvaro
