// Building the readable invoice: the document of German texts from the model
// (readable_invoice_of, model included), the rich text the tab shows (make_text_document) and
// the PDF (print_readable into a PDF in memory), each from an already parsed tree. Give invoices
// as arguments; without any, the two example invoices as they are and grown to about 50 MB each
// by repeating their lines (../shared/tools/make_large_invoice.py makes others).
//   QT_QPA_PLATFORM=offscreen build/bin/readable_bench [--benchmark_…] [FILE...]
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextDocument>

#include "grown_invoice.hpp"
#include "app/print/readable_print.hpp"
#include "app/print/readable_text_document.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/invoice_document.hpp"
#include "reader/xml_parse.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using kolvaro::bench::grown;
using kolvaro::bench::read_file;

namespace {

struct Input {
    std::string name;
    std::shared_ptr<const kolvaro::reader::XmlTree> tree;
    std::size_t bytes = 0;
    bool large = false;
};

std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

void add(const std::string& name, const std::string& xml) {
    Input in;
    in.name = name;
    in.bytes = xml.size();
    in.large = xml.size() > 5'000'000;
    in.tree = kolvaro::reader::safe_parse_xml(xml);
    inputs().push_back(std::move(in));
}

void counters(benchmark::State& state, const Input* in, const kolvaro::readable::ReadableInvoice& invoice) {
    std::size_t rows = 0;
    for (const auto& section : invoice.sections)
        for (const auto& part : section.parts)
            if (const auto* table = std::get_if<kolvaro::readable::Table>(&part)) rows += table->rows.size();
    state.counters["MB"] = static_cast<double>(in->bytes) / 1e6;
    state.counters["rows"] = static_cast<double>(rows);
}

void readable_document(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        auto invoice = kolvaro::readable::readable_invoice_of(in->tree->root());
        benchmark::DoNotOptimize(invoice);
    }
    counters(state, in, kolvaro::readable::readable_invoice_of(in->tree->root()));
}

void rich_text(benchmark::State& state, const Input* in) {
    const auto invoice = kolvaro::readable::readable_invoice_of(in->tree->root());
    for (auto _ : state) {
        auto document = kolvaro::app::make_text_document(invoice, kolvaro::app::DocumentUse::Screen);
        benchmark::DoNotOptimize(document.get());
    }
    counters(state, in, invoice);
}

// What the tab does when first shown: the model, the document and its layout at a window's width.
void tab_first_shown(benchmark::State& state, const Input* in) {
    for (auto _ : state) {
        const auto invoice = kolvaro::readable::readable_invoice_of(in->tree->root());
        auto document = kolvaro::app::make_text_document(invoice, kolvaro::app::DocumentUse::Screen);
        document->setTextWidth(1200);
        benchmark::DoNotOptimize(document->size());
    }
}

void pdf(benchmark::State& state, const Input* in) {
    const auto invoice = kolvaro::readable::readable_invoice_of(in->tree->root());
    int pages = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        pages = kolvaro::app::print_readable(invoice, writer);
    }
    state.counters["pages"] = pages;
    counters(state, in, invoice);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const std::filesystem::path path(argv[i]);
            add(path.filename().string(), kolvaro::reader::load_invoice(path).xml_bytes.whole());
        }
    } else {
        const std::filesystem::path examples = std::filesystem::path(KOLVARO_SOURCE_ROOT) / "examples";
        const std::string cii = read_file(examples / "rechnung-cii.xml");
        const std::string ubl = read_file(examples / "rechnung-ubl.xml");
        add("rechnung-cii", cii);
        add("rechnung-ubl", ubl);
        constexpr std::size_t TARGET = 50'000'000;
        add("rechnung-cii grown",
            grown(cii, "<ram:IncludedSupplyChainTradeLineItem>", "</ram:IncludedSupplyChainTradeLineItem>", TARGET));
    }
    for (const Input& in : inputs()) {
        const auto unit = benchmark::kMillisecond;
        auto* const a = benchmark::RegisterBenchmark(("readable_document/" + in.name).c_str(), readable_document, &in);
        auto* const b = benchmark::RegisterBenchmark(("rich_text/" + in.name).c_str(), rich_text, &in);
        auto* const c = benchmark::RegisterBenchmark(("tab_first_shown/" + in.name).c_str(), tab_first_shown, &in);
        for (auto* bench : {a, b, c}) {
            bench->Unit(unit);
            if (in.large) bench->Iterations(1);
        }
        // The export lays out and paints page by page: linear in the lines, also for the large ones.
        auto* const d = benchmark::RegisterBenchmark(("pdf/" + in.name).c_str(), pdf, &in)->Unit(unit);
        if (in.large) d->Iterations(1);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
