#pragma once
// Finds the files that may be invoices in what the user opened: a folder (recursively, without
// following links out of it), a ZIP archive, a saved mail (.eml), an Outlook message (.msg) or a
// plain file, and in every container inside those. Members are unpacked into the workspace; the
// files of a folder are used where they are.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "inbox/limits.hpp"
#include "inbox/workspace.hpp"
#include "reader/load_control.hpp"

namespace kolvaro::inbox {

// The names from the path the user gave down to a file: for a plain file its name; for a folder
// the file's path inside it first; an archive member is one name with its path in the archive;
// an attachment its file name.
using ContainerPath = std::vector<std::string>;

// "mail-1.eml › weitere.zip › miete.xml"
std::string container_text(const ContainerPath& container);

// A file that may be an invoice.
struct Candidate {
    std::size_t order = 0;  // in the order found, from 0 over the whole opening
    ContainerPath container;
    std::filesystem::path file;   // where its bytes are: the file itself, or in the workspace
    std::filesystem::path given;  // the path the user gave that led to it
    bool given_itself = false;    // the given path is this file (not a folder or container)
};

// What the scanner meets besides candidates; called on the scanning thread.
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // A file that is no invoice, by its name and type; `attachment` when a mail carried it.
    virtual void other(const ContainerPath& container, bool attachment) = 0;
    // A container or member that could not be read, or a bound that was reached.
    virtual void problem(const ContainerPath& container, const std::string& message) = 0;
    virtual void message_details(const ContainerPath& /*container*/, const std::string& /*subject*/,
                                 const std::string& /*sender*/) {}
};

// True for a path the inbox opens as a whole rather than as one invoice: a folder, a ZIP, a
// saved mail, an Outlook message or a winmail.dat.
bool is_container_path(const std::filesystem::path& path);

// Scans every given path in order and runs `work` for each candidate on one of `threads` worker
// threads (at least one), while scanning goes on. Returns once every candidate's work is done.
// A bound of the whole opening (MAX_ENTRIES, MAX_TOTAL_BYTES) ends scanning with a problem;
// the candidates found until then are still worked on. With a control, scanning throws
// LoadCancelled after the workers have finished the work already handed to them. `work` must not
// throw.
void scan_paths(const std::vector<std::filesystem::path>& given, Workspace& workspace, ScanObserver& observer,
                const std::function<void(Candidate)>& work, unsigned threads, const Limits& limits = {},
                const reader::LoadControl* control = nullptr);

}  // namespace kolvaro::inbox
