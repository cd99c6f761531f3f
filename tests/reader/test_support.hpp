#pragma once
// What the reader's tests share: invoice XML and PDFs with files in them. Free of qpdf's headers;
// the tests that lay out a name tree node by node use pdf_builder.hpp.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_fixtures.hpp"

namespace kolvaro::reader::test {

namespace fs = std::filesystem;
using kolvaro::test::TempDir;

// A one-page PDF with the files in one name tree leaf, in this order, each with /UF and /F.
fs::path write_pdf(const TempDir& dir, std::string_view name,
                   const std::vector<std::pair<std::string, std::string>>& files);

inline constexpr const char* CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
inline constexpr const char* UBL_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";

inline std::string cii(std::string_view profile = "urn:cen.eu:en16931:2017") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsm:CrossIndustryInvoice xmlns:rsm=\"") + CII_NS +
           "\" xmlns:ram=\"urn:ram\"><rsm:ExchangedDocumentContext>"
           "<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" +
           std::string(profile) +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "</rsm:CrossIndustryInvoice>";
}

inline std::string ubl(std::string_view invoice_number = "R-1") {
    return std::string("<Invoice xmlns=\"") + UBL_NS + "\" xmlns:cbc=\"urn:cbc\"><cbc:ID>" +
           std::string(invoice_number) + "</cbc:ID></Invoice>";
}

}  // namespace kolvaro::reader::test
