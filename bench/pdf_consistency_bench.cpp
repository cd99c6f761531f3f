// What comparing a PDF invoice's pages with its XML costs beside opening it: load_invoice alone,
// the whole comparison (page text, terms, Factur-X facts), and the terms alone over text read
// once. The window runs the comparison beside the other pieces of a load, so the whole
// comparison is the most it can add.
//
//   build/bin/pdf_consistency_bench [benchmark flags] [PDF...]
//
// Without PDF it takes the example ZUGFeRD invoice and three of the corpus, one with an ICC
// output intent (whose colour transform Poppler builds for every document it reads).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "loaded_document.hpp"
#include "model/invoice.hpp"
#include "pdf_consistency/consistency.hpp"
#include "reader/invoice_document.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kolvaro;

void load(benchmark::State& state, fs::path path) {
    for (auto _ : state) {
        const auto document = reader::load_invoice(path);
        benchmark::DoNotOptimize(document.element_count());
    }
}

void whole_comparison(benchmark::State& state, std::shared_ptr<const reader::InvoiceDocument> document) {
    std::size_t terms = 0;
    for (auto _ : state) {
        const auto result = pdf_consistency::check_document(*document);
        terms = result.terms.size();
        benchmark::DoNotOptimize(terms);
    }
    state.counters["terms"] = static_cast<double>(terms);
}

void terms_only(benchmark::State& state, std::shared_ptr<const reader::InvoiceDocument> document) {
    const auto pages = pdf_consistency::read_page_text(document->source_path);
    const model::Invoice invoice = model::build_invoice(document->root(), 0);
    for (auto _ : state) {
        const auto result = pdf_consistency::compare(invoice, pages);
        benchmark::DoNotOptimize(result.terms.size());
    }
    state.counters["pages"] = static_cast<double>(pages.pages.size());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<fs::path> files(argv + 1, argv + argc);
    if (files.empty()) {
        const fs::path corpus = fs::path(KOLVARO_CORPUS_DIR);
        files = {fs::path(KOLVARO_EXAMPLES_DIR) / "rechnung-zugferd.pdf",
                 corpus / "zugferd-corpus/XML-Rechnung/FX/EN16931_Elektron.pdf",
                 corpus / "zugferd-corpus/ZUGFeRDv2/fail/MustangRE-20171118_506_ZUGFeRD1and2.pdf",
                 corpus / "mustangproject/library/src/test/resources/EXTENDED_Fremdwaehrung_wdis_fx-pdfa4.pdf"};
    }
    for (const auto& file : files) {
        const auto document = bench::loaded_document(file);
        if (!document) return 1;
        const std::string name = file.filename().string();
        benchmark::RegisterBenchmark(("load_invoice/" + name).c_str(), load, file)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("comparison/" + name).c_str(), whole_comparison, document)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("terms_only/" + name).c_str(), terms_only, document)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
