// Checking time beyond the load: check_invoice over trees already in memory.
//
//   build/bin/check_bench [benchmark flags] [FILE...]
//
// Without FILE it takes a typical CII and UBL invoice of the corpus. bench/compare_check.py runs
// it over large invoices beside the official stylesheets.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "reader/invoice_document.hpp"

namespace {

namespace fs = std::filesystem;

// Times the rules alone. The tree was parsed once in main, and the shared pointer bound to the
// registered benchmark keeps it alive until the run, so no iteration pays for reading or parsing.
void check_document(benchmark::State& state, std::shared_ptr<const kolvaro::reader::InvoiceDocument> document) {
    std::size_t findings = 0;
    for (auto _ : state) {
        const auto result = kolvaro::checks::check_invoice(document->root());
        findings = result.findings.size();
        // Makes the count an observable result, so the optimizer cannot drop it as unused.
        benchmark::DoNotOptimize(findings);
    }
    state.counters["elements"] = static_cast<double>(document->element_count());
    state.counters["findings"] = static_cast<double>(findings);
}

// Loads the file anew in each iteration; subtracting the check/ time of the same file leaves
// roughly the cost of loading.
void load_and_check(benchmark::State& state, fs::path path) {
    for (auto _ : state) {
        const auto document = kolvaro::reader::load_invoice(path);
        const auto result = kolvaro::checks::check_invoice(document.root());
        benchmark::DoNotOptimize(result.findings.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must follow Initialize, which removes the flags it recognises and lowers argc: with
    // "--benchmark_filter=load a.xml" only a.xml is left here.
    std::vector<fs::path> files(argv + 1, argv + argc);
    if (files.empty()) {
        const fs::path corpus = fs::path(KOLVARO_CORPUS_DIR);
        files = {corpus / "eInvoicing-EN16931/cii/examples/CII_example1.xml",
                 corpus / "eInvoicing-EN16931/ubl/examples/ubl-tc434-example1.xml",
                 corpus / "zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf"};
    }
    for (const auto& file : files) {
        std::shared_ptr<const kolvaro::reader::InvoiceDocument> document;
        // Every file is loaded before RunSpecifiedBenchmarks, so one unreadable file ends the
        // program with 1 before anything is timed.
        try {
            document = std::make_shared<const kolvaro::reader::InvoiceDocument>(kolvaro::reader::load_invoice(file));
        } catch (const std::exception& error) {
            std::cerr << file.string() << ": " << error.what() << '\n';
            return 1;
        }
        const std::string name = file.filename().string();
        benchmark::RegisterBenchmark(("check/" + name).c_str(), check_document, document)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load+check/" + name).c_str(), load_and_check, file)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
