// Whole-window figures: constructing and showing the window, and load_path from the call to
// every view filled, for each file given. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/window_load_bench FILE...
#include <sys/resource.h>

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "app/invoice_viewer.hpp"
#include "app/kolvaro_application.hpp"

namespace {

double peak_megabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    kolvaro::app::KolvaroApplication application(argc, argv);
    kolvaro::app::ViewerOptions options;
    options.arguments = QStringList();
    kolvaro::app::InvoiceViewer viewer(std::move(options));
    viewer.show();
    QApplication::processEvents();
    std::printf("start-up to shown window: %lld ms\n", static_cast<long long>(clock.elapsed()));

    for (int i = 1; i < argc; ++i) {
        clock.restart();
        viewer.load_path(argv[i]);
        QApplication::processEvents();  // the views lay themselves out and paint
        std::printf("%s: %lld ms, status \"%s\", peak %.1f MB\n", argv[i], static_cast<long long>(clock.elapsed()),
                    viewer.status_text().toUtf8().constData(), peak_megabytes());
    }
    viewer.close_application();
    return 0;
}
