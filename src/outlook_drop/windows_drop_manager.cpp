#include "outlook_drop/windows_drop_manager.hpp"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>

#include "diagnostics/crash_log.hpp"
#include "outlook_drop/com_media.hpp"
#include "outlook_drop/drop_log.hpp"
#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"

namespace kolvaro::outlook_drop {
namespace {

constexpr const char* NO_USABLE_FILE = "Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei.";

FORMATETC formatetc(unsigned format, DWORD tymed, LONG index = -1) {
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, index, tymed};
}

bool query(IDataObject* data, FORMATETC format) {
    return data != nullptr && data->QueryGetData(&format) == S_OK;
}

unsigned register_format(const wchar_t* name) {
    const UINT id = RegisterClipboardFormatW(name);
    if (id == 0) {
        throw DropError(com::win32_message("RegisterClipboardFormat", GetLastError()));
    }
    return id;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

std::string join_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> parts;
    for (const auto& path : paths) {
        parts.push_back(text::path_to_utf8(path));
    }
    return join(parts, ", ");
}

// A format note in quotes as a list literal writes it: double quotes when only those are free.
std::string quoted(const std::string& note) {
    const char quote = note.find('\'') != std::string::npos && note.find('"') == std::string::npos ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : note) {
        if (c == '\\' || c == quote) {
            out += '\\';
        }
        out += c;
    }
    return out + quote;
}

std::string format_name(CLIPFORMAT format) {
    wchar_t name[256];
    const int length = GetClipboardFormatNameW(format, name, 256);
    if (length <= 0) {
        // Predefined formats such as CF_HDROP have no name.
        return std::to_string(format);
    }
    return text::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length)));
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw DropIoError(com::win32_message(("Anlegen von " + text::path_to_utf8(path)).c_str(), GetLastError()));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, piece, &done, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            throw DropIoError(com::win32_message(("Schreiben von " + text::path_to_utf8(path)).c_str(), error));
        }
        written += done;
    }
    if (!CloseHandle(file)) {
        throw DropIoError(com::win32_message(("Schließen von " + text::path_to_utf8(path)).c_str(), GetLastError()));
    }
}

}  // namespace

// --- OleDropTarget ---------------------------------------------------------------------------

// The COM object OLE calls during a drag. Holds no state of the drag; every answer comes from
// the manager, and once the manager has closed (detach) it refuses everything.
class OleDropTarget final : public IDropTarget {
public:
    OleDropTarget(HWND window, WindowsDropManager* manager) : window_(window), manager_(manager) {}

    // A registered target with one reference for the caller; throws when OLE refuses the window.
    static OleDropTarget* create(HWND window, WindowsDropManager* manager) {
        auto* target = new OleDropTarget(window, manager);
        const HRESULT result = RegisterDragDrop(window, target);
        if (FAILED(result)) {
            target->Release();
            throw DropError(com::hresult_message("RegisterDragDrop", result));
        }
        return target;
    }

    void detach() { manager_ = nullptr; }
    HWND window() const { return window_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        DWORD answer = DROPEFFECT_NONE;
        if (manager_ != nullptr) {
            try {
                if (manager_->supports(data)) {
                    manager_->notify_enter();
                    answer = DROPEFFECT_COPY;
                }
            } catch (const std::exception& error) {
                manager_->notify_callback_error("DragEnter", error);
            } catch (...) {
                manager_->notify_callback_error("DragEnter", DropError("Unbekannte Ausnahme"));
            }
        }
        if (effect != nullptr) {
            *effect = answer;
        }
        return S_OK;
    }

    // Every drag may be dropped, also one that DragEnter refused: Drop then says why it failed.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (effect != nullptr) {
            *effect = manager_ != nullptr ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (manager_ != nullptr) {
            try {
                manager_->notify_leave();
            } catch (const std::exception& error) {
                manager_->notify_callback_error("DragLeave", error);
            }
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        DWORD answer = DROPEFFECT_NONE;
        if (manager_ != nullptr) {
            manager_->append_log("Outlook-Drop empfangen; Dateiübernahme beginnt");
            std::vector<std::filesystem::path> paths;
            bool extracted = false;
            try {
                paths = manager_->extract(data);
                extracted = true;
            } catch (const std::exception& error) {
                manager_->notify_error(data, error);
            } catch (...) {
                manager_->notify_error(data, DropError("Unbekannte Ausnahme"));
            }
            if (extracted) {
                manager_->notify_files(paths);
                answer = DROPEFFECT_COPY;
            }
        }
        if (effect != nullptr) {
            *effect = answer;
        }
        return S_OK;
    }

private:
    ~OleDropTarget() = default;

    std::atomic<ULONG> references_{1};
    HWND window_;
    WindowsDropManager* manager_;
};

// --- WindowsDropManager ----------------------------------------------------------------------

void WindowsDropManager::EventQueue::put(Event event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::optional<WindowsDropManager::Event> WindowsDropManager::EventQueue::take() {
    const std::lock_guard lock(mutex_);
    if (events_.empty()) {
        return std::nullopt;
    }
    Event event = std::move(events_.front());
    events_.pop_front();
    return event;
}

WindowsDropManager::WindowsDropManager(ToolkitHost& root, const std::vector<ToolkitHost::Widget>& widgets,
                                       std::filesystem::path directory, DropCallbacks callbacks,
                                       std::filesystem::path diagnostic_log)
    : root_(root),
      directory_(std::move(directory.make_preferred())),
      callbacks_(std::move(callbacks)),
      diagnostic_log_(std::move(diagnostic_log)) {
    if constexpr (!WINDOWS_OLE_AVAILABLE) {
        const std::string reason =
            *WINDOWS_OLE_IMPORT_ERROR != '\0' ? WINDOWS_OLE_IMPORT_ERROR : "die COM-Unterstützung fehlt";
        throw DropError("Die Windows-OLE-Unterstützung ist nicht verfügbar: " + reason);
    }
    std::filesystem::create_directories(directory_);
    const HRESULT initialised = OleInitialize(nullptr);
    if (FAILED(initialised)) {
        throw DropError(com::hresult_message("OleInitialize", initialised));
    }
    ole_initialised_ = true;
    try {
        fmt_descriptor_w_ = register_format(L"FileGroupDescriptorW");
        fmt_descriptor_a_ = register_format(L"FileGroupDescriptor");
        fmt_contents_ = register_format(L"FileContents");

        root_.flush_pending_layout();
        std::vector<HWND> windows;
        for (const ToolkitHost::Widget widget : widgets) {
            const auto window = static_cast<HWND>(root_.native_window(widget));
            if (window != nullptr && std::find(windows.begin(), windows.end(), window) == windows.end()) {
                windows.push_back(window);
            }
        }
        if (windows.empty()) {
            throw DropError("Für die Ablagefläche wurde kein Windows-Fenster gefunden.");
        }
        for (const HWND window : windows) {
            targets_.push_back(Target{window, OleDropTarget::create(window, this)});
        }
        append_log("Native Windows-OLE-Ablage aktiviert; Fenster=" + std::to_string(targets_.size()) +
                   "; Temp=" + text::path_to_utf8(directory_));
        poll_job_ = root_.start_timer(POLL_INTERVAL, [this] { poll_events(); });
    } catch (...) {
        close();
        throw;
    }
}

WindowsDropManager::~WindowsDropManager() {
    close();
    *alive_ = false;
}

IDropTarget* WindowsDropManager::target(std::size_t index) const {
    return targets_.at(index).target;
}

ToolkitHost::NativeWindow WindowsDropManager::target_window(std::size_t index) const {
    return targets_.at(index).window;
}

bool WindowsDropManager::supports(IDataObject* data) {
    return query(data, formatetc(CF_HDROP, TYMED_HGLOBAL)) ||
           query(data, formatetc(fmt_descriptor_w_, TYMED_HGLOBAL)) ||
           query(data, formatetc(fmt_descriptor_a_, TYMED_HGLOBAL));
}

std::vector<std::filesystem::path> WindowsDropManager::extract(IDataObject* data) {
    std::vector<std::string> reasons;
    if (const FORMATETC hdrop = formatetc(CF_HDROP, TYMED_HGLOBAL); query(data, hdrop)) {
        try {
            std::vector<std::filesystem::path> paths = parse_hdrop(com::get_data_bytes(data, hdrop));
            if (!paths.empty()) {
                append_log("Explorer-Dateipfad übernommen: " + join_paths(paths));
                return paths;
            }
        } catch (const std::exception& error) {
            reasons.push_back(std::string("CF_HDROP: ") + error.what());
        }
    }
    const struct {
        unsigned format;
        const char* kind;
        bool wide;
    } descriptors[] = {{fmt_descriptor_w_, "FileGroupDescriptorW", true},
                       {fmt_descriptor_a_, "FileGroupDescriptor", false}};
    for (const auto& descriptor : descriptors) {
        const FORMATETC format = formatetc(descriptor.format, TYMED_HGLOBAL);
        if (!query(data, format)) {
            continue;
        }
        try {
            const auto described = parse_file_group_descriptor(com::get_data_bytes(data, format), descriptor.wide);
            std::vector<std::filesystem::path> files = extract_virtual_files(data, described);
            if (!files.empty()) {
                return files;
            }
        } catch (const std::exception& error) {
            reasons.push_back(std::string(descriptor.kind) + ": " + error.what());
        }
    }
    throw DropError(reasons.empty() ? std::string(NO_USABLE_FILE)
                                    : std::string(NO_USABLE_FILE) + " (" + join(reasons, "; ") + ")");
}

std::vector<std::filesystem::path> WindowsDropManager::extract_virtual_files(IDataObject* data,
                                                                             const std::vector<DescribedFile>& files) {
    std::vector<std::filesystem::path> written;
    for (std::size_t position = 0; position < files.size(); ++position) {
        const std::string safe =
            fit_to_path_length(directory_, safe_attachment_filename(files[position].name, position));
        if (!has_supported_suffix(safe)) {
            continue;
        }
        // The position in the descriptor, skipped entries included, is the contents' index.
        const std::optional<std::uint64_t> size = files[position].size;
        const std::string bytes = get_file_contents(data, static_cast<long>(position), size);
        if (size && bytes.size() < *size) {
            append_log("Outlook-Datei kürzer als im Dateideskriptor angegeben: " + safe + " (" +
                       std::to_string(bytes.size()) + " statt " + std::to_string(*size) + " Bytes)");
        }
        const std::filesystem::path destination = unique_destination(directory_, safe);
        std::filesystem::path part = destination;
        part += ".part";
        write_file(part, bytes);
        if (!MoveFileExW(part.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw DropIoError(
                com::win32_message(("Umbenennen von " + text::path_to_utf8(part)).c_str(), GetLastError()));
        }
        append_log("Outlook-Datei vollständig gespeichert: " + text::path_to_utf8(destination) + " (" +
                   std::to_string(bytes.size()) + " Bytes)");
        written.push_back(destination);
    }
    return written;
}

std::string WindowsDropManager::get_file_contents(IDataObject* data, long index,
                                                  std::optional<std::uint64_t> file_size) {
    std::vector<std::string> notes;
    // A storage is how Outlook gives a whole message (a .msg), never an attachment.
    for (const DWORD tymed : {DWORD{TYMED_ISTREAM}, DWORD{TYMED_HGLOBAL}, DWORD{TYMED_ISTORAGE}}) {
        try {
            return com::get_data_bytes(data, formatetc(fmt_contents_, tymed, index), file_size);
        } catch (const std::exception& error) {
            notes.push_back("TYMED=" + std::to_string(tymed) + ": " + error.what());
        }
    }
    throw DropError("Der Inhalt des Outlook-Anhangs " + std::to_string(index + 1) + " konnte nicht gelesen werden (" +
                    join(notes, "; ") + ").");
}

void WindowsDropManager::notify_enter() noexcept {
    try {
        events_.put(Event{Event::Kind::enter, {}, {}});
    } catch (...) {
        // Out of memory: the highlight is lost, the drag goes on.
    }
}

void WindowsDropManager::notify_leave() noexcept {
    try {
        events_.put(Event{Event::Kind::leave, {}, {}});
    } catch (...) {
    }
}

void WindowsDropManager::notify_files(const std::vector<std::filesystem::path>& paths) noexcept {
    try {
        std::vector<std::filesystem::path> copy = paths;
        append_log("Dateiübernahme beendet; Öffnen nach Rückkehr aus Outlook vorgemerkt: " + join_paths(copy));
        events_.put(Event{Event::Kind::files, std::move(copy), {}});
    } catch (...) {
    }
}

void WindowsDropManager::notify_error(IDataObject* data, const std::exception& error) noexcept {
    try {
        // The diagnostic line carries its own time stamp.
        append_log(format_diagnostic(data, error), false);
        events_.put(Event{Event::Kind::error, {}, error.what()});
    } catch (...) {
    }
}

void WindowsDropManager::notify_callback_error(std::string_view callback, const std::exception& error) noexcept {
    try {
        append_log("Native-OLE-" + std::string(callback) + "-Fehler: " + error_detail(error));
        events_.put(Event{Event::Kind::error, {}, std::string(callback) + ": " + error.what()});
    } catch (...) {
    }
}

std::string WindowsDropManager::format_diagnostic(IDataObject* data, const std::exception& error) {
    std::vector<std::string> notes;
    com::Ref<IEnumFORMATETC> formats;
    const HRESULT started = data != nullptr ? data->EnumFormatEtc(DATADIR_GET, formats.put()) : E_POINTER;
    if (FAILED(started) || !formats) {
        notes.push_back("Formatabfrage fehlgeschlagen: " +
                        com::hresult_message("IDataObject::EnumFormatEtc", FAILED(started) ? started : E_POINTER));
    } else {
        FORMATETC format{};
        ULONG fetched = 0;
        HRESULT next = S_OK;
        while ((next = formats->Next(1, &format, &fetched)) == S_OK && fetched == 1) {
            notes.push_back(format_name(format.cfFormat) + ":" + std::to_string(format.tymed));
            if (format.ptd != nullptr) {
                CoTaskMemFree(format.ptd);
            }
        }
        if (FAILED(next)) {
            notes.push_back("Formatabfrage fehlgeschlagen: " + com::hresult_message("IEnumFORMATETC::Next", next));
        }
    }
    std::vector<std::string> quoted_notes;
    for (const auto& note : notes) {
        quoted_notes.push_back(quoted(note));
    }
    return diagnostics::log_time_stamp() + " Native-OLE-Fehler=" + error_detail(error) + "; Formate=[" +
           join(quoted_notes, ", ") + "]";
}

void WindowsDropManager::handle(const Event& event) {
    switch (event.kind) {
        case Event::Kind::enter:
            if (callbacks_.on_enter) {
                callbacks_.on_enter();
            }
            break;
        case Event::Kind::leave:
            if (callbacks_.on_leave) {
                callbacks_.on_leave();
            }
            break;
        case Event::Kind::files:
            append_log("Tk-Ereignisschleife beginnt mit dem Öffnen der Datei");
            if (callbacks_.on_files) {
                callbacks_.on_files(event.paths);
            }
            break;
        case Event::Kind::error:
            if (callbacks_.on_error) {
                callbacks_.on_error(event.text);
            }
            break;
    }
}

void WindowsDropManager::poll_events() {
    // The timer that ran this poll is spent.
    poll_job_.reset();
    if (closed_) {
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    try {
        while (!closed_) {
            std::optional<Event> event = events_.take();
            if (!event) {
                break;
            }
            handle(*event);
            if (!*alive) {
                return;  // a callback destroyed the manager
            }
        }
    } catch (const std::exception& error) {
        if (!*alive) {
            return;
        }
        append_log("Fehler bei der verzögerten Drop-Verarbeitung: " + error_detail(error));
        try {
            if (callbacks_.on_error) {
                callbacks_.on_error(error.what());
            }
        } catch (const std::exception& second) {
            if (!*alive) {
                return;
            }
            append_log("Fehleranzeige fehlgeschlagen: " + error_detail(second));
        }
    }
    if (*alive && !closed_) {
        arm_poll();
    }
}

void WindowsDropManager::arm_poll() {
    try {
        poll_job_ = root_.start_timer(POLL_INTERVAL, [this] { poll_events(); });
    } catch (const std::exception& error) {
        append_log("Fehler bei der verzögerten Drop-Verarbeitung: " + error_detail(error));
    }
}

void WindowsDropManager::append_log(std::string_view message, bool timestamp) noexcept {
    append_drop_log(diagnostic_log_, message, timestamp);
}

void WindowsDropManager::close() noexcept {
    if constexpr (!WINDOWS_OLE_AVAILABLE) {
        return;
    }
    closed_ = true;
    if (poll_job_) {
        try {
            root_.cancel_timer(*poll_job_);
        } catch (...) {
        }
        poll_job_.reset();
    }
    for (const Target& target : targets_) {
        RevokeDragDrop(static_cast<HWND>(target.window));
        // OLE or a drag source may still hold a reference; the target then refuses everything.
        target.target->detach();
        target.target->Release();
    }
    targets_.clear();
    if (ole_initialised_) {
        OleUninitialize();
        ole_initialised_ = false;
    }
}

}  // namespace kolvaro::outlook_drop
