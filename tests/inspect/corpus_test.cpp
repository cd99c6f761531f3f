// The reader, through kolvaro-inspect's record, against the facts that were computed
// independently for every file of the sample corpus (expected.jsonl beside the files).
// Skips cleanly when the corpus is not there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "inspect/describe.hpp"
#include "inspect_test_support.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {
namespace {

using test::CORPUS_DIR;
namespace fs = std::filesystem;
using Facts = nlohmann::json;

const fs::path FACTS_FILE = CORPUS_DIR / "expected.jsonl";

// One line of the facts; printed by its path so that test names stay short.
struct CorpusCase {
    Facts facts;
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.facts["path"]; }
};

std::vector<CorpusCase> load_facts() {
    std::vector<CorpusCase> all;
    std::ifstream in(FACTS_FILE);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.push_back({Facts::parse(line)});
    return all;
}

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The format names our rules allow, given what the facts know. The profile text of the rules
// covers every ID element, the guideline's among them, so a guideline naming XRechnung decides
// the name; otherwise another identifier may still mention a profile.
std::set<std::string> allowed_formats(const Facts& facts) {
    const std::string syntax = facts["syntax"];
    const std::string guideline =
        lower(facts["guideline_id"].is_string() ? facts["guideline_id"].get<std::string>() : std::string());
    const std::string root = facts["root_local"];
    const std::string ns = lower(facts["root_ns"].get<std::string>());
    const auto by_profile = [&](const char* xrechnung, const char* brand, const char* plain) -> std::set<std::string> {
        if (contains(guideline, "xrechnung")) return {xrechnung};
        if (brand && (contains(guideline, "factur-x") || contains(guideline, "zugferd"))) return {xrechnung, brand};
        return brand ? std::set<std::string>{xrechnung, brand, plain} : std::set<std::string>{xrechnung, plain};
    };
    if (syntax == "CII") return by_profile("XRechnung (CII)", "ZUGFeRD / Factur-X (CII)", "CII-Rechnung");
    if (syntax == "UBL-Invoice") return by_profile("XRechnung / UBL-Rechnung", nullptr, "UBL-Rechnung");
    if (syntax == "UBL-CreditNote") return by_profile("XRechnung / UBL-Gutschrift", nullptr, "UBL-Gutschrift");
    // The facts' "other" is namespace-strict; our names go by local name (and "ubl" in the
    // namespace), so only roots that our rules do not name are checked here.
    if (root == "CrossIndustryInvoice" || ((root == "Invoice" || root == "CreditNote") && contains(ns, "ubl")))
        return {};
    return {"XML-Dokument (" + root + ")"};
}

using NameSize = std::pair<std::string, std::size_t>;

// The facts list attachments in qpdf's sorted-key order, the reader in the order the name tree
// stores them; they differ only for an unsorted tree, so the lists are compared as sets.
template <class J>
std::vector<NameSize> sorted_name_sizes(const J& files) {
    std::vector<NameSize> list;
    for (const auto& file : files)
        list.emplace_back(file["name"].template get<std::string>(), file["size"].template get<std::size_t>());
    std::sort(list.begin(), list.end());
    return list;
}

const char* const NOT_WELL_FORMED = "Die XML-Datei ist nicht wohlgeformt: ";
const char* const DTD_REFUSED =
    "Die XML-Datei enthält eine DTD oder Entitätsdefinition und wird aus Sicherheitsgründen "
    "nicht geöffnet.";
const char* const PDF_NOT_OPENED = "Die PDF-Datei konnte nicht geöffnet werden: ";

class CorpusFacts : public ::testing::TestWithParam<CorpusCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFacts);

TEST_P(CorpusFacts, ReaderAgreesWithTheFacts) {
    const Facts& facts = GetParam().facts;
    const fs::path path = CORPUS_DIR / facts["path"].get<std::string>();
    const std::string kind = facts["kind"];
    const bool has_error = !facts["error"].is_null();
    const bool xml_parsed = !facts["root_local"].is_null();

    // A standalone XML the facts could not parse must fail with one of the XML messages.
    if (kind == "xml" && has_error) {
        const Inspection inspection = inspect_file(path);
        ASSERT_FALSE(inspection.ok) << to_line(inspection.record);
        const std::string error = inspection.record["error"];
        if (facts["doctype"] == true)
            EXPECT_EQ(error, DTD_REFUSED);
        else if (facts["size"] == 0)
            EXPECT_EQ(error, "Die XML-Datei ist leer.");
        else
            EXPECT_TRUE(error.starts_with(NOT_WELL_FORMED)) << error;
        return;
    }
    // A PDF that could not be opened at all.
    if (kind == "pdf" && facts["embedded_files"].is_null()) {
        const Inspection inspection = inspect_file(path);
        ASSERT_FALSE(inspection.ok) << to_line(inspection.record);
        const std::string error = inspection.record["error"];
        EXPECT_TRUE(error.starts_with(PDF_NOT_OPENED)) << error;
        return;
    }

    // Everything else opens. For a PDF whose embedded XML does not parse, the facts' error
    // describes that parse: such an XML is no candidate, and the PDF opens without invoice XML.
    reader::InvoiceDocument document;
    try {
        document = reader::load_invoice(path);
    } catch (const std::exception& error) {
        FAIL() << "Laden fehlgeschlagen: " << error.what();
    }
    const Json record = describe_document(document);
    SCOPED_TRACE(to_line(record));
    EXPECT_EQ(record["source_path"], path_text(fs::canonical(path)));

    if (xml_parsed) {
        EXPECT_EQ(record["has_xml"], true);
        EXPECT_EQ(record["root_local_name"], Json(facts["root_local"]));
        EXPECT_EQ(record["root_namespace"], Json(facts["root_ns"]));
        EXPECT_EQ(record["element_count"], Json(facts["element_count"]));
        const auto formats = allowed_formats(facts);
        if (!formats.empty()) {
            EXPECT_TRUE(formats.count(record["format"].get<std::string>())) << "Format: " << record["format"];
        }
    } else {
        EXPECT_EQ(record["has_xml"], false);
        EXPECT_EQ(record["format"], "PDF ohne Rechnungs-XML");
        EXPECT_TRUE(record["root_local_name"].is_null());
        EXPECT_EQ(record["element_count"], 0);
        EXPECT_EQ(document.xml_bytes, "");
    }

    if (kind == "xml") {
        EXPECT_EQ(record["xml_name"], path.filename().string());
        EXPECT_EQ(record["attachments"], Json::array());
        EXPECT_EQ(document.xml_bytes.size(), facts["size"].get<std::size_t>());
        EXPECT_EQ(document.xml_bytes, test::read_bytes(path));
        return;
    }

    EXPECT_EQ(sorted_name_sizes(record["attachments"]), sorted_name_sizes(facts["embedded_files"]));
    if (xml_parsed) {
        EXPECT_EQ(record["xml_name"], Json(facts["invoice_xml"]));
        for (const auto& file : facts["embedded_files"])
            if (file["name"] == facts["invoice_xml"]) {
                EXPECT_EQ(document.xml_bytes.size(), file["size"].get<std::size_t>());
            }
        // The chosen XML is one of the attachments, byte for byte.
        const bool among = std::any_of(document.attachments.begin(), document.attachments.end(), [&](const auto& file) {
            return file.name == document.xml_name && *file.bytes() == document.xml_bytes;
        });
        EXPECT_TRUE(among);
    } else {
        EXPECT_EQ(record["xml_name"], "");
    }
}

std::string case_name(const ::testing::TestParamInfo<CorpusCase>& info) {
    std::string name = std::to_string(info.index) + "_";
    const std::string path = info.param.facts["path"];
    const auto slash = path.rfind('/');
    for (char ch : path.substr(slash == std::string::npos ? 0 : slash + 1))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFacts, ::testing::ValuesIn(load_facts()), case_name);

TEST(Corpus, FactsArePresent) {
    if (!fs::exists(FACTS_FILE)) GTEST_SKIP() << "kein Korpus unter " << CORPUS_DIR;
    EXPECT_GT(load_facts().size(), 0u);
}

// Nothing in the corpus may crash the reader or the record: every XML or PDF, whatever the case
// of its extension, either loads completely or fails with a reading error.
TEST(Corpus, EveryFileLoadsOrFailsWithReadingError) {
    if (!fs::is_directory(CORPUS_DIR)) GTEST_SKIP() << "kein Korpus unter " << CORPUS_DIR;
    int visited = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CORPUS_DIR)) {
        const std::string ext = lower(entry.path().extension().string());
        if (!entry.is_regular_file() || (ext != ".xml" && ext != ".pdf")) continue;
        ++visited;
        SCOPED_TRACE(entry.path().string());
        try {
            const auto document = reader::load_invoice(entry.path());
            EXPECT_EQ(document.has_xml(), !document.xml_bytes.empty());
            if (document.has_xml()) {
                EXPECT_FALSE(document.xml_text().empty());
            }
            EXPECT_FALSE(to_line(describe_document(document)).empty());
        } catch (const reader::InvoiceReadError&) {
        } catch (const std::exception& error) {
            ADD_FAILURE() << "kein Lesefehler, sondern: " << error.what();
        }
    }
    EXPECT_GT(visited, 0);
}

}  // namespace
}  // namespace kolvaro::inspect
