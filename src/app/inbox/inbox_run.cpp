#include "app/inbox/inbox_run.hpp"

#include <exception>

#include "app/drop/stale_drop_folders.hpp"
#include "inbox/inbox_texts.hpp"

namespace kolvaro::app {

namespace fs = std::filesystem;

class InboxRun::Observer : public inbox::ScanObserver {
public:
    explicit Observer(InboxRun& run) : run_(run) {}
    void other(const inbox::ContainerPath& container, bool attachment) override {
        std::lock_guard lock(run_.mutex_);
        (attachment ? run_.pending_.other_attachments : run_.pending_.other_files) += 1;
        run_.pending_.other_names.push_back(inbox::container_text(container));
    }
    void problem(const inbox::ContainerPath& container, const std::string& message) override {
        std::lock_guard lock(run_.mutex_);
        run_.pending_.problems.push_back({container, message});
    }
    void message_details(const inbox::ContainerPath& container, const std::string& subject,
                         const std::string& sender) override {
        std::lock_guard lock(run_.mutex_);
        run_.pending_.details.emplace_back(container, MessageDetails{subject, sender});
    }

private:
    InboxRun& run_;
};

namespace {

// With the lock of this process, so that a start after a crash knows the folder for a leftover
// (remove_stale_folders); without it the folder is only ever left behind, never removed by another.
std::shared_ptr<inbox::Workspace> locked_workspace() {
    auto workspace = std::make_shared<inbox::Workspace>();
    write_folder_lock(workspace->folder());
    return workspace;
}

}  // namespace

InboxRun::InboxRun(std::vector<fs::path> given, unsigned threads) : workspace_(locked_workspace()) {
    thread_ = std::thread([this, given = std::move(given), threads]() mutable { run(std::move(given), threads); });
}

InboxRun::~InboxRun() {
    cancel();
    thread_.join();
}

void InboxRun::cancel() {
    control_.cancelled = true;
}

InboxBatch InboxRun::take() {
    std::lock_guard lock(mutex_);
    InboxBatch batch = std::move(pending_);
    pending_ = InboxBatch{};
    pending_.found = batch.found;
    pending_.done = batch.done;
    pending_.finished = batch.finished;
    pending_.cancelled = batch.cancelled;
    return batch;
}

namespace {

bool in_a_mail(const inbox::ContainerPath& container) {
    for (std::size_t i = 0; i + 1 < container.size(); ++i) {
        const std::string& name = container[i];
        if (name.size() >= 4) {
            std::string suffix = name.substr(name.size() - 4);
            for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (suffix == ".eml" || suffix == ".msg" || suffix == ".dat") return true;
        }
    }
    return false;
}

}  // namespace

void InboxRun::run(std::vector<fs::path> given, unsigned threads) {
    Observer observer(*this);
    const auto work = [this](inbox::Candidate candidate) {
        {
            std::lock_guard lock(mutex_);
            ++pending_.found;
        }
        inbox::Examined examined;
        bool cancelled = false;
        try {
            examined = inbox::examine(candidate, &control_);
        } catch (const reader::LoadCancelled&) {
            cancelled = true;
        } catch (const std::bad_alloc&) {
            examined.problem = "Nicht genug Arbeitsspeicher.";
        } catch (const std::exception& error) {
            examined.problem = std::string("Unerwarteter Fehler:\n") + error.what();
        }
        std::lock_guard lock(mutex_);
        ++pending_.done;
        if (cancelled) return;
        if (examined.entry) {
            pending_.entries.push_back(std::move(*examined.entry));
        } else if (examined.not_invoice) {
            (in_a_mail(candidate.container) ? pending_.other_attachments : pending_.other_files) += 1;
            pending_.other_names.push_back(inbox::container_text(candidate.container));
        } else {
            pending_.problems.push_back({candidate.container, examined.problem});
        }
    };
    bool cancelled = false;
    try {
        inbox::scan_paths(given, *workspace_, observer, work, threads, {}, &control_);
    } catch (const reader::LoadCancelled&) {
        cancelled = true;
    } catch (const std::exception& error) {
        std::lock_guard lock(mutex_);
        pending_.problems.push_back({{}, error.what()});
    }
    std::lock_guard lock(mutex_);
    pending_.finished = true;
    pending_.cancelled = cancelled || control_.cancelled.load();
}

}  // namespace kolvaro::app
