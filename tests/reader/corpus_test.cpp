// Real invoices we did not write. Skipped where the corpus folder is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::reader {
namespace {

namespace fs = std::filesystem;

const fs::path CORPUS = KOLVARO_CORPUS_DIR;

TEST(Corpus, EveryFileLoadsOrIsRefusedWithAMessage) {
    if (!fs::is_directory(CORPUS)) GTEST_SKIP() << "no corpus at " << CORPUS;
    int loaded = 0;
    for (const auto& entry : fs::recursive_directory_iterator(CORPUS)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        try {
            const auto doc = load_invoice(entry.path());
            ++loaded;
            EXPECT_EQ(doc.has_xml(), !doc.xml_bytes.empty());
            if (doc.has_xml()) {
                EXPECT_FALSE(doc.xml_text().empty());
                EXPECT_FALSE(doc.format_name().empty());
            }
        } catch (const InvoiceReadError& e) {
            EXPECT_NE(std::string(e.what()), "");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected " << e.what();
        }
    }
    EXPECT_GT(loaded, 40);
}

// Facts recorded for each corpus file by an independent tool.
TEST(Corpus, AgreesWithTheRecordedFacts) {
    std::ifstream in(CORPUS / "expected.jsonl");
    if (!in) GTEST_SKIP() << "no expected.jsonl in " << CORPUS;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto fact = nlohmann::json::parse(line);
        const auto rel = fact["path"].get<std::string>();
        SCOPED_TRACE(rel);
        const auto error = fact["error"].is_string() ? fact["error"].get<std::string>() : "";
        const bool pdf = fact["kind"] == "pdf";
        if (!error.empty() && (error.starts_with("qpdf:") || !pdf)) {
            try {
                load_invoice(CORPUS / rel);
                ADD_FAILURE() << "loaded";
            } catch (const InvoiceReadError& e) {
                const std::string message = e.what();
                if (pdf) {
                    EXPECT_TRUE(message.starts_with("Die PDF-Datei konnte nicht geöffnet werden: ")) << message;
                } else {
                    // The recorded text is the parser's English; ours is German with the
                    // same line and column.
                    const auto at = error.rfind(": line ");
                    ASSERT_NE(at, std::string::npos) << error;
                    std::string place = error.substr(at + 2);
                    place.replace(0, 4, "Zeile");
                    place.replace(place.find("column"), 6, "Spalte");
                    EXPECT_TRUE(message.starts_with("Die XML-Datei ist nicht wohlgeformt: ")) << message;
                    EXPECT_TRUE(message.ends_with(": " + place)) << message;
                }
            }
            ++checked;
            continue;
        }
        const auto doc = load_invoice(CORPUS / rel);
        if (pdf) {
            std::vector<std::pair<std::string, std::size_t>> recorded, listed;
            bool other_tool = false;  // lists files sorted by name, not in tree order
            for (const auto& f : fact["embedded_files"]) {
                recorded.emplace_back(f["name"].get<std::string>(), f["size"].get<std::size_t>());
                other_tool = other_tool || f.contains("extracted_with");
            }
            for (const auto& a : doc.attachments) listed.emplace_back(a.name, a.size);
            if (other_tool) std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, recorded);
        }
        if (!error.empty() || fact["root_local"].is_null()) {
            // The recorded invoice XML does not parse, so it cannot be the document's.
            EXPECT_FALSE(doc.has_xml());
        } else {
            ASSERT_TRUE(doc.has_xml());
            if (pdf) {
                EXPECT_EQ(doc.xml_name, fact["invoice_xml"].get<std::string>());
            }
            EXPECT_EQ(doc.root().local(), fact["root_local"].get<std::string>());
            EXPECT_EQ(namespace_uri(doc.root().tag()), fact["root_ns"].get<std::string>());
            EXPECT_EQ(doc.element_count(), fact["element_count"].get<std::size_t>());
        }
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace kolvaro::reader
