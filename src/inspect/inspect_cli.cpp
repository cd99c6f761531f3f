#include "inspect/inspect_cli.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/version.hpp"
#include "inspect/describe.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {

namespace fs = std::filesystem;

namespace {

constexpr const char* EXTRACT_OPTION = "--extract-xml";

int usage_error(std::ostream& err, const std::string& problem) {
    err << problem << "\nHilfe: kolvaro-inspect --help\n";
    return EXIT_USAGE;
}

int describe_files(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    bool all_read = true;
    for (const auto& file : files) {
        const Inspection inspection = inspect_file(fs::path(file));
        all_read = all_read && inspection.ok;
        out << to_line(inspection.record) << '\n' << std::flush;
    }
    if (!out) {
        err << "Die Ausgabe konnte nicht geschrieben werden.\n";
        return EXIT_SOME_FAILED;
    }
    return all_read ? EXIT_ALL_READ : EXIT_SOME_FAILED;
}

// Errors as finished German text; nothing is thrown past this point.
std::string write_bytes(const fs::path& target, const std::string& bytes) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, Closer> file(_wfopen(target.c_str(), L"wb"));
#else
    std::unique_ptr<std::FILE, Closer> file(std::fopen(target.c_str(), "wb"));
#endif
    const auto failure = [](int code) {
        return "Die XML konnte nicht gespeichert werden:\n" +
               std::generic_category().message(code != 0 ? code : EIO);
    };
    if (!file) return failure(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return failure(errno);
    if (std::fclose(file.release()) != 0) return failure(errno);
    return {};
}

int extract_xml(const std::string& target, const std::string& source, std::ostream& out,
                std::ostream& err) {
    reader::InvoiceDocument document;
    try {
        document = reader::load_invoice(fs::path(source));
    } catch (const reader::InvoiceReadError& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    } catch (const std::exception& error) {
        err << unexpected_error_text(error.what()) << '\n';
        return EXIT_SOME_FAILED;
    }
    if (!document.has_xml()) {
        err << "Die Datei enthält keine Rechnungs-XML:\n"
            << path_text(document.source_path) << '\n';
        return EXIT_SOME_FAILED;
    }
    if (target == "-") {
        out.write(document.xml_bytes.data(), static_cast<std::streamsize>(document.xml_bytes.size()));
        out.flush();
        if (!out) {
            err << "Die Ausgabe konnte nicht geschrieben werden.\n";
            return EXIT_SOME_FAILED;
        }
        return EXIT_ALL_READ;
    }
    // The file that was opened is never changed, not even by writing its own XML over it.
    std::error_code ec;
    if (fs::equivalent(fs::path(target), document.source_path, ec)) {
        err << "Die Rechnungs-XML wird nicht über die geöffnete Datei geschrieben:\n"
            << path_text(document.source_path) << '\n';
        return EXIT_SOME_FAILED;
    }
    if (const std::string problem = write_bytes(fs::path(target), document.xml_bytes);
        !problem.empty()) {
        err << problem << '\n';
        return EXIT_SOME_FAILED;
    }
    return EXIT_ALL_READ;
}

}  // namespace

std::string usage_text() {
    return R"TXT(Aufruf:
  kolvaro-inspect DATEI …
  kolvaro-inspect --extract-xml ZIEL DATEI
  kolvaro-inspect --help | --version

Liest jede DATEI (Rechnungs-XML oder PDF) und gibt für jede eine Zeile mit einem
JSON-Objekt aus (UTF-8, kompakt). Die Felder:
  source_path      aufgelöster, absoluter Pfad der Datei
  format           erkanntes Format, z. B. "XRechnung (CII)" oder "PDF ohne Rechnungs-XML"
  has_xml          ob die Datei eine Rechnungs-XML enthält
  xml_name         Name der Rechnungs-XML ("" ohne Rechnungs-XML)
  root_local_name  lokaler Name des Wurzelelements (null ohne Rechnungs-XML)
  root_namespace   Namensraum des Wurzelelements ("" ohne Namensraum, null ohne Rechnungs-XML)
  element_count    Zahl aller XML-Elemente samt Wurzel (0 ohne Rechnungs-XML)
  attachments      in der PDF eingebettete Dateien in ihrer Reihenfolge: [{"name", "size"}]
  summary          Übersicht der Rechnung (null ohne Rechnungs-XML): {"format_name",
                   "invoice_number", "issue_date", "delivery_note", "delivery_date",
                   "due_date", "seller", "buyer", "delivery_address", "currency",
                   "grand_total"}; Datumsangaben als TT.MM.JJJJ, Beträge wie geschrieben
  line_items       Rechnungspositionen in ihrer Reihenfolge ([] ohne Rechnungs-XML):
                   [{"position", "item_id", "name", "description", "quantity", "unit",
                   "unit_price", "price_basis", "tax_rate", "line_total", "delivery_note"}]
Eine Datei, die nicht gelesen werden kann, ergibt
  {"source_path": Pfad wie angegeben, "error": Meldung}

--extract-xml ZIEL DATEI
  schreibt die Rechnungs-XML der DATEI unverändert, Byte für Byte, nach ZIEL
  ("-" für die Standardausgabe). Meldungen erscheinen auf der Fehlerausgabe.

"--" beendet die Optionen; jedes weitere Argument gilt als Datei.

Rückgabewert: 0, wenn alles gelesen (und geschrieben) wurde; 1, wenn eine Datei nicht
gelesen oder die XML nicht geschrieben werden konnte; 2 bei falschem Aufruf.
)TXT";
}

int run_inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return usage_error(err, "Bitte mindestens eine XML- oder PDF-Datei angeben.");
    const std::string& first = args.front();
    if (first == "--help" || first == "-h") {
        out << usage_text();
        return EXIT_ALL_READ;
    }
    if (first == "--version") {
        out << "kolvaro-inspect " << APP_VERSION << '\n';
        return EXIT_ALL_READ;
    }
    if (first == EXTRACT_OPTION) {
        if (args.size() != 3)
            return usage_error(err, "--extract-xml erwartet genau ein Ziel und eine Datei.");
        return extract_xml(args[1], args[2], out, err);
    }

    std::vector<std::string> files;
    bool options_done = false;
    for (const auto& arg : args) {
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h" || arg == "--version" ||
                                     arg == EXTRACT_OPTION)) {
            return usage_error(err, "Die Option " + arg + " gehört an den Anfang des Aufrufs.");
        } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
            return usage_error(err, "Unbekannte Option: " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return usage_error(err, "Bitte mindestens eine XML- oder PDF-Datei angeben.");
    return describe_files(files, out, err);
}

}  // namespace kolvaro::inspect
