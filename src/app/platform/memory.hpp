#pragma once
// Giving memory back after a large document. glibc keeps what a thread freed in that thread's
// arena and returns little of it on its own, so after a few large invoices the window would hold
// hundreds of megabytes it no longer uses. Elsewhere (and with other allocators) both do nothing.

namespace kolvaro::app {

// Fewer arenas for the worker threads (the loader, the reader, the checks, the release thread):
// what one of them frees is then reused by the next instead of staying in an arena of its own.
// Call before any thread is started.
void limit_memory_arenas();

// Returns the heap's free pages to the system, in every arena. Takes a few milliseconds after a
// large document; call off the UI thread.
void release_free_memory();

}  // namespace kolvaro::app
