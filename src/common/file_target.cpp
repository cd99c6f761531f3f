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
        case EROFS:
            return "Der Datenträger ist schreibgeschützt.";
        case ENOSPC:
            return "Auf dem Datenträger ist kein Platz mehr.";
#ifdef EDQUOT
        case EDQUOT:
            return "Das Speicherkontingent ist erschöpft.";
#endif
        case ENAMETOOLONG:
            return "Der Dateiname ist zu lang.";
        case EEXIST:
            return "Es konnte keine freie Zwischendatei angelegt werden.";
        case EIO:
            return "Ein Ein- oder Ausgabefehler des Datenträgers.";
        case EFBIG:
            return "Die Datei ist für den Datenträger zu groß.";
        case EXDEV:
            return "Die Datei kann nicht über Laufwerksgrenzen umbenannt werden.";
        default:
            return "Schreibfehler (Fehlercode " + std::to_string(error) + ").";
    }
}

}  // namespace kolvaro
