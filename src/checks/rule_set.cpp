#include "checks/rule_set.hpp"

#include <map>
#include <mutex>
#include <regex>
#include <tuple>

namespace kolvaro::checks {

extern const char* const EMBEDDED_LEVELS;  // embedded_tables.cpp, from data/levels.tsv

namespace {

constexpr std::string_view CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr std::string_view UBL_INVOICE_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view UBL_CREDIT_NOTE_NS = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Factur-X and ZUGFeRD 2.x name their profiles in the identifier; ZUGFeRD spells them with its
// own namespace, Factur-X with its own.
std::string profile_family(std::string_view id) {
    return contains(id, "zugferd.de") ? "ZUGFeRD" : "Factur-X";
}

// The releases of a rule family that this build carries, oldest first.
std::vector<std::string> releases_of(std::string_view name, Syntax syntax) {
    std::vector<std::string> out;
    for (const auto& t : embedded_tables()) {
        if (t.name == name && t.syntax == syntax) out.push_back(t.release);
    }
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return compare_releases(a, b) < 0; });
    return out;
}

std::string newest(std::string_view name, Syntax syntax) {
    auto all = releases_of(name, syntax);
    return all.empty() ? std::string() : all.back();
}

// "3.0" matches "3.0.2": the invoice names major and minor, the rules add their patch.
bool same_minor(std::string_view release, std::string_view minor) {
    return release == minor ||
           (release.starts_with(minor) && release.size() > minor.size() && release[minor.size()] == '.');
}

void plan_xrechnung(RuleSetChoice& choice, const std::string& id) {
    static const std::regex version(R"(xrechnung_(\d+)\.(\d+))");
    std::smatch m;
    const std::string low = lower(id);
    const bool extension = contains(low, "kosit:extension:xrechnung");
    const bool cvd = contains(low, "xrechnung:cvd");
    std::string minor = "3.0";
    if (std::regex_search(low, m, version)) minor = m[1].str() + "." + m[2].str();
    choice.name = "XRechnung " + minor;
    if (extension) choice.name += " (Extension)";
    if (cvd) choice.name += " (saubere Fahrzeuge)";

    choice.tables.push_back({"EN 16931", newest("EN 16931", choice.syntax)});
    const auto releases = releases_of("XRechnung", choice.syntax);
    std::string release;
    for (const auto& r : releases) {
        if (same_minor(r, minor)) release = r;
    }
    if (release.empty() && !releases.empty()) {
        if (compare_releases(minor, releases.back()) > 0) {
            release = releases.back();
            choice.note = "Die Rechnung folgt XRechnung " + minor +
                          "; dieses Programm kennt die Regeln bis XRechnung " + release +
                          " und prüft mit diesen, der neuesten Fassung, die es kennt.";
        } else {
            choice.note = "Für XRechnung " + minor + " sind keine Regeln hinterlegt; geprüft wurde nur nach EN 16931.";
        }
    }
    if (!release.empty()) choice.tables.push_back({"XRechnung", release});
    // The reference configuration of XRechnung 3.0 sets its own levels for some rules; an
    // invoice of a later release is judged by those rules and so by their levels too.
    if (!release.empty() && compare_releases(release, "3.0") >= 0) {
        choice.scenario = extension ? "extension" : cvd ? "cvd" : "cius";
    }
}

struct LevelKey {
    std::string scenario, document, rule;
    friend bool operator<(const LevelKey& a, const LevelKey& b) {
        return std::tie(a.scenario, a.document, a.rule) < std::tie(b.scenario, b.document, b.rule);
    }
};

const std::map<LevelKey, Level>& levels() {
    static const std::map<LevelKey, Level> table = [] {
        std::map<LevelKey, Level> out;
        std::string_view text = EMBEDDED_LEVELS;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line.front() == '#') continue;
            std::vector<std::string> f;
            std::size_t a = 0;
            for (;;) {
                std::size_t b = line.find('\t', a);
                f.emplace_back(line.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
                if (b == std::string_view::npos) break;
                a = b + 1;
            }
            if (f.size() != 5 || f[0] != "level") continue;
            const Level level = f[4] == "error"     ? Level::error
                                : f[4] == "warning" ? Level::warning
                                                    : Level::information;
            out[{f[1], f[2], f[3]}] = level;
        }
        return out;
    }();
    return table;
}

}  // namespace

std::string specification_identifier(reader::Element root, Syntax syntax) {
    if (syntax == Syntax::cii) {
        auto context = reader::child(root, "ExchangedDocumentContext");
        return std::string(reader::trim(
            reader::child(reader::child(context, "GuidelineSpecifiedDocumentContextParameter"), "ID").text()));
    }
    return std::string(reader::trim(reader::child(root, "CustomizationID").text()));
}

Level scenario_level(const std::string& scenario, reader::Element root, Syntax syntax, const std::string& rule,
                     Level own) {
    if (scenario.empty()) return own;
    const std::string document =
        syntax == Syntax::cii ? "cii" : (root && root.local() == "CreditNote" ? "ubl-creditnote" : "ubl-invoice");
    auto it = levels().find({scenario, document, rule});
    return it == levels().end() ? own : it->second;
}

RuleSetChoice choose_rule_set(reader::Element root) {
    RuleSetChoice choice;
    if (!root) {
        choice.not_checked_name = "keine Rechnungs-XML";
        choice.reason = "Die Datei enthält keine Rechnungs-XML, die sich prüfen ließe.";
        return choice;
    }
    const std::string_view local = root.local();
    const std::string_view ns = reader::namespace_uri(root.tag());
    if (local == "CrossIndustryDocument") {
        choice.not_checked_name = "ZUGFeRD 1.0";
        choice.reason =
            "ZUGFeRD 1.0 ist älter als die europäische Norm EN 16931; für dieses Format gibt "
            "es keine geltenden Prüfregeln.";
        return choice;
    }
    if (local == "CrossIndustryInvoice" && ns == CII_NS) {
        choice.syntax = Syntax::cii;
    } else if ((local == "Invoice" && ns == UBL_INVOICE_NS) || (local == "CreditNote" && ns == UBL_CREDIT_NOTE_NS)) {
        choice.syntax = Syntax::ubl;
    } else {
        choice.not_checked_name = "kein CII- oder UBL-Dokument";
        choice.reason =
            "Das Wurzelelement „" + std::string(local) +
            "“ gehört weder zu CII noch zu UBL; die Regeln der EN 16931 gelten nur für diese beiden Formate.";
        return choice;
    }
    choice.checked = true;
    const std::string id = specification_identifier(root, choice.syntax);
    const std::string low = lower(id);
    const std::string en16931 = newest("EN 16931", choice.syntax);

    if (contains(low, "xrechnung")) {
        plan_xrechnung(choice, id);
        return choice;
    }
    if (choice.syntax == Syntax::cii) {
        // The Factur-X / ZUGFeRD profiles other than EN 16931 have rules of their own in place of
        // those of the norm.
        static const std::regex basic(R"((factur-x\.eu:1p0|zugferd\.de:2p0):basic$)");
        const char* profile = nullptr;
        const char* shown = nullptr;
        if (contains(low, "minimum")) {
            profile = "Factur-X MINIMUM", shown = "MINIMUM";
        } else if (contains(low, "basicwl")) {
            profile = "Factur-X BASIC WL", shown = "BASIC WL";
        } else if (contains(low, "extended")) {
            profile = "Factur-X EXTENDED", shown = "EXTENDED";
        } else if (std::regex_search(low, basic)) {
            profile = "Factur-X BASIC", shown = "BASIC";
        }
        if (profile) {
            choice.name = profile_family(low) + " " + shown;
            const std::string release = newest(profile, Syntax::cii);
            if (!release.empty()) {
                choice.tables.push_back({profile, release});
                return choice;
            }
        }
    }
    choice.name = "EN 16931";
    choice.tables.push_back({"EN 16931", en16931});
    if (choice.syntax == Syntax::ubl && contains(low, "peppol.eu:2017:poacc:billing")) {
        choice.name = "Peppol BIS Billing 3.0";
        const std::string peppol = newest("Peppol BIS Billing", Syntax::ubl);
        if (!peppol.empty()) choice.tables.push_back({"Peppol BIS Billing", peppol});
    }
    return choice;
}

}  // namespace kolvaro::checks
