// Filling the business terms from an already parsed tree: build_invoice alone, the parse kept out
// of the timing, and the positions' line items read through the model one line at a time. Give large invoices as arguments (../shared/tools/make_large_invoice.py makes
// them); without any, the repository's two example invoices are grown to about 50 MB each by
// repeating their lines. Each iteration also frees the previous result, as opening the next file
// does.
//   build/bin/model_build_bench [--benchmark_…] [FILE...]
#include <benchmark/benchmark.h>

#include "grown_invoice.hpp"
#include "model/invoice.hpp"
#include "model/summary.hpp"
#include "reader/invoice_document.hpp"
#include "reader/xml_parse.hpp"

#include <cstdio>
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
};

std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

void add(const std::string& name, const std::string& xml) {
    Input in;
    in.name = name;
    in.bytes = xml.size();
    in.tree = kolvaro::reader::safe_parse_xml(xml);
    inputs().push_back(std::move(in));
}

void build(benchmark::State& state, const Input* in) {
    std::size_t lines = 0;
    for (auto _ : state) {
        kolvaro::model::Invoice inv = kolvaro::model::build_invoice(in->tree->root());
        lines = inv.lines.size();
        benchmark::DoNotOptimize(inv);
    }
    state.counters["elements"] = static_cast<double>(in->tree->element_count());
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["MB"] = static_cast<double>(in->bytes) / 1e6;
    // What the lines alone occupy: on a machine with slow page faults, touching it for the first
    // time is most of the figure.
    state.counters["lines_MB"] = static_cast<double>(lines * sizeof(kolvaro::model::InvoiceLine)) / 1e6;
}

// The positions table's reading: every line through the model's line reader, one at a time, as
// display texts; what the window does instead of building the whole model.
void line_items(benchmark::State& state, const Input* in) {
    std::size_t n = 0;
    for (auto _ : state) {
        n = 0;
        kolvaro::model::for_each_line_item(in->tree->root(), [&n](const kolvaro::model::LineItem& item) {
            benchmark::DoNotOptimize(item.line_total.data());
            ++n;
        });
    }
    state.counters["lines"] = static_cast<double>(n);
}

// The floor under build: as many default lines as the invoice has, allocated, constructed and
// freed, without reading anything. What build takes beyond this is the reading.
void default_lines(benchmark::State& state, const Input* in) {
    const std::size_t n = kolvaro::model::build_invoice(in->tree->root()).lines.size();
    for (auto _ : state) {
        std::vector<kolvaro::model::InvoiceLine> lines;
        lines.reserve(n);
        for (std::size_t i = 0; i < n; ++i) lines.emplace_back();
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const std::filesystem::path path(argv[i]);
            add(path.filename().string(), kolvaro::reader::load_invoice(path).xml_bytes.whole());
        }
    } else {
        const std::filesystem::path examples = std::filesystem::path(KOLVARO_SOURCE_ROOT) / "examples";
        constexpr std::size_t TARGET = 50'000'000;
        add("rechnung-cii grown",
            grown(read_file(examples / "rechnung-cii.xml"), "<ram:IncludedSupplyChainTradeLineItem>",
                  "</ram:IncludedSupplyChainTradeLineItem>", TARGET));
        add("rechnung-ubl grown",
            grown(read_file(examples / "rechnung-ubl.xml"), "<cac:InvoiceLine>", "</cac:InvoiceLine>", TARGET));
    }
    for (const Input& in : inputs()) {
        benchmark::RegisterBenchmark(("build_invoice/" + in.name).c_str(), build, &in)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("line_items/" + in.name).c_str(), line_items, &in)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("default_lines/" + in.name).c_str(), default_lines, &in)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
