// The attachments inside an invoice XML: finding and decoding them in a parsed tree, the parse
// kept out of the timing. The invoice carries one PDF-sized attachment of 36 MB base64 (27 MB
// decoded, the most a 50 MB XML leaves room for beside the rest), wrapped at 76 characters as mail
// programs write it, and the EPC payload with its QR code for comparison.
//   build/bin/xml_attachments_bench [--benchmark_…]
#include <benchmark/benchmark.h>

#include "model/invoice.hpp"
#include "payment/payment.hpp"
#include "reader/xml_attachments.hpp"
#include "reader/xml_parse.hpp"

#include <memory>
#include <string>

namespace {

std::string invoice_with_attachment(std::size_t encoded_bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string body;
    body.reserve(encoded_bytes + encoded_bytes / 76 * 2);
    for (std::size_t i = 0; i < encoded_bytes; ++i) {
        body.push_back(alphabet[(i * 7 + i / 13) % 64]);
        if (i % 76 == 75) body += "\r\n";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
  xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">
<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement>
<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>Anhang</ram:IssuerAssignedID>
<ram:AttachmentBinaryObject mimeCode="application/pdf" filename="anhang.pdf">)" +
           body + R"(</ram:AttachmentBinaryObject></ram:AdditionalReferencedDocument>
</ram:ApplicableHeaderTradeAgreement></rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)";
}

void read_attachments(benchmark::State& state) {
    const auto tree = kolvaro::reader::safe_parse_xml(invoice_with_attachment(36'000'000));
    std::size_t decoded = 0;
    for (auto _ : state) {
        const auto found = kolvaro::reader::read_xml_attachments(tree->root());
        decoded = found.files.front().data->size();
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 36'000'000);
    state.counters["decoded_bytes"] = static_cast<double>(decoded);
}
BENCHMARK(read_attachments)->Unit(benchmark::kMillisecond);

void qr_code(benchmark::State& state) {
    kolvaro::payment::Payment p;
    p.currency = "EUR";
    p.means_code = std::string("58");
    p.payee = "Lindenhof Büromöbel GmbH";
    p.iban = "DE89370400440532013000";
    p.bic = "COBADEFFXXX";
    p.amount_due_value = kolvaro::model::Decimal::parse("3334.10");
    p.remittance = std::string(140, 'R');
    for (auto _ : state) {
        const auto payload = kolvaro::payment::epc_payload(p);
        benchmark::DoNotOptimize(kolvaro::payment::qr_matrix(*payload).size);
    }
}
BENCHMARK(qr_code)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
