#pragma once
// One opening of the inbox, off the UI thread: a scanning thread finds the candidates, a pool of
// workers reads and checks several at a time, and the UI thread takes what has arrived on a
// timer. Destroying the run calls it off and waits for its threads.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "inbox/inbox_entry.hpp"
#include "inbox/scanner.hpp"
#include "inbox/workspace.hpp"
#include "reader/load_control.hpp"

namespace kolvaro::app {

struct InboxProblem {
    inbox::ContainerPath container;
    std::string message;
};

struct MessageDetails {
    std::string subject;
    std::string sender;
};

// What arrived since the last take.
struct InboxBatch {
    std::vector<inbox::InboxEntry> entries;
    std::vector<InboxProblem> problems;
    std::vector<std::string> other_names;  // container texts
    std::size_t other_attachments = 0;
    std::size_t other_files = 0;
    std::vector<std::pair<inbox::ContainerPath, MessageDetails>> details;
    std::size_t found = 0;  // candidates found so far, in all
    std::size_t done = 0;   // of which read and checked
    bool finished = false;  // nothing more will arrive
    bool cancelled = false;
};

class InboxRun {
public:
    // Throws kolvaro::Error when the workspace cannot be created.
    InboxRun(std::vector<std::filesystem::path> given, unsigned threads);
    ~InboxRun();
    InboxRun(const InboxRun&) = delete;
    InboxRun& operator=(const InboxRun&) = delete;

    void cancel();
    InboxBatch take();
    // Where the members were unpacked; lives as long as the rows that point into it.
    std::shared_ptr<inbox::Workspace> workspace() const { return workspace_; }

private:
    class Observer;
    void run(std::vector<std::filesystem::path> given, unsigned threads);

    std::shared_ptr<inbox::Workspace> workspace_;
    reader::LoadControl control_;
    std::mutex mutex_;
    InboxBatch pending_;  // under the mutex
    std::thread thread_;
};

}  // namespace kolvaro::app
