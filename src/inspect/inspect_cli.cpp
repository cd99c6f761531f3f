#include "inspect/inspect_cli.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "app/print/pdf_export.hpp"
#include "common/error.hpp"
#include "checks/checks.hpp"
#include "checks/report_text.hpp"
#include "common/version.hpp"
#include "inspect/describe.hpp"
#include "inspect/file_beside.hpp"
#include "inspect/inbox_cli.hpp"
#include "pdf_preview/errors.hpp"
#include "pdf_preview/pdf_renderer.hpp"
#include "pdf_preview/preview_sources.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {

namespace fs = std::filesystem;

namespace {

constexpr const char* EXTRACT_OPTION = "--extract-xml";
constexpr const char* RENDER_OPTION = "--render";
constexpr const char* EXPORT_PDF_OPTION = "--export-pdf";
constexpr const char* ATTACHMENT_OPTION = "--extract-attachment";
constexpr const char* CHECK_OPTION = "--check";
constexpr const char* TABLE_OPTION = "--table";

int usage_error(std::ostream& err, const std::string& problem) {
    err << problem << "\nHilfe: kolvaro-inspect --help\n";
    return EXIT_USAGE;
}

// Errors as finished German text; nothing is thrown past this point. Written beside the target
// and renamed onto it after the last byte, so that a failed write leaves an earlier file as it was.
std::string write_bytes(const fs::path& target, const std::string& bytes, const std::string& what = "Die XML") {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const auto failure = [&what](const std::string& reason) {
        return what + " konnte nicht gespeichert werden:\n" + reason;
    };
    const auto failure_code = [&failure](int code) { return failure(write_failure_reason(code != 0 ? code : EIO)); };
    FileBeside output(target);
    if (!output.ok()) return failure(output.problem());
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, Closer> file(_wfopen(output.path().c_str(), L"wb"));
#else
    std::unique_ptr<std::FILE, Closer> file(std::fopen(output.path().c_str(), "wb"));
#endif
    if (!file) return failure_code(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return failure_code(errno);
    if (std::fflush(file.get()) != 0) return failure_code(errno);
    if (std::fclose(file.release()) != 0) return failure_code(errno);
    if (!output.commit()) return failure(output.problem());
    return {};
}

enum class RequireXml { No, Yes };

// The file, or nothing once the reason has gone to `err`: it could not be read, or it has no
// invoice XML where one is needed.
std::optional<reader::InvoiceDocument> load_reporting(const std::string& source, std::ostream& err,
                                                      RequireXml require) {
    std::optional<reader::InvoiceDocument> document;
    try {
        document = reader::load_invoice(fs::path(source));
    } catch (const reader::InvoiceReadError& error) {
        err << error.what() << '\n';
        return std::nullopt;
    } catch (const std::exception& error) {
        err << unexpected_error_text(error.what()) << '\n';
        return std::nullopt;
    }
    if (require == RequireXml::Yes && !document->has_xml()) {
        err << "Die Datei enthält keine Rechnungs-XML:\n" << path_text(document->source_path) << '\n';
        return std::nullopt;
    }
    return document;
}

int extract_xml(const std::string& target, const std::string& source, std::ostream& out, std::ostream& err) {
    const auto loaded = load_reporting(source, err, RequireXml::Yes);
    if (!loaded) return EXIT_SOME_FAILED;
    const reader::InvoiceDocument& document = *loaded;
    const std::string bytes = document.xml_bytes.whole();
    if (target == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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
    if (const std::string problem = write_bytes(fs::path(target), bytes); !problem.empty()) {
        err << problem << '\n';
        return EXIT_SOME_FAILED;
    }
    return EXIT_ALL_READ;
}

std::optional<std::size_t> parse_index(const std::string& text) {
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// --extract-attachment INDEX ZIEL DATEI: one attachment inside the invoice XML, decoded.
int extract_attachment(const std::string& index_text, const std::string& target, const std::string& source,
                       std::ostream& out, std::ostream& err) {
    const auto index = parse_index(index_text);
    if (!index) return usage_error(err, "--extract-attachment erwartet eine Nummer ab 0.");
    const auto loaded = load_reporting(source, err, RequireXml::No);
    if (!loaded) return EXIT_SOME_FAILED;
    const reader::InvoiceDocument& document = *loaded;
    const auto& files = document.xml_attachments.files;
    if (*index >= files.size()) {
        err << (files.empty() ? std::string("Die Rechnungs-XML enthält keine Anlagen.")
                              : "Die Rechnungs-XML enthält keine Anlage " + std::to_string(*index) +
                                    "; gültig sind 0 bis " + std::to_string(files.size() - 1) + ".")
            << '\n';
        return EXIT_SOME_FAILED;
    }
    const reader::XmlAttachment& file = files[*index];
    if (!file.data) {
        err << file.name << ": " << file.error << '\n';
        return EXIT_SOME_FAILED;
    }
    if (target == "-") {
        out.write(file.data->data(), static_cast<std::streamsize>(file.data->size()));
        out.flush();
        if (!out) {
            err << "Die Ausgabe konnte nicht geschrieben werden.\n";
            return EXIT_SOME_FAILED;
        }
        return EXIT_ALL_READ;
    }
    std::error_code ec;
    if (fs::equivalent(fs::path(target), document.source_path, ec)) {
        err << "Die Anlage wird nicht über die geöffnete Datei geschrieben:\n"
            << path_text(document.source_path) << '\n';
        return EXIT_SOME_FAILED;
    }
    if (const std::string problem = write_bytes(fs::path(target), *file.data, "Die Anlage"); !problem.empty()) {
        err << problem << '\n';
        return EXIT_SOME_FAILED;
    }
    return EXIT_ALL_READ;
}

// The readable invoice as the window prints it.
int export_pdf(const std::string& target, const std::string& source, std::ostream& err) {
    // Asked before the invoice is read and laid out; the writer asks again.
    if (const std::string reason = unwritable_target_reason(fs::path(target)); !reason.empty()) {
        err << "Die PDF konnte nicht gespeichert werden:\n" << reason << '\n';
        return EXIT_SOME_FAILED;
    }
    const auto loaded = load_reporting(source, err, RequireXml::Yes);
    if (!loaded) return EXIT_SOME_FAILED;
    const reader::InvoiceDocument& document = *loaded;
    std::error_code ec;
    if (fs::equivalent(fs::path(target), document.source_path, ec)) {
        err << "Die PDF wird nicht über die geöffnete Datei geschrieben:\n" << path_text(document.source_path) << '\n';
        return EXIT_SOME_FAILED;
    }
    try {
        app::export_readable_pdf(document, fs::path(target));
    } catch (const Error& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    }
    return EXIT_ALL_READ;
}

std::optional<int> parse_page(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
    return value;
}

std::optional<double> parse_scale(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0.0)
        return std::nullopt;
    return value;
}

// Binary PPM (P6): no compression, so that timing --render measures the drawing, not zlib.
// Converted a band of rows at a time: a second whole-image buffer costs a page fault per 4 KiB.
bool write_ppm(const pdf_preview::PageImage& image, const fs::path& target) {
    std::ofstream out(target, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 3;
    const int band_rows = static_cast<int>(std::max<std::size_t>(1, 65'536 / row_bytes));
    std::vector<std::uint8_t> band(row_bytes * static_cast<std::size_t>(band_rows));
    for (int y = 0; y < image.height && out; y += band_rows) {
        const int rows = std::min(band_rows, image.height - y);
        std::uint8_t* to = band.data();
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* from = image.pixels.data() + static_cast<std::size_t>(y + r) * image.stride;
            for (int x = 0; x < image.width; ++x, from += 4, to += 3) {
                std::uint32_t argb;
                std::memcpy(&argb, from, 4);
                to[0] = static_cast<std::uint8_t>(argb >> 16);
                to[1] = static_cast<std::uint8_t>(argb >> 8);
                to[2] = static_cast<std::uint8_t>(argb);
            }
        }
        out.write(reinterpret_cast<const char*>(band.data()),
                  static_cast<std::streamsize>(row_bytes * static_cast<std::size_t>(rows)));
    }
    out.close();
    return static_cast<bool>(out);
}

bool is_ppm_name(const fs::path& target) {
    std::string suffix = target.extension().string();
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix == ".ppm";
}

std::string pages_text(int count) {
    return count == 1 ? "1 Seite" : std::to_string(count) + " Seiten";
}

// The first preview source, as the PDF tab shows it first; a page from 1. Only the invoice file
// itself can come first (a PDF by its name; an XML file has no attachments), so the file is not
// read for its attachments and the renderer alone opens it.
int render_page(const std::string& target, int page, double scale, const std::string& source, std::ostream& err) {
    if (source.empty()) {
        err << "Es wurde keine Datei angegeben.\n";
        return EXIT_SOME_FAILED;
    }
    auto document = std::make_shared<reader::InvoiceDocument>();
    std::error_code ec;
    document->source_path = fs::weakly_canonical(fs::absolute(fs::path(source)), ec);
    if (ec) document->source_path = fs::absolute(fs::path(source));
    const auto sources = pdf_preview::preview_sources(document);
    if (sources.empty()) {
        err << "Für diese Datei ist keine PDF-Ansicht verfügbar.\n";
        return EXIT_SOME_FAILED;
    }
    if (fs::equivalent(fs::path(target), document->source_path, ec)) {
        err << "Das Bild wird nicht über die geöffnete Datei geschrieben:\n"
            << path_text(document->source_path) << '\n';
        return EXIT_SOME_FAILED;
    }
    // The target is tried before the page is drawn, and written whole or not at all.
    const fs::path target_path(target);
    FileBeside output(target_path);
    if (!output.ok()) {
        err << "Das Bild konnte nicht gespeichert werden:\n" << target << '\n' << output.problem() << '\n';
        return EXIT_SOME_FAILED;
    }
    pdf_preview::PageImage image;
    try {
        const pdf_preview::PdfRenderer renderer(sources.front());
        if (page > renderer.page_count()) {
            err << "Die PDF hat keine Seite " << page << ", sondern " << pages_text(renderer.page_count()) << ".\n";
            return EXIT_SOME_FAILED;
        }
        image = renderer.render_page(page - 1, scale);
    } catch (const pdf_preview::PdfPreviewError& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    } catch (const std::exception& error) {
        err << unexpected_error_text(error.what()) << '\n';
        return EXIT_SOME_FAILED;
    }
    const bool written =
        is_ppm_name(target_path) ? write_ppm(image, output.path()) : pdf_preview::write_png(image, output.path());
    if (!written) {
        err << "Das Bild konnte nicht gespeichert werden:\n" << target << '\n';
        return EXIT_SOME_FAILED;
    }
    if (!output.commit()) {
        err << "Das Bild konnte nicht gespeichert werden:\n" << target << '\n' << output.problem() << '\n';
        return EXIT_SOME_FAILED;
    }
    return EXIT_ALL_READ;
}

// --render ZIEL [--page N] [--scale S] DATEI
int render_command(const std::vector<std::string>& args, std::ostream& err) {
    if (args.size() < 3) return usage_error(err, "--render erwartet ein Ziel und eine Datei.");
    int page = 1;
    double scale = 1.0;
    const std::size_t file_at = args.size() - 1;
    for (std::size_t i = 2; i < file_at; i += 2) {
        const std::string& option = args[i];
        if (option != "--page" && option != "--scale")
            return usage_error(err, "--render versteht nur --page und --scale, nicht " + option + ".");
        if (i + 1 >= file_at) return usage_error(err, option + " erwartet einen Wert vor der Datei.");
        if (option == "--page") {
            const auto parsed = parse_page(args[i + 1]);
            if (!parsed) return usage_error(err, "--page erwartet eine Seitennummer ab 1.");
            page = *parsed;
        } else {
            const auto parsed = parse_scale(args[i + 1]);
            if (!parsed) return usage_error(err, "--scale erwartet eine positive Zahl (Bildpunkte je Punkt).");
            scale = *parsed;
        }
    }
    return render_page(args[1], page, scale, args[file_at], err);
}

}  // namespace

std::string usage_text() {
    return R"TXT(Aufruf:
  kolvaro-inspect DATEI …
  kolvaro-inspect --check DATEI …
  kolvaro-inspect --table ZIEL.csv DATEI …
  kolvaro-inspect --extract-xml ZIEL DATEI
  kolvaro-inspect --extract-attachment NUMMER ZIEL DATEI
  kolvaro-inspect --render ZIEL.png [--page N] [--scale S] DATEI
  kolvaro-inspect --export-pdf ZIEL.pdf DATEI
  kolvaro-inspect --help | --version

Liest jede DATEI (Rechnungs-XML oder PDF) und gibt für jede eine Zeile mit einem
JSON-Objekt aus (UTF-8, kompakt). Eine DATEI kann auch ein Ordner (samt Unterordnern), ein
ZIP-Archiv, eine gespeicherte E-Mail (.eml) oder eine Outlook-Nachricht (.msg) sein, auch
ineinander verschachtelt: dann eine Zeile je gefundener Rechnung. Die Felder:
  source_path      aufgelöster, absoluter Pfad der Datei (für eine Rechnung in einem Archiv
                   oder einer Nachricht: der Pfad des äußeren Archivs bzw. der Nachricht)
  container        die Namen vom angegebenen Pfad bis zur Rechnung, z. B. ["mail-1.eml",
                   "weitere.zip", "rechnungen/beispiel8.xml"]; für eine Datei in einem Ordner
                   zuerst ihr Pfad im Ordner
  duplicate_of     container der ersten Kopie, wenn dieselbe Rechnung (gleiche Bytes oder
                   gleicher Verkäufer und gleiche Rechnungsnummer) schon vorkam, sonst null
  format           erkanntes Format, z. B. "XRechnung (CII)" oder "PDF ohne Rechnungs-XML"
  has_xml          ob die Datei eine Rechnungs-XML enthält
  xml_name         Name der Rechnungs-XML ("" ohne Rechnungs-XML)
  root_local_name  lokaler Name des Wurzelelements (null ohne Rechnungs-XML)
  root_namespace   Namensraum des Wurzelelements ("" ohne Namensraum, null ohne Rechnungs-XML)
  element_count    Zahl aller XML-Elemente samt Wurzel (0 ohne Rechnungs-XML)
  attachments      in der PDF eingebettete Dateien in ihrer Reihenfolge:
                   [{"name", "size", "kind"}]; kind wie in der Anlagenliste, z. B. "PDF",
                   "Rechnungs-XML" oder "Datei"
  xml_attachments  Anlagen in der Rechnungs-XML in ihrer Reihenfolge: [{"name", "mime",
                   "size"}]; size sind die entschlüsselten Bytes, null, wenn der Inhalt
                   kein gültiges Base64 ist
  preview_sources  die PDFs der PDF-Ansicht in ihrer Reihenfolge: [{"label",
                   "attachment_index" (null für die Rechnungsdatei), "page_count" (null, wenn
                   die PDF nicht geöffnet werden kann)}]
  summary          Übersicht der Rechnung (null ohne Rechnungs-XML): {"format_name",
                   "invoice_number", "issue_date", "delivery_note", "delivery_date",
                   "due_date", "seller", "buyer", "delivery_address", "currency",
                   "grand_total"}; Datumsangaben als TT.MM.JJJJ, Beträge wie geschrieben
  line_items       Rechnungspositionen in ihrer Reihenfolge ([] ohne Rechnungs-XML):
                   [{"position", "item_id", "name", "description", "quantity", "unit",
                   "unit_price", "price_basis", "tax_rate", "line_total", "delivery_note"}]
  payment          was zu zahlen ist (null, wenn die Rechnung keine Zahlung nennt):
                   {"amount_due", "currency", "due_date" (JJJJ-MM-TT), "payee", "iban",
                   "bic", "remittance", "epc_qr" (der Text des QR-Codes für die
                   Überweisung, null, wenn keiner gezeigt wird), "accounts" (jedes Konto:
                   [{"iban", "bic", "name"}]), "credit_note" (Gutschrift), "discount"
                   (Skonto: {"percent", "amount", "until" (JJJJ-MM-TT),
                   "amount_due_with_discount"}, null ohne Skonto)}
  pdf_consistency  ob die Seiten einer PDF-Rechnung und ihre XML übereinstimmen:
                   {"checked", "reason" (warum nicht verglichen), "confirmed" (bestätigte
                   Geschäftsbegriffe), "differences": [{"bt", "xml", "pdf"}],
                   "not_checked" (auf den Seiten nicht zu finden)}
  validation       Prüfung: zuerst das XML-Schema, dann die Regeln nach EN 16931 (und
                   XRechnung, wenn die Rechnung sie nennt):
                   {"rule_set" Regelwerk, "checked", "reason" (warum nicht geprüft, sonst
                   null), "conformant" (konform: Schema gültig und kein Fehler),
                   "rule_sets": [{"name", "release"}] (angewandte Regelwerke mit Stand),
                   "schema": {"checked", "valid", "errors" (Anzahl), "name", "reason"},
                   "e_invoice": {"is_e_invoice", "reason"} (E-Rechnung nach § 14 UStG),
                   "fatal" (Regeln mit Fehlern, Schemafehler als "XSD") und "warning"
                   (Regeln mit Warnungen), sortiert, "not_checked" (nicht geprüfte
                   Regelgruppen), "findings": [{"rule", "severity" ("Fehler" oder "Warnung",
                   wie die Regel es setzt), "level" ("error", "warning" oder "information",
                   wie es zählt), "message", "bt" (Geschäftsbegriffe), "path" (Element),
                   "line" (Zeile oder null)}]}
Eine Datei, die nicht gelesen werden kann, ergibt
  {"source_path": Pfad wie angegeben, "error": Meldung, "container", "duplicate_of"}
ein Archiv oder eine Nachricht, die nicht gelesen werden kann, {"container", "error"}.
Anhänge und Dateien ohne Rechnung werden auf der Fehlerausgabe gezählt und genannt.
Grenzen: höchstens 10.000 Einträge, zusammen 2 GB entpackt, 8 Ebenen Verschachtelung.

--check DATEI …
  prüft jede Rechnung in jeder DATEI (auch Ordner, ZIP, .eml, .msg) und gibt die Ergebnisse
  als Text aus, ein Block je Rechnung, am Ende eine Zeile mit der Zusammenfassung.

--table ZIEL.csv DATEI …
  schreibt den Posteingang der DATEIen als CSV-Tabelle nach ZIEL (UTF-8 mit BOM,
  Semikolon, Dezimalkomma, Datum TT.MM.JJJJ, Kopfzeile), wie "Als CSV speichern …".

--extract-xml ZIEL DATEI
  schreibt die Rechnungs-XML der DATEI unverändert, Byte für Byte, nach ZIEL
  ("-" für die Standardausgabe). Meldungen erscheinen auf der Fehlerausgabe.

--extract-attachment NUMMER ZIEL DATEI
  schreibt die Anlage NUMMER (ab 0, wie in xml_attachments) der Rechnungs-XML entschlüsselt
  nach ZIEL ("-" für die Standardausgabe).

--render ZIEL.png [--page N] [--scale S] DATEI
  stellt Seite N (ab 1, Vorgabe 1) der ersten PDF der PDF-Ansicht mit S Bildpunkten je
  PDF-Punkt (Vorgabe 1; 72 dpi × S) dar und schreibt sie als PNG nach ZIEL (als
  unkomprimiertes PPM, wenn ZIEL auf ".ppm" endet).

--export-pdf ZIEL.pdf DATEI
  schreibt die Rechnungsansicht der DATEI als PDF (A4, wie "Als PDF speichern …" im
  Programm) nach ZIEL. Braucht keine Anzeige.

"--" beendet die Optionen; jedes weitere Argument gilt als Datei.

Rückgabewert: 0, wenn alles gelesen (und geschrieben) wurde; 1, wenn eine Datei nicht
gelesen, die Seite nicht dargestellt oder die XML, die Anlage, das Bild oder die PDF nicht
geschrieben werden konnte; 2 bei falschem Aufruf; 3 bei --check, wenn alle Dateien gelesen
wurden und mindestens eine geprüfte Rechnung nicht konform ist.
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
        if (args.size() != 3) return usage_error(err, "--extract-xml erwartet genau ein Ziel und eine Datei.");
        return extract_xml(args[1], args[2], out, err);
    }
    if (first == ATTACHMENT_OPTION) {
        if (args.size() != 4)
            return usage_error(err, "--extract-attachment erwartet eine Nummer, ein Ziel und eine Datei.");
        return extract_attachment(args[1], args[2], args[3], out, err);
    }
    if (first == RENDER_OPTION) return render_command(args, err);
    if (first == EXPORT_PDF_OPTION) {
        if (args.size() != 3) return usage_error(err, "--export-pdf erwartet genau ein Ziel und eine Datei.");
        return export_pdf(args[1], args[2], err);
    }
    const bool check = first == CHECK_OPTION;
    const bool table = first == TABLE_OPTION;
    if (table && args.size() < 3) return usage_error(err, "--table erwartet ein Ziel und mindestens einen Pfad.");

    std::vector<std::string> files;
    bool options_done = false;
    for (std::size_t i = table ? 2 : check ? 1 : 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h" || arg == "--version" || arg == EXTRACT_OPTION ||
                                     arg == RENDER_OPTION || arg == ATTACHMENT_OPTION || arg == CHECK_OPTION ||
                                     arg == EXPORT_PDF_OPTION || arg == TABLE_OPTION)) {
            return usage_error(err, "Die Option " + arg + " gehört an den Anfang des Aufrufs.");
        } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
            return usage_error(err, "Unbekannte Option: " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return usage_error(err, "Bitte mindestens eine XML- oder PDF-Datei angeben.");
    if (table) return write_table(args[1], files, err);
    return check ? check_paths(files, out, err) : describe_paths(files, out, err);
}

}  // namespace kolvaro::inspect
