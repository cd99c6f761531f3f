// Whole-window figures: constructing and showing the window, and load_path from the call to
// every view filled, for each file given, and find_next over the whole content tree for each
// search term given (the first search of a document folds every row's text once). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/window_load_bench [--search TERM]... FILE...
#include <sys/resource.h>

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

#include "app/tabs/content/content_tab.hpp"
#include "app/window/invoice_viewer.hpp"
#include "app/window/kolvaro_application.hpp"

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
    // The measured files stay out of the user's "Zuletzt geöffnet" and window size.
    QTemporaryDir settings_dir;
    options.settings = std::make_shared<QSettings>(settings_dir.filePath(QStringLiteral("settings.ini")),
                                                   QSettings::IniFormat);
    kolvaro::app::InvoiceViewer viewer(std::move(options));
    viewer.show();
    QApplication::processEvents();
    std::printf("start-up to shown window: %lld ms\n", static_cast<long long>(clock.elapsed()));

    std::vector<const char*> files;
    std::vector<const char*> terms;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--search") == 0 && i + 1 < argc) {
            terms.push_back(argv[++i]);
        } else {
            files.push_back(argv[i]);
        }
    }

    for (const char* file : files) {
        clock.restart();
        viewer.load_path(file);
        QApplication::processEvents();  // the views lay themselves out and paint
        std::printf("%s: %lld ms, status \"%s\", peak %.1f MB\n", file, static_cast<long long>(clock.elapsed()),
                    viewer.status_text().toUtf8().constData(), peak_megabytes());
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
