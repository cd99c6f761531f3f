// Checking time beyond the load, over documents already in memory: the whole layered check
// (XML Schema, then the rules), each layer alone, each rule table of the invoice's rule sets
// alone, and beside them a bare expat parse of the same bytes (what xmlwf does), the yardstick.
// Before the runs it prints how long the first use of every embedded rule table takes (reading
// and compiling it, once per process).
//
//   build/bin/check_bench [benchmark flags] [FILE...]
//
// Without FILE it takes a typical CII and UBL invoice of the corpus, and that CII invoice with
// 10,000 and 80,000 lines of eight findings each (the cost of many findings among siblings).
// bench/compare_check.py runs it over large invoices beside the official stylesheets.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "checks/rule_set.hpp"
#include "checks/rule_tables.hpp"
#include "grown_invoice.hpp"
#include "loaded_document.hpp"
#include "reader/invoice_document.hpp"
#include "schema/validate.hpp"

namespace {

namespace fs = std::filesystem;

void expat_parse(benchmark::State& state, std::shared_ptr<const std::string> bytes) {
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '}');
        const auto status = XML_Parse(parser, bytes->data(), static_cast<int>(bytes->size()), XML_TRUE);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes->size()));
}

void schema_step(benchmark::State& state, std::shared_ptr<const kolvaro::reader::InvoiceDocument> document) {
    const auto choice = kolvaro::schema::choose_schema(document->root());
    std::size_t errors = 0;
    for (auto _ : state) {
        const auto outcome = kolvaro::schema::validate(document->xml_bytes, choice.schema, document->tree.get());
        errors = outcome.error_count;
        benchmark::DoNotOptimize(errors);
    }
    state.counters["schema_errors"] = static_cast<double>(errors);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document->xml_bytes.size()));
}

void rules_only(benchmark::State& state, std::shared_ptr<const kolvaro::reader::InvoiceDocument> document) {
    for (auto _ : state) {
        const auto result = kolvaro::checks::check_invoice(document->root());
        benchmark::DoNotOptimize(result.findings.size());
    }
}

// One rule table over the tree, without the rest of the check.
void run_table(benchmark::State& state, std::shared_ptr<const kolvaro::reader::InvoiceDocument> document,
               const kolvaro::checks::RuleTable* table) {
    std::size_t findings = 0;
    for (auto _ : state) {
        std::vector<kolvaro::checks::Finding> out;
        kolvaro::checks::run_rule_table(*table, document->root(), out);
        findings = out.size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}

void check_document(benchmark::State& state, std::shared_ptr<const kolvaro::reader::InvoiceDocument> document) {
    std::size_t findings = 0;
    for (auto _ : state) {
        const auto result = kolvaro::checks::check_invoice(*document);
        findings = result.findings.size() + result.not_listed.count();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["elements"] = static_cast<double>(document->element_count());
    state.counters["findings"] = static_cast<double>(findings);
}

void load_and_check(benchmark::State& state, fs::path path) {
    for (auto _ : state) {
        const auto document = kolvaro::reader::load_invoice(path);
        const auto result = kolvaro::checks::check_invoice(document);
        benchmark::DoNotOptimize(result.findings.size());
    }
}

// The invoice with its lines replaced by `lines` lines that each break eight rules (BR-21, BR-23,
// BR-24, BR-25, BR-S-05, BR-41, BR-42, BR-CO-23), written with short prefixes so that 80,000 of
// them stay under the reader's size limit.
std::string lines_with_findings(const std::string& xml, std::size_t lines) {
    const std::string open = "<ram:IncludedSupplyChainTradeLineItem>";
    const std::string close = "</ram:IncludedSupplyChainTradeLineItem>";
    const auto first = xml.find(open);
    const auto last = xml.rfind(close);
    const auto declaration = xml.find("xmlns:udt=");
    if (first == std::string::npos || last == std::string::npos || declaration == std::string::npos) return xml;
    const std::string line =
        "<r:IncludedSupplyChainTradeLineItem><r:SpecifiedLineTradeAgreement><r:NetPriceProductTradePrice>"
        "<r:ChargeAmount>1</r:ChargeAmount></r:NetPriceProductTradePrice></r:SpecifiedLineTradeAgreement>"
        "<r:SpecifiedLineTradeDelivery><r:BilledQuantity>2</r:BilledQuantity></r:SpecifiedLineTradeDelivery>"
        "<r:SpecifiedLineTradeSettlement><r:ApplicableTradeTax><r:TypeCode>VAT</r:TypeCode><r:CategoryCode>S"
        "</r:CategoryCode></r:ApplicableTradeTax><r:SpecifiedTradeAllowanceCharge><r:ChargeIndicator><u:Indicator>"
        "false</u:Indicator></r:ChargeIndicator></r:SpecifiedTradeAllowanceCharge></r:SpecifiedLineTradeSettlement>"
        "</r:IncludedSupplyChainTradeLineItem>\n";
    std::string out = xml.substr(0, declaration);
    out +=
        "xmlns:r=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\" "
        "xmlns:u=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\" ";
    out += xml.substr(declaration, first - declaration);
    out.reserve(out.size() + lines * line.size() + xml.size());
    for (std::size_t i = 0; i < lines; ++i) out += line;
    out += xml.substr(last + close.size());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        const auto start = std::chrono::steady_clock::now();
        std::size_t patterns = 0;
        for (const auto& info : kolvaro::checks::embedded_tables()) {
            patterns += kolvaro::checks::rule_table(info.name, info.release, info.syntax)->patterns.size();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::cerr << "first use of all " << kolvaro::checks::embedded_tables().size() << " rule tables (" << patterns
                  << " patterns): " << ms << " ms\n";
    }
    std::vector<fs::path> files(argv + 1, argv + argc);
    if (files.empty()) {
        const fs::path corpus = fs::path(KOLVARO_CORPUS_DIR);
        files = {corpus / "eInvoicing-EN16931/cii/examples/CII_example1.xml",
                 corpus / "eInvoicing-EN16931/ubl/examples/ubl-tc434-example1.xml",
                 corpus / "zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf"};
    }
    const fs::path generated_dir = fs::temp_directory_path() / "kolvaro-check-bench";
    if (argc == 1) {
        const std::string example = kolvaro::bench::read_file(files.front());
        fs::create_directories(generated_dir);
        for (const std::size_t lines : {std::size_t{10'000}, std::size_t{80'000}}) {
            const fs::path path = generated_dir / ("lines_with_findings_" + std::to_string(lines) + ".xml");
            std::ofstream(path, std::ios::binary) << lines_with_findings(example, lines);
            files.push_back(path);
        }
    }
    for (const auto& file : files) {
        const auto document = kolvaro::bench::loaded_document(file);
        if (!document) return 1;
        const std::string name = file.filename().string();
        if (document->has_xml()) {
            const auto bytes = std::make_shared<const std::string>(document->xml_bytes.whole());
            benchmark::RegisterBenchmark(("expat/" + name).c_str(), expat_parse, bytes)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("schema/" + name).c_str(), schema_step, document)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("rules/" + name).c_str(), rules_only, document)->Unit(benchmark::kMillisecond);
        const auto choice = kolvaro::checks::choose_rule_set(document->root());
        for (const auto& planned : choice.tables) {
            const auto* table = kolvaro::checks::rule_table(planned.name, planned.release, choice.syntax);
            if (!table) continue;
            benchmark::RegisterBenchmark(("table/" + planned.name + " " + planned.release + "/" + name).c_str(),
                                         run_table, document, table)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("check/" + name).c_str(), check_document, document)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load+check/" + name).c_str(), load_and_check, file)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    if (argc == 1) fs::remove_all(generated_dir);
    benchmark::Shutdown();
    return 0;
}
