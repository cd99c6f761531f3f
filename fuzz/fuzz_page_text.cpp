// Untrusted page text and XMP: the comparison with an invoice's terms and the reading of XMP never
// throw (XMP that is no XML is "not readable") and never crash, whatever the pages say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "pdf_consistency/facturx_facts.hpp"
#include "reader/xml_parse.hpp"

namespace {

constexpr const char* INVOICE = R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
  xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
  xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>RE-2025-0042</cbc:ID><cbc:IssueDate>2025-03-14</cbc:IssueDate><cbc:DueDate>2025-03-28</cbc:DueDate>
  <cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>DE123456789</cbc:CompanyID></cac:PartyTaxScheme>
  <cac:PartyLegalEntity><cbc:RegistrationName>Kaufhaus Muster GmbH</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>
  <cac:PaymentMeans><cbc:PaymentMeansCode>58</cbc:PaymentMeansCode><cac:PayeeFinancialAccount><cbc:ID>DE89370400440532013000</cbc:ID></cac:PayeeFinancialAccount></cac:PaymentMeans>
  <cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID="EUR">1234.50</cbc:TaxInclusiveAmount>
  <cbc:PayableAmount currencyID="EUR">1234.50</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace kolvaro;
    static const auto tree = reader::safe_parse_xml(INVOICE);
    static const model::Invoice invoice = model::build_invoice(tree->root());
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    pdf_consistency::PageText pages;
    pages.read = true;
    pages.pages = {std::string(data), std::string(data.substr(0, data.size() / 2))};
    const auto result = pdf_consistency::compare(invoice, pages);
    pdf_consistency::findings_of(result);
    pdf_consistency::payment_context_of(result);
    pdf_consistency::read_xmp(data);
    return 0;
}
