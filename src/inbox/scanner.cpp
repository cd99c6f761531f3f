#include "inbox/scanner.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "inbox/container_readers.hpp"
#include "inbox/container_sink.hpp"
#include "outlook_drop/text.hpp"
#include "reader/pdf_attachments.hpp"
#include "reader/xml_parse.hpp"

namespace kolvaro::inbox {

namespace fs = std::filesystem;

namespace {

enum class Kind { invoice_xml, invoice_pdf, zip, mail, outlook, tnef, other };

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string base_name(std::string_view name) {
    const std::size_t cut = name.find_last_of("/\\");
    return lower_ascii(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// By the name first, as a mail program shows it; the media type only for a name that says nothing.
Kind kind_of(std::string_view name, std::string_view media_type) {
    const std::string base = base_name(name);
    const std::size_t dot = base.rfind('.');
    const std::string suffix = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    if (suffix == ".xml") return Kind::invoice_xml;
    if (suffix == ".pdf") return Kind::invoice_pdf;
    if (suffix == ".zip") return Kind::zip;
    if (suffix == ".eml") return Kind::mail;
    if (suffix == ".msg") return Kind::outlook;
    if (base == "winmail.dat") return Kind::tnef;
    const std::string type = lower_ascii(media_type);
    if (type == "application/ms-tnef" || type == "application/vnd.ms-tnef") return Kind::tnef;
    if (!suffix.empty() && suffix != ".dat" && suffix != ".bin") return Kind::other;
    if (type == "application/pdf" || type == "application/x-pdf") return Kind::invoice_pdf;
    if (type == "application/xml" || type == "text/xml") return Kind::invoice_xml;
    if (type == "application/zip" || type == "application/x-zip-compressed") return Kind::zip;
    if (type == "message/rfc822") return Kind::mail;
    if (type == "application/vnd.ms-outlook") return Kind::outlook;
    return Kind::other;
}

const char* suffix_of(Kind kind) {
    switch (kind) {
        case Kind::invoice_xml:
            return ".xml";
        case Kind::invoice_pdf:
            return ".pdf";
        case Kind::zip:
            return ".zip";
        case Kind::mail:
            return ".eml";
        case Kind::outlook:
            return ".msg";
        case Kind::tnef:
            return ".dat";
        case Kind::other:
            break;
    }
    return "";
}

std::uint64_t bound_of(Kind kind) {
    switch (kind) {
        case Kind::invoice_xml:
            return reader::MAX_XML_BYTES;
        case Kind::invoice_pdf:
            return reader::MAX_PDF_BYTES;
        case Kind::tnef:
            return MAX_TNEF_BYTES;
        default:
            return MAX_NESTED_CONTAINER_BYTES;
    }
}

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes / 1'048'576) + " MB";
}

// An archive's path as shown: folders kept, "." and ".." and empty parts dropped, so that a name
// can never point out of its archive, not even on screen.
std::string member_path_text(std::string_view name) {
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class Scan;

// One level of containers: the names above it and how deep it lies.
class LevelSink : public ContainerSink {
public:
    LevelSink(Scan& scan, ContainerPath container, int depth, bool mail)
        : scan_(scan), container_(std::move(container)), depth_(depth), mail_(mail) {}
    std::unique_ptr<MemberOutput> member(std::string_view name, std::string_view media_type,
                                         std::optional<std::uint64_t> declared_size) override;
    std::unique_ptr<ContainerSink> nested_message(std::string_view name) override;
    void message_details(std::string_view subject, std::string_view sender) override;
    void check_cancelled() const override;

private:
    Scan& scan_;
    ContainerPath container_;
    int depth_;
    bool mail_;
    std::size_t unnamed_ = 0;
};

class Scan {
public:
    Scan(Workspace& workspace, ScanObserver& observer, const Limits& limits, const reader::LoadControl* control,
         std::function<void(Candidate)> hand_over)
        : workspace_(workspace),
          observer_(observer),
          limits_(limits),
          control_(control),
          hand_over_(std::move(hand_over)) {}

    void given(const fs::path& path) {
        given_ = path;
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (!ec && fs::is_directory(status)) {
            folder(path);
            return;
        }
        const std::string name = outlook_drop::text::path_to_utf8(path.filename());
        const Kind kind = kind_of(name, "");
        if (kind == Kind::invoice_xml || kind == Kind::invoice_pdf || kind == Kind::other) {
            count_entry();
            candidate({name}, path, true);
            return;
        }
        count_entry();
        open_container(path, kind, {name}, 0);
    }

    void count_entry() {
        check_cancelled();
        if (++entries_ > limits_.entries)
            throw ScanStopped("Es wurden mehr als " + grouped(limits_.entries) +
                              " Einträge gefunden; weitere werden nicht gelesen.");
    }

    void count_bytes(std::uint64_t bytes) {
        total_bytes_ += bytes;
        if (total_bytes_ > limits_.total_bytes)
            throw ScanStopped("Zusammen wurden mehr als " + megabytes(limits_.total_bytes) +
                              " entpackt; weitere Einträge werden nicht gelesen.");
    }

    void check_cancelled() const {
        if (control_) control_->check();
    }

    // A member's file, whole in the workspace: an invoice to look at or a container to open.
    void member_file(const fs::path& file, Kind kind, const ContainerPath& container, int depth) {
        if (kind == Kind::invoice_xml || kind == Kind::invoice_pdf) {
            candidate(container, file, false);
            return;
        }
        open_container(file, kind, container, depth);
        Workspace::discard(file);  // read through; only invoices are opened again later
    }

    void open_container(const fs::path& file, Kind kind, const ContainerPath& container, int depth) {
        if (depth >= limits_.depth) {
            observer_.problem(container, "Zu tief verschachtelt (mehr als " + std::to_string(limits_.depth) +
                                             " Ebenen); der Inhalt wird nicht gelesen.");
            return;
        }
        LevelSink sink(*this, container, depth + 1, kind == Kind::mail || kind == Kind::outlook || kind == Kind::tnef);
        try {
            switch (kind) {
                case Kind::zip:
                    read_zip(file, sink);
                    break;
                case Kind::mail:
                    read_mail(file, sink);
                    break;
                case Kind::outlook:
                    read_outlook_message(file, sink);
                    break;
                case Kind::tnef:
                    read_tnef(file, sink);
                    break;
                default:
                    break;
            }
        } catch (const ScanStopped&) {
            throw;
        } catch (const ContainerError& error) {
            observer_.problem(container, error.what());
        }
    }

    std::unique_ptr<MemberOutput> member(const ContainerPath& parent, int depth, bool mail, std::string name,
                                         std::string_view media_type, std::optional<std::uint64_t> declared);

    void problem(const ContainerPath& container, const std::string& message) { observer_.problem(container, message); }
    void details(const ContainerPath& container, std::string_view subject, std::string_view sender) {
        observer_.message_details(container, std::string(subject), std::string(sender));
    }
    int depth_limit() const { return limits_.depth; }

private:
    static std::string grouped(std::size_t value) {
        std::string digits = std::to_string(value);
        for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
            digits.insert(static_cast<std::size_t>(at), ".");
        return digits;
    }

    void candidate(const ContainerPath& container, const fs::path& file, bool given_itself) {
        Candidate found;
        found.order = next_order_++;
        found.container = container;
        found.file = file;
        found.given = given_;
        found.given_itself = given_itself;
        hand_over_(std::move(found));
    }

    void folder(const fs::path& root) {
        std::error_code ec;
        const fs::path real_root = fs::weakly_canonical(fs::absolute(root), ec);
        std::vector<fs::path> files;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            observer_.problem({outlook_drop::text::path_to_utf8(root.filename())},
                              "Der Ordner kann nicht gelesen werden:\n" + ec.message());
            return;
        }
        for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            check_cancelled();
            const fs::directory_entry& entry = *it;
            std::error_code entry_ec;
            if (entry.is_symlink(entry_ec)) {
                // Followed only to a file inside the folder; a linked folder is never entered.
                const fs::path target = fs::weakly_canonical(entry.path(), entry_ec);
                if (entry_ec || !is_within(target, real_root) || !fs::is_regular_file(target, entry_ec)) continue;
                files.push_back(entry.path());
            } else if (entry.is_regular_file(entry_ec)) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const fs::path relative = file.lexically_relative(root);
            const std::string inside = outlook_drop::text::path_to_utf8(relative.empty() ? file.filename() : relative);
            const ContainerPath container{member_path_text(inside)};
            count_entry();
            const Kind kind = kind_of(container.front(), "");
            if (kind == Kind::invoice_xml || kind == Kind::invoice_pdf) {
                candidate(container, file, false);
            } else if (kind == Kind::other) {
                observer_.other(container, false);
            } else {
                open_container(file, kind, container, 0);
            }
        }
    }

    Workspace& workspace_;
    ScanObserver& observer_;
    Limits limits_;
    const reader::LoadControl* control_;
    std::function<void(Candidate)> hand_over_;
    fs::path given_;
    std::size_t entries_ = 0;
    std::uint64_t total_bytes_ = 0;
    std::size_t next_order_ = 0;
};

// A member on its way into the workspace, under its bound.
class MemberFile : public MemberOutput {
public:
    MemberFile(Scan& scan, Workspace::NewFile file, Kind kind, ContainerPath container, int depth)
        : scan_(scan),
          path_(std::move(file.path)),
          file_(file.file),
          kind_(kind),
          container_(std::move(container)),
          depth_(depth),
          bound_(bound_of(kind)) {}
    ~MemberFile() override {
        if (file_) {  // never finished: what arrived is of no use
            file_.reset();
            Workspace::discard(path_);
        }
    }

    void write(std::string_view bytes) override {
        if (written_ + bytes.size() > bound_) {
            scan_.problem(container_, "Größer als " + megabytes(bound_) + "; wird nicht gelesen.");
            throw MemberSkipped();
        }
        scan_.count_bytes(bytes.size());
        scan_.check_cancelled();
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
            throw ContainerError("Eine temporäre Datei des Posteingangs konnte nicht geschrieben werden.");
        written_ += bytes.size();
    }

    void finish() override {
        if (std::fclose(file_.release()) != 0)
            throw ContainerError("Eine temporäre Datei des Posteingangs konnte nicht geschrieben werden.");
        scan_.member_file(path_, kind_, container_, depth_);
    }

private:
    Scan& scan_;
    fs::path path_;
    std::unique_ptr<std::FILE, Closer> file_;
    Kind kind_;
    ContainerPath container_;
    int depth_;
    std::uint64_t bound_;
    std::uint64_t written_ = 0;
};

std::unique_ptr<MemberOutput> Scan::member(const ContainerPath& parent, int depth, bool mail, std::string name,
                                           std::string_view media_type, std::optional<std::uint64_t> declared) {
    count_entry();
    ContainerPath container = parent;
    container.push_back(name);
    const Kind kind = kind_of(name, media_type);
    if (kind == Kind::other) {
        observer_.other(container, mail);
        return nullptr;
    }
    if (declared && *declared > bound_of(kind)) {
        observer_.problem(container, "Größer als " + megabytes(bound_of(kind)) + "; wird nicht gelesen.");
        return nullptr;
    }
    if (declared && total_bytes_ + *declared > limits_.total_bytes) count_bytes(*declared);
    return std::make_unique<MemberFile>(*this, workspace_.create(name, suffix_of(kind)), kind, std::move(container),
                                        depth);
}

std::unique_ptr<MemberOutput> LevelSink::member(std::string_view name, std::string_view media_type,
                                                std::optional<std::uint64_t> declared_size) {
    std::string shown = member_path_text(name);
    if (shown.empty()) shown = "Anhang " + std::to_string(++unnamed_);
    return scan_.member(container_, depth_, mail_, std::move(shown), media_type, declared_size);
}

std::unique_ptr<ContainerSink> LevelSink::nested_message(std::string_view name) {
    scan_.count_entry();
    std::string shown = member_path_text(name);
    if (shown.empty()) shown = "Nachricht " + std::to_string(++unnamed_) + ".eml";
    ContainerPath container = container_;
    container.push_back(shown);
    if (depth_ >= scan_.depth_limit()) {
        scan_.problem(container, "Zu tief verschachtelt (mehr als " + std::to_string(scan_.depth_limit()) +
                                     " Ebenen); der Inhalt wird nicht gelesen.");
        return nullptr;
    }
    return std::make_unique<LevelSink>(scan_, std::move(container), depth_ + 1, true);
}

void LevelSink::message_details(std::string_view subject, std::string_view sender) {
    scan_.details(container_, subject, sender);
}

void LevelSink::check_cancelled() const {
    scan_.check_cancelled();
}

// Candidates from the scanning thread to the workers.
class WorkQueue {
public:
    void push(Candidate candidate) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(candidate));
        }
        changed_.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }
    std::optional<Candidate> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty()) return std::nullopt;
        Candidate next = std::move(waiting_.front());
        waiting_.pop_front();
        return next;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Candidate> waiting_;
    bool closed_ = false;
};

}  // namespace

std::string container_text(const ContainerPath& container) {
    std::string text;
    for (const std::string& name : container) {
        if (!text.empty()) text += " \u203A ";
        text += name;
    }
    return text;
}

bool is_container_path(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    const Kind kind = kind_of(outlook_drop::text::path_to_utf8(path.filename()), "");
    return kind == Kind::zip || kind == Kind::mail || kind == Kind::outlook || kind == Kind::tnef;
}

void scan_paths(const std::vector<fs::path>& given, Workspace& workspace, ScanObserver& observer,
                const std::function<void(Candidate)>& work, unsigned threads, const Limits& limits,
                const reader::LoadControl* control) {
    WorkQueue queue;
    std::vector<std::thread> workers;
    const unsigned count = std::max(1u, threads);
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back([&queue, &work] {
            while (auto next = queue.pop()) work(std::move(*next));
        });
    struct Joiner {
        WorkQueue& queue;
        std::vector<std::thread>& workers;
        ~Joiner() {
            queue.close();
            for (auto& worker : workers) worker.join();
        }
    } joiner{queue, workers};
    Scan scan(workspace, observer, limits, control, [&queue](Candidate found) { queue.push(std::move(found)); });
    try {
        for (const fs::path& path : given) scan.given(path);
    } catch (const ScanStopped& stopped) {
        observer.problem({}, stopped.what());
    }
}

}  // namespace kolvaro::inbox
