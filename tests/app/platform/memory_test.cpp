// Memory given back after large documents: the allocator's arenas are limited before any thread
// starts, so that what the workers free is reused instead of staying in arenas of their own.
#include "app/platform/memory.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QTest>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

#if defined(__GLIBC__)
// The arenas glibc reports, one "<heap nr=" entry each.
int arena_count() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (auto at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++count;
    return count;
}
#endif

}  // namespace

class MemoryTest : public QObject {
    Q_OBJECT

private slots:
    void workers_share_few_arenas() {
#if !defined(__GLIBC__)
        QSKIP("glibc only");
#else
        kolvaro::app::limit_memory_arenas();
        // Threads that allocate at the same moment, each of which would get an arena of its own.
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([] {
                std::vector<std::string*> blocks;
                for (int i = 0; i < 20'000; ++i) blocks.push_back(new std::string(100, 'x'));
                for (auto* block : blocks) delete block;
            });
        }
        for (auto& thread : threads) thread.join();
        QVERIFY2(arena_count() <= 2, qPrintable(QString::number(arena_count())));
        kolvaro::app::release_free_memory();  // callable any time
#endif
    }
};

QTEST_GUILESS_MAIN(MemoryTest)
#include "memory_test.moc"
