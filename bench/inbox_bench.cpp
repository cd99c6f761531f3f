// Filling the inbox: a folder of typical invoices (the corpus's XML and PDF invoices, copied in
// turn under numbered names) read, checked and added to the table's model, as the page does it.
//
//   build/bin/inbox_bench [COUNT [THREADS]]     (defaults: 1000 invoices, 4 threads)
//
// Prints the seconds until the last row is in the model, the time to the first row, and the
// rows per second. The folder is made in the temporary directory and removed afterwards.

#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/inbox/inbox_model.hpp"
#include "app/inbox/inbox_run.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : 1000;
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 4;
    const fs::path corpus = KOLVARO_CORPUS_DIR;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".xml" || extension == ".pdf") && entry.file_size() < 2'000'000)
            sources.push_back(entry.path());
    }
    if (sources.empty()) {
        std::cerr << "no invoices under " << corpus << '\n';
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("kolvaro-inbox-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (std::size_t i = 0; i < count; ++i) {
        const fs::path& source = sources[i % sources.size()];
        fs::copy_file(source, folder / (std::to_string(i) + source.extension().string()));
    }
    kolvaro::app::InboxModel model;
    const auto start = Clock::now();
    double first_row = -1;
    bool finished = false;
    {
        kolvaro::app::InboxRun run({folder}, threads);
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kolvaro::app::InboxBatch batch = run.take();
            if (!batch.entries.empty()) {
                if (first_row < 0) first_row = std::chrono::duration<double>(Clock::now() - start).count();
                model.add(std::move(batch.entries));
            }
            finished = batch.finished;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(folder);
    std::cout << "files: " << count << " (from " << sources.size() << " corpus invoices), threads: " << threads
              << "\nrows: " << model.rowCount() << "\nfirst row after: " << first_row
              << " s\nall rows after: " << seconds << " s\nrows per second: " << model.rowCount() / seconds << '\n';
    return 0;
}
