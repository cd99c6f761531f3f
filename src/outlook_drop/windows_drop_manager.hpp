#pragma once
// Windows only. The native drop target: one OleDropTarget per native window of the drop area,
// accepting drags that offer files; on a drop it takes over Explorer paths or writes Outlook's
// virtual files into the drop folder, logging every stage to the drop log. The OLE callbacks
// never touch the window: they queue events that poll_events, run by a toolkit timer on the UI
// thread every 75 ms, turns into calls of the window's callbacks.
//
// Everything runs on the UI thread, which OleInitialize makes a single-threaded apartment. The
// manager is neither copied nor moved: its targets point back at it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outlook_drop/payloads.hpp"
#include "outlook_drop/toolkit_host.hpp"

struct IDataObject;
struct IDropTarget;

namespace kolvaro::outlook_drop {

class OleDropTarget;

class WindowsDropManager {
public:
    static constexpr std::chrono::milliseconds POLL_INTERVAL{75};

    // Registers a drop target on the native window of each widget (zero and repeated handles
    // skipped) and arms the poll. `root` must outlive the manager. Throws the error that stopped
    // it, after undoing its own registrations and OLE initialisation.
    WindowsDropManager(ToolkitHost& root, const std::vector<ToolkitHost::Widget>& widgets,
                       std::filesystem::path directory, DropCallbacks callbacks, std::filesystem::path diagnostic_log);
    ~WindowsDropManager();  // closes
    WindowsDropManager(const WindowsDropManager&) = delete;
    WindowsDropManager& operator=(const WindowsDropManager&) = delete;

    // True when the data object offers a file list or a file-group descriptor.
    bool supports(IDataObject* data);
    // The paths to open: Explorer's list as given, or the virtual PDF and XML files written into
    // the drop folder. Throws DropError naming the reasons of every format that failed.
    std::vector<std::filesystem::path> extract(IDataObject* data);
    std::vector<std::filesystem::path> extract_virtual_files(IDataObject* data,
                                                             const std::vector<DescribedFile>& files);
    // "FileContents" of the descriptor entry at `index`: as a stream first, then as a memory block.
    std::string get_file_contents(IDataObject* data, long index, std::optional<std::uint64_t> file_size);

    // Called from the OLE callbacks: log and queue, never throwing.
    void notify_enter() noexcept;
    void notify_leave() noexcept;
    void notify_files(const std::vector<std::filesystem::path>& paths) noexcept;
    void notify_error(IDataObject* data, const std::exception& error) noexcept;
    void notify_callback_error(std::string_view callback, const std::exception& error) noexcept;

    // Drains the queue into the window's callbacks, then arms itself again unless closed.
    void poll_events();
    void append_log(std::string_view message, bool timestamp = true) noexcept;
    // "[time] Native-OLE-Fehler={kind: message}; Formate=['name:tymed', …]".
    std::string format_diagnostic(IDataObject* data, const std::exception& error);

    // Stops polling, revokes the targets, uninitialises OLE. Idempotent; queued events are dropped.
    void close() noexcept;

    bool closed() const { return closed_; }
    const std::filesystem::path& directory() const { return directory_; }
    std::size_t target_count() const { return targets_.size(); }
    // The registered target and its window, in registration order (for OLE and for tests).
    IDropTarget* target(std::size_t index) const;
    ToolkitHost::NativeWindow target_window(std::size_t index) const;

private:
    struct Event {
        enum class Kind { enter, leave, files, error };
        Kind kind;
        std::vector<std::filesystem::path> paths;
        std::string text;
    };
    // Unbounded FIFO; putting never blocks, taking never waits.
    class EventQueue {
    public:
        void put(Event event);
        std::optional<Event> take();

    private:
        std::mutex mutex_;
        std::deque<Event> events_;
    };
    struct Target {
        ToolkitHost::NativeWindow window;
        OleDropTarget* target;  // one reference held here, one by OLE while registered
    };

    void handle(const Event& event);
    void arm_poll();

    ToolkitHost& root_;
    std::filesystem::path directory_;
    DropCallbacks callbacks_;
    std::filesystem::path diagnostic_log_;
    std::vector<Target> targets_;
    bool ole_initialised_ = false;
    bool closed_ = false;
    EventQueue events_;
    std::optional<ToolkitHost::TimerId> poll_job_;
    unsigned fmt_descriptor_w_ = 0;
    unsigned fmt_descriptor_a_ = 0;
    unsigned fmt_contents_ = 0;
    // Lets a poll notice that a callback destroyed the manager under it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kolvaro::outlook_drop
