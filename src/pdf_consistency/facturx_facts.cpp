// What a Factur-X / ZUGFeRD PDF says of itself, against its XML: the XMP metadata (file name,
// document type, version, profile, PDF/A part) and the embedded file's name and relationship.
// No PDF/A conformance check beyond what the PDF claims.

#include "pdf_consistency/facturx_facts.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "reader/errors.hpp"
#include "reader/xml_parse.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::pdf_consistency {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string base_name(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The Factur-X and ZUGFeRD extension schemas of XMP (1.0: "ferd", 2.0: "zugferd", since 2.1 and
// in Factur-X: "factur-x"); PDF/A's identification schema.
bool is_invoice_schema(std::string_view uri) {
    return uri.find("CrossIndustryDocument") != std::string_view::npos &&
           (uri.starts_with("urn:factur-x:") || uri.starts_with("urn:zugferd:") || uri.starts_with("urn:ferd:"));
}
constexpr std::string_view PDFA_ID = "http://www.aiim.org/pdfa/ns/id/";

void take(XmpFacts& facts, std::string_view uri, std::string_view local, std::string_view value) {
    if (is_invoice_schema(uri)) {
        facts.invoice_schema = true;
        if (uri.starts_with("urn:factur-x:")) facts.facturx_schema = true;
        if (local == "DocumentFileName") facts.document_file_name = trimmed(value);
        if (local == "DocumentType") facts.document_type = trimmed(value);
        if (local == "Version") facts.version = trimmed(value);
        if (local == "ConformanceLevel") facts.conformance_level = trimmed(value);
    } else if (uri == PDFA_ID) {
        if (local == "part") facts.pdfa_part = trimmed(value);
        if (local == "conformance") facts.pdfa_conformance = trimmed(value);
    }
}

struct Profile {
    std::string name;  // as the XMP's ConformanceLevel writes it
    bool without_lines = false;
};

// The profile the XML names in BT-24.
std::optional<Profile> profile_of(std::string_view identifier) {
    const std::string id = lower(identifier);
    if (id.empty()) return std::nullopt;
    if (id.find("xrechnung") != std::string::npos) return Profile{"XRECHNUNG"};
    if (id.find("minimum") != std::string::npos) return Profile{"MINIMUM", true};
    if (id.find("basicwl") != std::string::npos) return Profile{"BASIC WL", true};
    if (id.find("extended") != std::string::npos) return Profile{"EXTENDED"};
    if (id.find(":basic") != std::string::npos) return Profile{"BASIC"};
    if (id.find("comfort") != std::string::npos) return Profile{"EN 16931"};
    if (id.starts_with("urn:cen.eu:en16931:2017")) return Profile{"EN 16931"};
    return std::nullopt;
}

// ZUGFeRD 1.0 and 2.0 called the EN 16931 profile COMFORT.
bool same_level(std::string_view xmp, const Profile& profile) {
    const std::string level = upper(xmp);
    if (level == profile.name) return true;
    if (profile.name == "EN 16931") return level == "COMFORT" || level == "EN16931";
    if (profile.name == "BASIC WL") return level == "BASICWL" || level == "BASIC-WL";
    return false;
}

checks::Finding warning(const char* rule, std::string message) {
    checks::Finding finding;
    finding.rule = rule;
    finding.severity = checks::Severity::warning;
    finding.level = checks::Level::warning;
    finding.message = std::move(message);
    return finding;
}

}  // namespace

XmpFacts read_xmp(std::string_view metadata) {
    XmpFacts facts;
    if (metadata.empty()) return facts;
    std::shared_ptr<const reader::XmlTree> tree;
    try {
        tree = reader::safe_parse_xml(metadata);
    } catch (const reader::InvoiceReadError&) {
        facts.readable = false;
        return facts;
    }
    facts.present = true;
    for (std::uint32_t i = 0; i < tree->element_count(); ++i) {
        const reader::Element element = tree->element(i);
        const std::string_view tag = element.tag();
        take(facts, reader::namespace_uri(tag), reader::local_name(tag), element.text());
        for (std::size_t a = 0; a < element.attribute_count(); ++a) {
            const reader::XmlAttribute attribute = element.attribute(a);
            take(facts, reader::namespace_uri(attribute.name), reader::local_name(attribute.name), attribute.value);
        }
    }
    return facts;
}

std::vector<checks::Finding> facturx_findings(const reader::InvoiceDocument& document, const model::Invoice& invoice) {
    std::vector<checks::Finding> findings;
    const reader::Element root = document.root();
    // Only a CII invoice is Factur-X / ZUGFeRD; a UBL file in a PDF is just an attachment.
    if (!root || (root.local() != "CrossIndustryInvoice" && root.local() != "CrossIndustryDocument")) return findings;
    const auto chosen = std::find_if(document.attachments.begin(), document.attachments.end(),
                                     [&](const reader::EmbeddedFile& file) { return file.name == document.xml_name; });
    const std::string embedded = base_name(document.xml_name);
    const std::optional<Profile> profile = profile_of(invoice.process.specification_identifier.text);

    const XmpFacts xmp = read_xmp(document.pdf_facts.metadata);
    if (!xmp.present) {
        findings.push_back(
            warning("PDF-XML-XMP", xmp.readable ? "Die PDF enthält keine XMP-Metadaten. Eine ZUGFeRD- oder "
                                                  "Factur-X-Rechnung nennt dort ihre eingebettete XML und ihr Profil."
                                                : "Die XMP-Metadaten der PDF sind kein lesbares XML."));
    } else if (!xmp.invoice_schema) {
        findings.push_back(warning("PDF-XML-XMP",
                                   "Die XMP-Metadaten der PDF nennen weder Dateiname noch Profil der eingebetteten "
                                   "Rechnung (keine ZUGFeRD- oder Factur-X-Angaben)."));
    } else {
        if (xmp.document_file_name.empty()) {
            findings.push_back(
                warning("PDF-XML-XMP-FILE", "Die XMP-Metadaten nennen keinen Namen der eingebetteten Rechnungsdatei."));
        } else if (lower(xmp.document_file_name) != lower(embedded)) {
            findings.push_back(warning("PDF-XML-XMP-FILE", "Die XMP-Metadaten nennen die Rechnungsdatei „" +
                                                               xmp.document_file_name + "“, eingebettet ist „" +
                                                               embedded + "“."));
        }
        if (xmp.document_type.empty()) {
            findings.push_back(warning("PDF-XML-XMP-TYPE", "Die XMP-Metadaten nennen keinen Dokumenttyp."));
        } else if (upper(xmp.document_type) != "INVOICE") {
            findings.push_back(warning("PDF-XML-XMP-TYPE", "Die XMP-Metadaten nennen den Dokumenttyp „" +
                                                               xmp.document_type + "“ statt „INVOICE“."));
        }
        if (xmp.version.empty())
            findings.push_back(warning("PDF-XML-XMP-VERSION", "Die XMP-Metadaten nennen keine Version."));
        if (xmp.conformance_level.empty()) {
            findings.push_back(warning("PDF-XML-XMP-PROFILE", "Die XMP-Metadaten nennen kein Profil."));
        } else if (profile && !same_level(xmp.conformance_level, *profile)) {
            findings.push_back(warning("PDF-XML-XMP-PROFILE", "Die XMP-Metadaten nennen das Profil „" +
                                                                  xmp.conformance_level + "“, die XML das Profil „" +
                                                                  profile->name + "“."));
        }
    }
    if (xmp.present) {
        // Factur-X asks for PDF/A-3; its newer releases also allow PDF/A-4f, which keeps files too.
        const bool pdfa3 = xmp.pdfa_part == "3";
        const bool pdfa4f = xmp.pdfa_part == "4" && upper(xmp.pdfa_conformance) == "F";
        if (xmp.pdfa_part.empty()) {
            findings.push_back(warning("PDF-XML-PDFA",
                                       "Die PDF gibt sich nicht als PDF/A-3 aus (keine "
                                       "PDF/A-Kennung in den XMP-Metadaten)."));
        } else if (!pdfa3 && !pdfa4f) {
            findings.push_back(warning("PDF-XML-PDFA", "Die PDF gibt sich als PDF/A-" + xmp.pdfa_part +
                                                           upper(xmp.pdfa_conformance) + " aus, nicht als PDF/A-3."));
        }
    }

    // The file's name: xrechnung.xml for XRechnung, factur-x.xml (ZUGFeRD 2.0: zugferd-invoice.xml)
    // otherwise.
    const std::string name = lower(embedded);
    const bool xrechnung = profile && profile->name == "XRECHNUNG";
    const bool name_fits = xrechnung ? (name == "xrechnung.xml" || name == "factur-x.xml")
                                     : (name == "factur-x.xml" || name == "zugferd-invoice.xml");
    if (!name_fits) {
        findings.push_back(warning("PDF-XML-FILE-NAME",
                                   "Die eingebettete Rechnungsdatei heißt „" + embedded + "“; für " +
                                       (xrechnung ? std::string("XRechnung") : std::string("ZUGFeRD / Factur-X")) +
                                       " heißt sie „" + (xrechnung ? "xrechnung.xml" : "factur-x.xml") + "“."));
    }
    if (chosen != document.attachments.end()) {
        if (!chosen->associated)
            findings.push_back(warning("PDF-XML-AF",
                                       "Die PDF verzeichnet die eingebettete Rechnungsdatei nicht als "
                                       "zugehörige Datei (/AF), wie PDF/A-3 es verlangt."));
        const std::string& relationship = chosen->relationship;
        static constexpr std::array<std::string_view, 3> ALLOWED = {"Data", "Source", "Alternative"};
        if (relationship.empty()) {
            findings.push_back(warning("PDF-XML-AF-RELATIONSHIP",
                                       "Die eingebettete Rechnungsdatei nennt keine Beziehung zur PDF "
                                       "(AFRelationship); erwartet wird „Data“, „Source“ oder „Alternative“."));
        } else if (xmp.facturx_schema && profile && profile->without_lines && relationship != "Data") {
            // Factur-X: the XML of a profile without lines is no full invoice, only data.
            findings.push_back(warning("PDF-XML-AF-RELATIONSHIP", "Die eingebettete Rechnungsdatei steht als „" +
                                                                      relationship + "“ zur PDF; im Profil " +
                                                                      profile->name + " ist es „Data“."));
        } else if (std::find(ALLOWED.begin(), ALLOWED.end(), relationship) == ALLOWED.end()) {
            findings.push_back(warning("PDF-XML-AF-RELATIONSHIP",
                                       "Die eingebettete Rechnungsdatei steht als „" + relationship +
                                           "“ zur PDF; erwartet wird „Data“, „Source“ oder „Alternative“."));
        }
    }
    return findings;
}

}  // namespace kolvaro::pdf_consistency
