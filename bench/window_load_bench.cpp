// Whole-window figures: constructing and showing the window; then for each file given, a bare
// expat parse of its bytes (no handlers, the floor of any reading), and load_path from the call
// until every tab has been shown once with the document in it (each tab's time and the peak after
// it are printed too), with the longest stretch the UI
// thread was busy during that time (a 5 ms heartbeat timer records its longest gap) and the peak
// memory; then find_next over the whole content tree for each search term given. --cancel-after
// cancels a load still running after that many milliseconds and says how soon it ended;
// --zoom-steps times the PDF tab's first page and that many zoom steps after it. --rounds N opens
// the files N times over and prints the resident memory after each round, once the previous
// document is freed (a large and a small file: what the window keeps after large files). Run
// offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/window_load_bench [--search TERM]... [--cancel-after MS]
//                                                         [--zoom-steps N] [--rounds N] FILE...
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

#include "app/platform/memory.hpp"
#include "app/tabs/content/content_tab.hpp"
#include "app/tabs/pdf/pdf_tab.hpp"
#include "app/tabs/readable/readable_tab.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"

namespace {

// The resident set now, from /proc (Linux); -1 where there is none.
double resident_megabytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    if (!(statm >> pages >> resident)) return -1;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss counts kibibytes; megabytes here are 10^6 bytes, as the file sizes beside them.
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6;
}

// Milliseconds of XML_Parse over the whole file, after reading it; -1 when it is no XML.
long long bare_expat_parse(const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QElapsedTimer clock;
    clock.start();
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? clock.elapsed() : -1;
}

// The longest time between two beats of a timer on the UI thread: how long the thread was held.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 gap = since_.restart();
            longest_ = std::max(longest_, gap);
            recent_ = std::max(recent_, gap);
        });
    }
    void start() {
        longest_ = 0;
        recent_ = 0;
        since_.start();
        timer_.start();
    }
    qint64 longest() const { return std::max(longest_, since_.elapsed()); }
    // The longest since the last call.
    qint64 take_recent() {
        const qint64 recent = std::max(recent_, since_.elapsed());
        recent_ = 0;
        return recent;
    }
    qint64 stop() {
        timer_.stop();
        return longest();
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 recent_ = 0;
};

// Waits until the PDF tab has drawn what was last asked for; false after ten minutes.
bool wait_for_page(kolvaro::app::PdfTab* tab) {
    QElapsedTimer waited;
    waited.start();
    while (tab->rendering() || tab->render_pending()) {
        if (waited.elapsed() > 600'000) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The PDF tab's first page, then `steps` zoom steps 50 ms apart as a user clicking on: how long
// until the newest page is on the canvas, and the longest UI stretch meanwhile.
void measure_page_drawing(kolvaro::app::InvoiceViewer& viewer, Heartbeat& heartbeat, const char* file, int steps) {
    kolvaro::app::PdfTab* const tab = viewer.pdf_tab();
    viewer.notebook()->setCurrentWidget(tab);
    QElapsedTimer clock;
    clock.start();
    heartbeat.start();
    const bool first = wait_for_page(tab);
    std::printf("%s: first page %s after %lld ms, longest UI stretch %lld ms\n", file, first ? "drawn" : "not drawn",
                static_cast<long long>(clock.elapsed()), static_cast<long long>(heartbeat.take_recent()));
    clock.restart();
    for (int step = 0; step < steps; ++step) {
        tab->change_pdf_zoom(1.25);
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 50) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const bool last = wait_for_page(tab);
    std::printf("%s: %d zoom steps, newest page %s after %lld ms, longest UI stretch %lld ms, zoom %.0f %%\n", file,
                steps, last ? "drawn" : "not drawn", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(heartbeat.take_recent()), tab->pdf_zoom() * 100);
    heartbeat.stop();
}

// Opens the files `rounds` times over, each shown in full, and prints the resident memory after
// each round, once the document before is freed: what the window keeps.
void run_rounds(kolvaro::app::InvoiceViewer& viewer, const std::vector<const char*>& files, int rounds) {
    const auto settle = [] {
        // The previous document is freed on a thread of its own; give it time to finish.
        for (int i = 0; i < 40; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 25);
            usleep(25'000);
        }
    };
    std::printf("rounds: before the first %.1f MB\n", resident_megabytes());
    for (int round = 1; round <= rounds; ++round) {
        for (const char* file : files) {
            QEventLoop loop;
            const auto done =
                QObject::connect(&viewer, &kolvaro::app::InvoiceViewer::load_finished, &loop, &QEventLoop::quit);
            viewer.load_path(file);
            if (viewer.load_in_progress()) loop.exec();
            QObject::disconnect(done);
            QTabWidget* const notebook = viewer.notebook();
            for (int tab = 0; tab < notebook->count(); ++tab) {
                notebook->setCurrentIndex(tab);
                QApplication::processEvents();
                while (notebook->currentWidget() == viewer.readable_tab() && viewer.readable_tab()->building())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
            notebook->setCurrentIndex(0);
        }
        settle();
#if defined(__GLIBC__)
        const struct mallinfo2 heap = mallinfo2();
        std::printf("round %d: resident %.1f MB, peak %.1f MB, heap in use %.1f MB, free in the heap %.1f MB\n", round,
                    resident_megabytes(), peak_megabytes(), static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6,
                    static_cast<double>(heap.fordblks) / 1e6);
#else
        std::printf("round %d: resident %.1f MB, peak %.1f MB\n", round, resident_megabytes(), peak_megabytes());
#endif
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    kolvaro::app::limit_memory_arenas();  // as the program does
    QElapsedTimer clock;
    clock.start();
    kolvaro::app::KolvaroApplication application(argc, argv);
    kolvaro::app::ViewerOptions options;
    options.arguments = QStringList();
    kolvaro::app::InvoiceViewer viewer(std::move(options));
    viewer.show();
    QApplication::processEvents();
    std::printf("start-up to shown window: %lld ms\n", static_cast<long long>(clock.elapsed()));

    std::vector<const char*> files;
    std::vector<const char*> terms;
    int cancel_after = -1;
    int zoom_steps = 0;
    int rounds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--search") == 0 && i + 1 < argc) {
            terms.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--cancel-after") == 0 && i + 1 < argc) {
            cancel_after = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--zoom-steps") == 0 && i + 1 < argc) {
            zoom_steps = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            files.push_back(argv[i]);
        }
    }

    if (rounds > 0) {
        run_rounds(viewer, files, rounds);
        viewer.close_application();
        return 0;
    }
    Heartbeat heartbeat;
    for (const char* file : files) {
        const double before = peak_megabytes();

        QEventLoop loop;
        const auto done =
            QObject::connect(&viewer, &kolvaro::app::InvoiceViewer::load_finished, &loop, &QEventLoop::quit);
        heartbeat.start();
        clock.restart();
        QElapsedTimer since_cancel;
        if (cancel_after >= 0) {
            QTimer::singleShot(cancel_after, &viewer, [&] {
                if (!viewer.load_in_progress()) return;
                since_cancel.start();
                viewer.cancel_load();
            });
        }
        viewer.load_path(file);
        if (viewer.load_in_progress()) loop.exec();
        QObject::disconnect(done);
        if (since_cancel.isValid()) {
            std::printf(
                "%s: cancelled after %lld ms, load ended %lld ms later, longest UI stretch %lld ms, "
                "status \"%s\", peak %.1f MB\n",
                file, static_cast<long long>(clock.elapsed() - since_cancel.elapsed()),
                static_cast<long long>(since_cancel.elapsed()), static_cast<long long>(heartbeat.stop()),
                viewer.status_text().toUtf8().constData(), peak_megabytes());
            continue;
        }
        const qint64 shown = clock.elapsed();
        std::printf("%s: when shown: peak %.1f MB, longest UI stretch %lld ms\n", file, peak_megabytes(),
                    static_cast<long long>(heartbeat.longest()));
        // Every tab once, as a user looking through the document: each lays itself out and paints.
        QTabWidget* const notebook = viewer.notebook();
        const int selected = notebook->currentIndex();
        QString tab_times;
        heartbeat.take_recent();
        for (int tab = 0; tab < notebook->count(); ++tab) {
            QElapsedTimer tab_clock;
            tab_clock.start();
            notebook->setCurrentIndex(tab);
            QApplication::processEvents();
            // The readable view is built by a worker; its tab counts until the document is in.
            while (notebook->currentWidget() == viewer.readable_tab() && viewer.readable_tab()->building())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            tab_times += QStringLiteral("  %1 %2 ms (longest stretch %3 ms, peak %4 MB)")
                             .arg(notebook->tabText(tab))
                             .arg(tab_clock.elapsed())
                             .arg(heartbeat.take_recent())
                             .arg(peak_megabytes(), 0, 'f', 0);
        }
        notebook->setCurrentIndex(selected);
        QApplication::processEvents();
        const qint64 filled = clock.elapsed();
        const qint64 longest = heartbeat.longest();
        std::printf(
            "%s: %lld ms, shown after %lld ms, longest UI stretch %lld ms, status \"%s\", peak %.1f MB "
            "(before %.1f MB)\n",
            file, static_cast<long long>(filled), static_cast<long long>(shown), static_cast<long long>(longest),
            viewer.status_text().toUtf8().constData(), peak_megabytes(), before);
        std::printf("%s: tabs first shown:%s\n", file, tab_times.toUtf8().constData());
        // The content tab builds its search index on a worker after the document is shown.
        while (!viewer.content_tab()->search_ready() && !terms.empty()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        const qint64 longest_with_index = heartbeat.stop();
        if (!terms.empty()) {
            std::printf("%s: search index ready after %lld ms, longest UI stretch until then %lld ms, peak %.1f MB\n",
                        file, static_cast<long long>(clock.elapsed()), static_cast<long long>(longest_with_index),
                        peak_megabytes());
        }
        if (zoom_steps > 0) measure_page_drawing(viewer, heartbeat, file, zoom_steps);
        // After the load, so that the load's own peak is not the parse's.
        std::printf("%s: bare expat parse %lld ms\n", file, bare_expat_parse(file));
        for (const char* term : terms) {
            viewer.content_tab()->search_field()->setText(QString::fromUtf8(term));
            for (int run = 0; run < 3; ++run) {
                clock.restart();
                viewer.find_next();
                QApplication::processEvents();  // the revealed hit is laid out and painted
                std::printf("  find_next \"%s\" #%d: %lld ms, status \"%s\", peak %.1f MB\n", term, run + 1,
                            static_cast<long long>(clock.elapsed()), viewer.status_text().toUtf8().constData(),
                            peak_megabytes());
            }
        }
    }
    viewer.close_application();
    return 0;
}
