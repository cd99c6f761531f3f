#include "inspect/inbox_cli.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "checks/checks.hpp"
#include "checks/report_text.hpp"
#include "inbox/csv_table.hpp"
#include "inbox/duplicates.hpp"
#include "inbox/inbox_entry.hpp"
#include "inbox/inbox_texts.hpp"
#include "inbox/scanner.hpp"
#include "inspect/describe.hpp"
#include "inspect/file_beside.hpp"
#include "inspect/inspect_cli.hpp"
#include "model/invoice.hpp"
#include "outlook_drop/text.hpp"
#include "reader/errors.hpp"
#include "reader/invoice_document.hpp"

namespace kolvaro::inspect {

namespace fs = std::filesystem;

namespace {

unsigned worker_count() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

Json container_json(const inbox::ContainerPath& container) {
    Json list = Json::array();
    for (const auto& name : container) list.push_back(name);
    return list;
}

// What one candidate became, handed on in the order found.
struct Outcome {
    enum class Kind { invoice, not_invoice, failed } kind = Kind::not_invoice;
    inbox::Candidate candidate;
    Json record;                             // describe: the record
    std::string report;                      // check: the block
    bool fatal = false;                      // check: checked and not conformant
    bool checked = false;                    // check: a rule set applied
    bool invoice_root = false;               // check: the XML is an invoice at all
    std::optional<inbox::InboxEntry> entry;  // table
    std::string sha256, seller, number;
};

// Others and problems of a scan, in the order met.
class Collector : public inbox::ScanObserver {
public:
    void other(const inbox::ContainerPath& container, bool attachment) override {
        std::lock_guard lock(mutex_);
        (attachment ? attachments : files) += 1;
        other_names.push_back(inbox::container_text(container));
    }
    void problem(const inbox::ContainerPath& container, const std::string& message) override {
        std::lock_guard lock(mutex_);
        problems.emplace_back(container, message);
    }
    void not_invoice(const inbox::Candidate& candidate, bool attachment) { other(candidate.container, attachment); }

    std::size_t attachments = 0;
    std::size_t files = 0;
    std::vector<std::string> other_names;
    std::vector<std::pair<inbox::ContainerPath, std::string>> problems;

private:
    std::mutex mutex_;
};

bool from_mail(const inbox::Candidate& candidate) {
    // A member of a mail or an Outlook message: any name above it that is a message.
    for (std::size_t i = 0; i + 1 < candidate.container.size(); ++i) {
        std::string name = candidate.container[i];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (name.ends_with(".eml") || name.ends_with(".msg") || name.ends_with("winmail.dat")) return true;
    }
    return false;
}

// Runs `work` on every candidate of every path in parallel and `emit` on each outcome in the order
// found, one at a time. Duplicates are marked before emit.
struct RunResult {
    Collector collector;
    std::size_t invoices = 0;
};

void run_ordered(const std::vector<std::string>& paths, const std::function<Outcome(inbox::Candidate)>& work,
                 const std::function<void(Outcome&)>& emit, RunResult& result) {
    inbox::Workspace workspace;
    inbox::DuplicateIndex duplicates;
    std::vector<Json> containers;  // by global order, for duplicate_of
    std::size_t offset = 0;
    for (const std::string& path : paths) {
        std::mutex mutex;
        std::map<std::size_t, Outcome> waiting;
        std::size_t next = 0;
        std::size_t found = 0;
        const auto deliver = [&](Outcome outcome) {
            std::lock_guard lock(mutex);
            waiting.emplace(outcome.candidate.order, std::move(outcome));
            for (auto at = waiting.find(next); at != waiting.end(); at = waiting.find(next)) {
                Outcome& ready = at->second;
                const std::size_t global = offset + next;
                if (containers.size() <= global) containers.resize(global + 1);
                containers[global] = container_json(ready.candidate.container);
                if (ready.kind == Outcome::Kind::invoice) {
                    ++result.invoices;
                    const auto first = duplicates.add(global, ready.sha256, ready.seller, ready.number);
                    ready.record["duplicate_of"] = first ? containers[*first] : Json(nullptr);
                    if (ready.entry) ready.entry->duplicate_of = first;
                } else if (ready.kind == Outcome::Kind::not_invoice) {
                    result.collector.not_invoice(ready.candidate, from_mail(ready.candidate));
                }
                emit(ready);
                waiting.erase(at);
                ++next;
            }
        };
        inbox::scan_paths(
            {fs::path(path)}, workspace, result.collector,
            [&](inbox::Candidate candidate) {
                {
                    std::lock_guard lock(mutex);
                    ++found;
                }
                inbox::Candidate copy = candidate;
                Outcome outcome;
                try {
                    outcome = work(std::move(candidate));
                } catch (const std::exception& error) {
                    outcome = Outcome{};
                    outcome.kind = Outcome::Kind::failed;
                    outcome.record = describe_error(fs::path(path), unexpected_error_text(error.what()));
                    outcome.report = "Datei: " + inbox::container_text(copy.container) + '\n' +
                                     unexpected_error_text(error.what()) + '\n';
                }
                outcome.candidate = std::move(copy);
                deliver(std::move(outcome));
            },
            worker_count());
        offset += found;
    }
}

// The file the user can find: the candidate itself, or the outermost container it came from.
fs::path outer_file(const inbox::Candidate& candidate) {
    std::error_code ec;
    if (candidate.given_itself || !fs::is_directory(candidate.given, ec)) return candidate.given;
    if (candidate.container.size() == 1) return candidate.file;
    return candidate.given / outlook_drop::text::path_from_utf8(candidate.container.front());
}

bool is_member(const inbox::Candidate& candidate) {
    return candidate.container.size() > 1;
}

// The JSON record of one candidate: the file's own record; a member of a container names the
// container as its source_path (the unpacked copy is gone afterwards).
Outcome describe_candidate(const inbox::Candidate& candidate) {
    Outcome outcome;
    outcome.candidate = candidate;
    try {
        const reader::InvoiceDocument document = reader::load_invoice(candidate.file);
        if (!candidate.given_itself && (!document.has_xml() || !reader::is_invoice_root(document.root())))
            return outcome;
        outcome.kind = Outcome::Kind::invoice;
        outcome.record = describe_document(document);
        if (document.has_xml()) {
            const model::Invoice invoice = model::build_invoice(document.root(), 0);
            outcome.seller = invoice.seller.name.text;
            outcome.number = invoice.number.text;
        }
        outcome.sha256 = inbox::file_sha256(candidate.file);
    } catch (const reader::InvoiceReadError& error) {
        outcome.kind = Outcome::Kind::failed;
        outcome.record = describe_error(is_member(candidate) ? outer_file(candidate) : candidate.file, error.what());
    }
    return outcome;
}

void finish_record(Outcome& outcome) {
    Json& record = outcome.record;
    if (is_member(outcome.candidate) && record.contains("source_path")) {
        std::error_code ec;
        const fs::path outer = outer_file(outcome.candidate);
        const fs::path absolute = fs::absolute(outer, ec);
        record["source_path"] = path_text(ec ? outer : absolute);
        // An unpacked XML file is its own invoice XML: named as in its container.
        if (record.contains("xml_name") && record["xml_name"] == path_text(outcome.candidate.file.filename())) {
            const std::string& inside = outcome.candidate.container.back();
            record["xml_name"] =
                inside.substr(inside.find_last_of('/') == std::string::npos ? 0 : inside.find_last_of('/') + 1);
        }
    }
    record["container"] = container_json(outcome.candidate.container);
    if (!record.contains("duplicate_of")) record["duplicate_of"] = nullptr;
}

void print_problems(const RunResult& result, std::ostream& out) {
    for (const auto& [container, message] : result.collector.problems) {
        Json record;
        record["container"] = container_json(container);
        record["error"] = message;
        out << to_line(record) << '\n';
    }
}

void print_others(const RunResult& result, std::ostream& err) {
    const std::string text = inbox::others_text(result.collector.attachments, result.collector.files);
    if (text.empty()) return;
    err << text << ":";
    for (const auto& name : result.collector.other_names) err << "\n  " << name;
    err << '\n';
}

}  // namespace

int describe_paths(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    RunResult result;
    bool all_read = true;
    try {
        run_ordered(
            paths, [](inbox::Candidate candidate) { return describe_candidate(candidate); },
            [&](Outcome& outcome) {
                if (outcome.kind == Outcome::Kind::not_invoice) return;
                if (outcome.kind == Outcome::Kind::failed) all_read = false;
                finish_record(outcome);
                out << to_line(outcome.record) << '\n' << std::flush;
            },
            result);
    } catch (const inbox::ContainerError& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    }
    print_problems(result, out);
    print_others(result, err);
    if (!out) {
        err << "Die Ausgabe konnte nicht geschrieben werden.\n";
        return EXIT_SOME_FAILED;
    }
    return all_read && result.collector.problems.empty() ? EXIT_ALL_READ : EXIT_SOME_FAILED;
}

int check_paths(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err) {
    RunResult result;
    std::size_t unreadable = 0;
    std::size_t with_errors = 0;
    std::size_t conformant = 0;
    std::size_t not_checked = 0;
    std::size_t no_invoice = 0;  // files named on the command line that hold no invoice
    bool first = true;
    try {
        run_ordered(
            paths,
            [](inbox::Candidate candidate) {
                Outcome outcome;
                outcome.candidate = candidate;
                std::string label = path_text(outer_file(candidate));
                if (candidate.container.size() > 1)
                    label += " \u203A " + inbox::container_text(inbox::ContainerPath(candidate.container.begin() + 1,
                                                                                     candidate.container.end()));
                try {
                    const reader::InvoiceDocument document = reader::load_invoice(candidate.file);
                    if (!candidate.given_itself && (!document.has_xml() || !reader::is_invoice_root(document.root())))
                        return outcome;
                    outcome.kind = Outcome::Kind::invoice;
                    const checks::ValidationResult checked = checks::check_invoice(document);
                    outcome.checked = checked.checked;
                    // ZUGFeRD 1.0 is an invoice, only one no rule set applies to.
                    outcome.invoice_root = document.has_xml() && (reader::is_invoice_root(document.root()) ||
                                                                  document.root().local() == "CrossIndustryDocument");
                    outcome.fatal = checked.checked && !checked.conformant;
                    outcome.report =
                        checks::report_text(checked, candidate.given_itself ? path_text(document.source_path) : label);
                    if (document.has_xml()) {
                        const model::Invoice invoice = model::build_invoice(document.root(), 0);
                        outcome.seller = invoice.seller.name.text;
                        outcome.number = invoice.number.text;
                    }
                } catch (const reader::InvoiceReadError& error) {
                    outcome.kind = Outcome::Kind::failed;
                    outcome.report = "Datei: " + label + "\nNicht lesbar: " + error.what() + '\n';
                }
                return outcome;
            },
            [&](Outcome& outcome) {
                if (outcome.kind == Outcome::Kind::not_invoice) return;
                if (!first) out << '\n';
                first = false;
                if (outcome.kind == Outcome::Kind::failed) {
                    ++unreadable;
                } else if (!outcome.checked && !outcome.invoice_root) {
                    ++no_invoice;
                } else if (!outcome.checked) {
                    ++not_checked;
                } else if (outcome.fatal) {
                    ++with_errors;
                } else {
                    ++conformant;
                }
                out << outcome.report << std::flush;
            },
            result);
    } catch (const inbox::ContainerError& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    }
    for (const auto& [container, message] : result.collector.problems) {
        if (!first) out << '\n';
        first = false;
        out << "Nicht lesbar: " << (container.empty() ? std::string() : inbox::container_text(container) + ": ")
            << message << '\n';
    }
    const std::size_t invoices = conformant + with_errors + not_checked;
    std::string summary = "Zusammenfassung: " + std::to_string(invoices) +
                          (invoices == 1 ? " Rechnung" : " Rechnungen") + " · " + std::to_string(conformant) +
                          " konform · " + std::to_string(with_errors) + " nicht konform";
    if (not_checked > 0) summary += " · " + std::to_string(not_checked) + " nicht geprüft";
    if (no_invoice > 0)
        summary += " · " + std::to_string(no_invoice) + (no_invoice == 1 ? " Datei" : " Dateien") + " ohne Rechnung";
    const std::size_t not_read = unreadable + result.collector.problems.size();
    if (not_read > 0) summary += " · " + std::to_string(not_read) + " nicht lesbar";
    if (const std::string others = inbox::others_text(result.collector.attachments, result.collector.files);
        !others.empty())
        summary += " · " + others;
    out << (first ? "" : "\n") << summary << '\n' << std::flush;
    if (!out) {
        err << "Die Ausgabe konnte nicht geschrieben werden.\n";
        return EXIT_SOME_FAILED;
    }
    if (not_read > 0) return EXIT_SOME_FAILED;
    return with_errors > 0 ? EXIT_FATAL_FINDINGS : EXIT_ALL_READ;
}

int write_table(const std::string& target, const std::vector<std::string>& paths, std::ostream& err) {
    RunResult result;
    std::vector<inbox::InboxEntry> rows;
    std::map<std::size_t, std::string> first_copies;
    std::size_t global = 0;
    bool all_read = true;
    try {
        run_ordered(
            paths,
            [](inbox::Candidate candidate) {
                Outcome outcome;
                outcome.candidate = candidate;
                inbox::Examined examined = inbox::examine(candidate);
                if (examined.entry) {
                    outcome.kind = Outcome::Kind::invoice;
                    outcome.sha256 = examined.entry->sha256;
                    outcome.seller = examined.entry->seller;
                    outcome.number = examined.entry->invoice_number;
                    outcome.entry = std::move(examined.entry);
                } else if (candidate.given_itself || !examined.not_invoice) {
                    outcome.kind = Outcome::Kind::failed;
                    outcome.report = examined.problem;
                }
                return outcome;
            },
            [&](Outcome& outcome) {
                first_copies[global++] = inbox::container_text(outcome.candidate.container);
                if (outcome.kind == Outcome::Kind::failed) {
                    all_read = false;
                    err << inbox::container_text(outcome.candidate.container) << ": " << outcome.report << '\n';
                }
                if (outcome.entry) rows.push_back(std::move(*outcome.entry));
            },
            result);
    } catch (const inbox::ContainerError& error) {
        err << error.what() << '\n';
        return EXIT_SOME_FAILED;
    }
    for (const auto& [container, message] : result.collector.problems)
        err << (container.empty() ? std::string() : inbox::container_text(container) + ": ") << message << '\n';
    print_others(result, err);
    std::vector<const inbox::InboxEntry*> shown;
    for (const auto& row : rows) shown.push_back(&row);
    const std::string csv = inbox::csv_table(shown, [&](std::size_t order) { return first_copies[order]; });
    FileBeside output{fs::path(target)};
    if (!output.ok()) {
        err << "Die Tabelle konnte nicht gespeichert werden:\n" << target << '\n' << output.problem() << '\n';
        return EXIT_SOME_FAILED;
    }
    {
        std::ofstream file(output.path(), std::ios::binary);
        file.write(csv.data(), static_cast<std::streamsize>(csv.size()));
        file.close();
        if (!file) {
            err << "Die Tabelle konnte nicht gespeichert werden:\n" << target << '\n';
            return EXIT_SOME_FAILED;
        }
    }
    if (!output.commit()) {
        err << "Die Tabelle konnte nicht gespeichert werden:\n" << target << '\n' << output.problem() << '\n';
        return EXIT_SOME_FAILED;
    }
    return all_read && result.collector.problems.empty() ? EXIT_ALL_READ : EXIT_SOME_FAILED;
}

}  // namespace kolvaro::inspect
