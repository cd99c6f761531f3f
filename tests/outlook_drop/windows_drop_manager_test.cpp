#include "outlook_drop/windows_drop_manager.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"
#include "payload_bytes.hpp"
#include "test_data_object.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;
using namespace kolvaro::outlook_drop;
using namespace kolvaro::outlook_drop::testing;
using namespace std::literals;

namespace {

constexpr const char* NO_USABLE_FILE = "Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei.";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> directory_names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(text::path_to_utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

HWND hidden_window() {
    static const ATOM window_class = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"KolvaroDropTest";
        return RegisterClassW(&description);
    }();
    return CreateWindowExW(0, MAKEINTATOM(window_class), L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// The toolkit as the manager sees it: widgets map to windows, timers run when the test says.
class TestHost : public ToolkitHost {
public:
    void flush_pending_layout() override { ++flushes; }
    NativeWindow native_window(Widget widget) override { return windows.count(widget) ? windows.at(widget) : nullptr; }
    TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> callback) override {
        delays.push_back(delay);
        timers[++last_id] = std::move(callback);
        return last_id;
    }
    void cancel_timer(TimerId timer) override {
        cancelled.push_back(timer);
        timers.erase(timer);
    }
    // Runs the timers pending now, as the event loop would once their time has come.
    void run_timers() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& [id, callback] : due) {
            callback();
        }
    }

    std::map<Widget, NativeWindow> windows;
    std::map<TimerId, std::function<void()>> timers;
    std::vector<std::chrono::milliseconds> delays;
    std::vector<TimerId> cancelled;
    TimerId last_id = 0;
    int flushes = 0;
};

// What the window's callbacks saw, in order.
struct Seen {
    std::vector<std::string> calls;
    std::vector<fs::path> files;
};

class WindowsDrop : public ::testing::Test {
protected:
    void SetUp() override {
        drop_dir_ = base_ / "Kolvaro-Outlook-test";
        log_ = base_ / "log" / "DragDrop-Protokoll.txt";
        window_a_ = hidden_window();
        window_b_ = hidden_window();
        ASSERT_NE(window_a_, nullptr);
        ASSERT_NE(window_b_, nullptr);
        host_.windows = {
            {&widgets_[0], window_a_}, {&widgets_[1], window_b_}, {&widgets_[2], window_a_}, {&widgets_[3], nullptr}};
        data_ = new TestDataObject();
        fmt_w_ = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptorW"));
        fmt_a_ = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileGroupDescriptor"));
        fmt_contents_ = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"FileContents"));
    }
    void TearDown() override {
        manager_.reset();
        data_->Release();
        DestroyWindow(window_a_);
        DestroyWindow(window_b_);
    }

    void make_manager(std::vector<ToolkitHost::Widget> widgets = {}) {
        if (widgets.empty()) {
            widgets = {&widgets_[0], &widgets_[1], &widgets_[2], &widgets_[3]};
        }
        DropCallbacks callbacks;
        callbacks.on_files = [this](const std::vector<fs::path>& paths) {
            seen_.calls.push_back("files");
            seen_.files = paths;
            if (fail_in_files_) {
                throw std::runtime_error("Laden kaputt");
            }
        };
        callbacks.on_enter = [this] { seen_.calls.push_back("enter"); };
        callbacks.on_leave = [this] { seen_.calls.push_back("leave"); };
        callbacks.on_error = [this](const std::string& message) {
            seen_.calls.push_back("error: " + message);
            if (fail_in_error_) {
                throw std::runtime_error("Anzeige kaputt");
            }
        };
        manager_ = std::make_unique<WindowsDropManager>(host_, widgets, drop_dir_, callbacks, log_);
    }

    IDropTarget* target() const { return manager_->target(0); }
    DWORD drag_enter() {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target()->DragEnter(data_, MK_LBUTTON, POINTL{1, 2}, &effect), S_OK);
        return effect;
    }
    DWORD drag_over() {
        DWORD effect = DROPEFFECT_COPY;
        EXPECT_EQ(target()->DragOver(MK_LBUTTON, POINTL{3, 4}, &effect), S_OK);
        return effect;
    }
    DWORD drop() {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target()->Drop(data_, 0, POINTL{5, 6}, &effect), S_OK);
        return effect;
    }
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(log_));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Without the "[YYYY-MM-DD HH:MM:SS] " prefix where it has one.
            lines.push_back(line.size() > 22 && line[0] == '[' && line[20] == ']' ? line.substr(22) : line);
        }
        return lines;
    }
    std::string drop_dir_utf8() const { return text::path_to_utf8(fs::path(drop_dir_).make_preferred()); }
    fs::path in_drop_dir(const std::string& name) const {
        return fs::path(drop_dir_).make_preferred() / text::path_from_utf8(name);
    }
    void offer_outlook(const std::vector<std::u16string>& names, std::vector<TestContents> contents,
                       bool also_ansi = false) {
        data_->offer(fmt_w_, wide_descriptor(names));
        if (also_ansi) {
            std::vector<std::string> ansi;
            for (const auto& name : names) {
                ansi.push_back(text::utf16_to_utf8(name));  // ASCII names in these tests
            }
            data_->offer(fmt_a_, ansi_descriptor(ansi));
        }
        data_->offer_contents(fmt_contents_, std::move(contents));
    }
    std::vector<Request> contents_requests() const {
        std::vector<Request> out;
        for (const auto& request : data_->get_data_requests) {
            if (request.format == fmt_contents_) {
                out.push_back(request);
            }
        }
        return out;
    }

    int widgets_[4] = {};
    kolvaro::test::TempDir temp_;
    const fs::path base_ = temp_.path();
    fs::path drop_dir_, log_;
    HWND window_a_ = nullptr, window_b_ = nullptr;
    TestHost host_;
    TestDataObject* data_ = nullptr;
    CLIPFORMAT fmt_w_ = 0, fmt_a_ = 0, fmt_contents_ = 0;
    std::unique_ptr<WindowsDropManager> manager_;
    Seen seen_;
    bool fail_in_files_ = false;
    bool fail_in_error_ = false;
};

// A drop target that is not ours, to find out whether a window is still registered.
class ProbeTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

bool is_registered(HWND window) {
    // OLE must be up for the probe; the manager's initialisation may be gone already.
    OleInitialize(nullptr);
    static ProbeTarget probe;
    const HRESULT result = RegisterDragDrop(window, &probe);
    if (SUCCEEDED(result)) {
        RevokeDragDrop(window);
    }
    OleUninitialize();
    return result == DRAGDROP_E_ALREADYREGISTERED;
}

// ---- construction and close ----

TEST_F(WindowsDrop, RegistersEachDistinctWindowOnceLogsAndArmsThePoll) {
    make_manager();
    EXPECT_EQ(host_.flushes, 1);
    ASSERT_EQ(manager_->target_count(), 2u);
    EXPECT_EQ(manager_->target_window(0), window_a_);
    EXPECT_EQ(manager_->target_window(1), window_b_);
    EXPECT_TRUE(is_registered(window_a_));
    EXPECT_TRUE(is_registered(window_b_));
    EXPECT_TRUE(fs::is_directory(drop_dir_));
    EXPECT_EQ(log_lines(),
              std::vector<std::string>{"Native Windows-OLE-Ablage aktiviert; Fenster=2; Temp=" + drop_dir_utf8()});
    EXPECT_EQ(host_.delays, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(75)});
    EXPECT_EQ(host_.timers.size(), 1u);
}

TEST_F(WindowsDrop, WithoutAnyWindowConstructionFailsAndLeavesNothingBehind) {
    try {
        make_manager({&widgets_[3], &widgets_[3]});
        FAIL() << "constructed";
    } catch (const DropError& error) {
        EXPECT_STREQ(error.what(), "Für die Ablagefläche wurde kein Windows-Fenster gefunden.");
    }
    EXPECT_TRUE(host_.timers.empty());
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(WindowsDrop, AFailedRegistrationRevokesTheWindowsAlreadyRegistered) {
    OleInitialize(nullptr);
    ProbeTarget other;
    ASSERT_EQ(RegisterDragDrop(window_b_, &other), S_OK);
    EXPECT_THROW(make_manager({&widgets_[0], &widgets_[1]}), DropError);
    EXPECT_FALSE(is_registered(window_a_));
    EXPECT_TRUE(host_.timers.empty());
    RevokeDragDrop(window_b_);
    OleUninitialize();
}

TEST_F(WindowsDrop, CloseRevokesCancelsDropsQueuedEventsAndCanRunTwice) {
    make_manager();
    data_->offer(CF_HDROP, dropfiles(20, true, utf16le(u"C:\\a.pdf\0\0"sv)));
    IDropTarget* kept = target();
    kept->AddRef();  // as a drag source still holding it would
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});

    manager_->close();
    EXPECT_TRUE(manager_->closed());
    EXPECT_EQ(manager_->target_count(), 0u);
    EXPECT_EQ(host_.cancelled, std::vector<ToolkitHost::TimerId>{1});
    EXPECT_TRUE(host_.timers.empty());
    EXPECT_FALSE(is_registered(window_a_));
    EXPECT_FALSE(is_registered(window_b_));
    manager_->close();
    manager_->poll_events();
    EXPECT_TRUE(seen_.calls.empty());
    EXPECT_TRUE(host_.timers.empty());

    // A closed manager's target refuses everything.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(kept->DragEnter(data_, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(kept->Drop(data_, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    kept->Release();
    manager_.reset();  // the destructor closes a third time
}

// ---- the callbacks' answers ----

TEST_F(WindowsDrop, PlainTextIsRefusedOnEntryButMayBeDroppedAndThenFailsWithTheFormats) {
    const auto named = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Kolvaro 'Test'"));
    data_->offer(CF_UNICODETEXT, utf16le(u"Hallo\0"sv));
    data_->offer(named, "x", TYMED_HGLOBAL | TYMED_ISTREAM);
    make_manager();
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(data_->query_calls, 3);
    EXPECT_EQ(drag_over(), DWORD{DROPEFFECT_COPY});
    host_.run_timers();
    EXPECT_TRUE(seen_.calls.empty());

    EXPECT_EQ(drop(), DWORD{DROPEFFECT_NONE});
    EXPECT_TRUE(seen_.calls.empty()) << "nothing reaches the window inside the OLE callback";
    host_.run_timers();
    EXPECT_EQ(seen_.calls, std::vector<std::string>{"error: "s + NO_USABLE_FILE});
    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Outlook-Drop empfangen; Dateiübernahme beginnt");
    // The diagnostic line has its own stamp and no second one.
    const std::string raw = read_file(log_);
    const std::regex diagnostic(
        R"(\r\n\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Native-OLE-Fehler=kolvaro::outlook_drop::DropError: )"
        "Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei\\.; "
        R"(Formate=\['13:1', "Kolvaro 'Test':5"\]\r\n$)");
    EXPECT_TRUE(std::regex_search(raw, diagnostic)) << raw;
}

TEST_F(WindowsDrop, ExplorerPathsAreTakenAsGivenAndOpenedOnlyFromThePoll) {
    data_->offer(CF_HDROP, dropfiles(20, true, utf16le(u"C:\\Rechnungen\0C:\\notiz äöü.txt\0\0"sv)));
    make_manager();
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(data_->query_calls, 1) << "the first yes ends the question";
    EXPECT_EQ(target()->DragLeave(), S_OK);
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_TRUE(seen_.calls.empty());

    host_.run_timers();
    EXPECT_EQ(seen_.calls, (std::vector<std::string>{"enter", "leave", "enter", "files"}));
    EXPECT_EQ(seen_.files, (std::vector<fs::path>{text::path_from_utf8("C:\\Rechnungen"),
                                                  text::path_from_utf8("C:\\notiz äöü.txt")}));
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"Native Windows-OLE-Ablage aktiviert; Fenster=2; Temp=" + drop_dir_utf8(),
                                        "Outlook-Drop empfangen; Dateiübernahme beginnt",
                                        "Explorer-Dateipfad übernommen: C:\\Rechnungen, C:\\notiz äöü.txt",
                                        "Dateiübernahme beendet; Öffnen nach Rückkehr aus Outlook vorgemerkt: "
                                        "C:\\Rechnungen, C:\\notiz äöü.txt",
                                        "Tk-Ereignisschleife beginnt mit dem Öffnen der Datei"}));
    // The poll armed itself again.
    EXPECT_EQ(host_.timers.size(), 1u);
    EXPECT_EQ(host_.delays.back(), std::chrono::milliseconds(75));
}

TEST_F(WindowsDrop, AnOutlookPdfAmongOtherFilesIsFetchedByItsIndexAndWrittenSafely) {
    const std::string pdf = "%PDF-1.7\n" + std::string(3 * 1'048'576 + 5, 'p');
    offer_outlook({u"Brief.docx", u"..\\..\\Rechnung: März?.pdf", u"CON.xml", u"bild.PNG"},
                  {{"docx"}, {pdf}, {"<x/>"}, {"png"}});
    make_manager();
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});

    const fs::path first = in_drop_dir("Rechnung_ März_.pdf");
    const fs::path second = in_drop_dir("_CON.xml");
    EXPECT_EQ(directory_names(drop_dir_), (std::vector<std::string>{"Rechnung_ März_.pdf", "_CON.xml"}));
    EXPECT_EQ(read_file(first), pdf);
    EXPECT_EQ(read_file(second), "<x/>");
    const auto requests = contents_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].index, 1);
    EXPECT_EQ(requests[0].tymed, DWORD{TYMED_ISTREAM});
    EXPECT_EQ(requests[1].index, 2);

    host_.run_timers();
    EXPECT_EQ(seen_.calls, (std::vector<std::string>{"enter", "files"}));
    EXPECT_EQ(seen_.files, (std::vector<fs::path>{first, second}));
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Outlook-Datei vollständig gespeichert: " + text::path_to_utf8(first) + " (" +
                            std::to_string(pdf.size()) + " Bytes)"),
              lines.end());
}

TEST_F(WindowsDrop, ContentsOnlyAsAMemoryBlockAreTakenFromTheAnsiDescriptor) {
    data_->offer(fmt_a_, ansi_descriptor({"rechnung.XML"}));
    data_->offer_contents(fmt_contents_, {TestContents{"<Invoice/>", false, true}});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(read_file(in_drop_dir("rechnung.XML")), "<Invoice/>");
    const auto requests = contents_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tymed, DWORD{TYMED_ISTREAM});
    EXPECT_EQ(requests[1].tymed, DWORD{TYMED_HGLOBAL});
}

// A whole message dragged out of Outlook: its FileContents is a storage, written as a .msg file
// (an OLE compound file) that the inbox opens as a mail.
TEST_F(WindowsDrop, AWholeMessageArrivesAsAMsgFile) {
    TestContents message{"Betreff und Anhänge"};
    message.as_storage = true;
    offer_outlook({u"Rechnung März.msg"}, {message});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(directory_names(drop_dir_), (std::vector<std::string>{"Rechnung März.msg"}));
    const std::string bytes = read_file(in_drop_dir("Rechnung März.msg"));
    ASSERT_GT(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_NE(bytes.find("Betreff und Anh"), std::string::npos);
    host_.run_timers();
    EXPECT_EQ(seen_.files, std::vector<fs::path>{in_drop_dir("Rechnung März.msg")});
}

TEST_F(WindowsDrop, TheSameAttachmentTwiceGetsTheCounterTheSecondTime) {
    offer_outlook({u"Rechnung.pdf"}, {{"eins"}});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(directory_names(drop_dir_), (std::vector<std::string>{"Rechnung (2).pdf", "Rechnung.pdf"}));
    host_.run_timers();
    EXPECT_EQ(seen_.files, std::vector<fs::path>{in_drop_dir("Rechnung (2).pdf")});
}

TEST_F(WindowsDrop, BothDescriptorsFailingGiveOneReasonEachAndOpenNothing) {
    offer_outlook({u"a.pdf", u"b.pdf"}, {{"erste"}, TestContents{"zweite", false, false}}, true);
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(directory_names(drop_dir_), (std::vector<std::string>{"a (2).pdf", "a.pdf"}));
    host_.run_timers();
    ASSERT_EQ(seen_.calls.size(), 1u);
    const std::string& message = seen_.calls[0];
    const std::string unreadable =
        "Der Inhalt des Outlook-Anhangs 2 konnte nicht gelesen werden \\(TYMED=4: "
        "IDataObject::GetData fehlgeschlagen \\(HRESULT 0x80040069[^)]*\\); TYMED=1: "
        "IDataObject::GetData fehlgeschlagen \\(HRESULT 0x80040069[^)]*\\); TYMED=8: "
        "IDataObject::GetData fehlgeschlagen \\(HRESULT 0x80040069[^)]*\\)\\)\\.";
    const std::regex expected(
        "error: Die abgelegten Daten enthalten keine lesbare PDF- oder XML-Datei\\. "
        "\\(FileGroupDescriptorW: " +
        unreadable + "; FileGroupDescriptor: " + unreadable + "\\)");
    EXPECT_TRUE(std::regex_match(message, expected)) << message;
}

TEST_F(WindowsDrop, AStreamThatAnnouncesTooMuchIsNotReadAndTheMemoryBlockIsTriedNext) {
    TestContents oversized{"klein", true, true, MAX_ATTACHMENT_BYTES + 1};
    offer_outlook({u"gross.pdf"}, {oversized});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(data_->stream_reads, 0);
    EXPECT_EQ(read_file(in_drop_dir("gross.pdf")), "klein");

    // Without the block the size message is the stream's note.
    data_->Release();
    data_ = new TestDataObject();
    oversized.as_block = false;
    offer_outlook({u"gross.pdf"}, {oversized});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_NONE});
    host_.run_timers();
    ASSERT_EQ(seen_.calls.size(), 2u);
    EXPECT_NE(seen_.calls[1].find("(TYMED=4: Der Outlook-Anhang ist größer als 100 MB.; TYMED=1: "), std::string::npos)
        << seen_.calls[1];
}

// Windows rounds memory blocks up; the descriptor's FD_FILESIZE says where the file ends, in a
// block as in a stream made over one. Without the flag the medium is taken whole.
TEST_F(WindowsDrop, TheDescriptorsFileSizeKeepsThePaddingOut) {
    const std::string xml = "<Invoice>einunddreissig</Invoice>";
    const std::string padded = xml + std::string(4127 - xml.size(), '\0');
    data_->offer(fmt_w_,
                 sized_wide_descriptor({{u"block.xml", xml.size()}, {u"stream.xml", xml.size()}, {u"kurz.pdf", 100}}));
    data_->offer_contents(fmt_contents_, {TestContents{padded, false, true}, TestContents{padded, true, false},
                                          TestContents{"%PDF-1.7", true, true}});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(read_file(in_drop_dir("block.xml")), xml);
    EXPECT_EQ(read_file(in_drop_dir("stream.xml")), xml);
    EXPECT_EQ(read_file(in_drop_dir("kurz.pdf")), "%PDF-1.7");
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Outlook-Datei kürzer als im Dateideskriptor angegeben: kurz.pdf (8 statt 100 Bytes)"),
              lines.end());

    data_->Release();
    data_ = new TestDataObject();
    offer_outlook({u"ohne-groesse.xml"}, {TestContents{padded, false, true}});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(read_file(in_drop_dir("ohne-groesse.xml")), padded);
}

// A long attachment name keeps its suffix, and the path stays short enough for the programs the
// file is handed to.
TEST_F(WindowsDrop, ALongNameArrivesWithItsSuffixWithinThePathLimit) {
    const std::u16string name = std::u16string(250, u'R') + u".pdf";
    offer_outlook({name, name}, {{"%PDF-1.7 eins"}, {"%PDF-1.7 zwei"}});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    const auto names = directory_names(drop_dir_);
    ASSERT_EQ(names.size(), 2u);
    for (const auto& written : names) {
        EXPECT_TRUE(written.ends_with(".pdf")) << written;
        EXPECT_LE((fs::path(drop_dir_).make_preferred() / text::path_from_utf8(written)).wstring().size(),
                  MAX_PLAIN_PATH_UNITS);
    }
    host_.run_timers();
    ASSERT_EQ(seen_.files.size(), 2u);
    EXPECT_EQ(read_file(seen_.files[0]), "%PDF-1.7 eins");
    EXPECT_EQ(read_file(seen_.files[1]), "%PDF-1.7 zwei");
}

TEST_F(WindowsDrop, AStreamWithoutStatIsReadToItsEnd) {
    offer_outlook({u"ohne-stat.xml"}, {TestContents{std::string(2'500'000, 'x'), true, false, std::nullopt, true}});
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(read_file(in_drop_dir("ohne-stat.xml")).size(), 2'500'000u);
    EXPECT_EQ(data_->stream_reads, 4);  // three with data, one that gives nothing
}

struct FailureCase {
    const char* label;
    std::function<void(TestDataObject&, CLIPFORMAT w, CLIPFORMAT a, CLIPFORMAT contents)> offer;
    std::string message;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }
};

class WindowsDropFailure : public WindowsDrop, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WindowsDropFailure, NamesTheReasonOfEachFormatTried) {
    GetParam().offer(*data_, fmt_w_, fmt_a_, fmt_contents_);
    make_manager();
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_NONE});
    host_.run_timers();
    EXPECT_EQ(seen_.calls, std::vector<std::string>{"error: " + GetParam().message});
    EXPECT_TRUE(directory_names(drop_dir_).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDropFailure,
    ::testing::Values(FailureCase{"no_pdf_or_xml_in_either_descriptor",
                                  [](TestDataObject& data, CLIPFORMAT w, CLIPFORMAT a, CLIPFORMAT contents) {
                                      data.offer(w, wide_descriptor({u"Brief.docx"}));
                                      data.offer(a, ansi_descriptor({"Brief.docx"}));
                                      data.offer_contents(contents, {{"docx"}});
                                  },
                                  NO_USABLE_FILE},
                      FailureCase{"short_descriptor_and_bad_dropfiles",
                                  [](TestDataObject& data, CLIPFORMAT w, CLIPFORMAT, CLIPFORMAT) {
                                      data.offer(CF_HDROP, std::string(19, '\0'));
                                      data.offer(w, "\1\0\0"s);
                                  },
                                  std::string(NO_USABLE_FILE) +
                                      " (CF_HDROP: Die Explorer-Dropdaten sind zu kurz.; FileGroupDescriptorW: Der "
                                      "Outlook-Dateideskriptor ist zu kurz.)"},
                      FailureCase{"empty_file_list_goes_on_without_a_reason",
                                  [](TestDataObject& data, CLIPFORMAT, CLIPFORMAT a, CLIPFORMAT) {
                                      data.offer(CF_HDROP, dropfiles(20, true, utf16le(u"\0\0"sv)));
                                      data.offer(a, ansi_descriptor({"x.pdf", "y.pdf"}).substr(0, 400));
                                  },
                                  std::string(NO_USABLE_FILE) +
                                      " (FileGroupDescriptor: Der Outlook-Dateideskriptor ist unvollständig (400 statt "
                                      "mindestens 668 Bytes).)"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- failures in the callbacks and in the poll ----

TEST_F(WindowsDrop, AFailingDragEnterIsLoggedAndQueuedAsAnError) {
    data_->throw_in_query = true;
    make_manager();
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_NONE});
    host_.run_timers();
    EXPECT_EQ(seen_.calls, std::vector<std::string>{"error: DragEnter: QueryGetData kaputt"});
    EXPECT_EQ(log_lines().back(), "Native-OLE-DragEnter-Fehler: std::runtime_error: QueryGetData kaputt");
}

TEST_F(WindowsDrop, AFailingHandlerIsLoggedShownAndTheRestWaitsForTheNextPoll) {
    data_->offer(CF_HDROP, dropfiles(20, true, utf16le(u"C:\\a.pdf\0\0"sv)));
    make_manager();
    fail_in_files_ = true;
    fail_in_error_ = true;
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(target()->DragLeave(), S_OK);
    host_.run_timers();
    EXPECT_EQ(seen_.calls, (std::vector<std::string>{"files", "error: Laden kaputt"}));
    const auto lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "Fehler bei der verzögerten Drop-Verarbeitung: std::runtime_error: Laden kaputt");
    EXPECT_EQ(lines.back(), "Fehleranzeige fehlgeschlagen: std::runtime_error: Anzeige kaputt");
    ASSERT_EQ(host_.timers.size(), 1u) << "the poll goes on";
    host_.run_timers();
    EXPECT_EQ(seen_.calls.back(), "leave");
}

TEST_F(WindowsDrop, AHandlerThatClosesTheManagerEndsThePolling) {
    data_->offer(CF_HDROP, dropfiles(20, true, utf16le(u"C:\\a.pdf\0\0"sv)));
    make_manager();
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    DropCallbacks unused;
    // Closing from inside on_enter, as the window's close sequence may run from a callback.
    manager_.reset();
    host_.timers.clear();
    DropCallbacks callbacks;
    callbacks.on_enter = [this] {
        seen_.calls.push_back("enter");
        manager_->close();
    };
    callbacks.on_files = [this](const std::vector<fs::path>&) { seen_.calls.push_back("files"); };
    manager_ = std::make_unique<WindowsDropManager>(host_, std::vector<ToolkitHost::Widget>{&widgets_[0]}, drop_dir_,
                                                    callbacks, log_);
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(), DWORD{DROPEFFECT_COPY});
    host_.run_timers();
    EXPECT_EQ(seen_.calls, std::vector<std::string>{"enter"});
    EXPECT_TRUE(host_.timers.empty());
}

TEST_F(WindowsDrop, AHandlerMayDestroyTheManager) {
    DropCallbacks callbacks;
    callbacks.on_enter = [this] { manager_.reset(); };
    manager_ = std::make_unique<WindowsDropManager>(host_, std::vector<ToolkitHost::Widget>{&widgets_[0]}, drop_dir_,
                                                    callbacks, log_);
    data_->offer(CF_HDROP, dropfiles(20, true, utf16le(u"C:\\a.pdf\0\0"sv)));
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drag_enter(), DWORD{DROPEFFECT_COPY});
    host_.run_timers();
    EXPECT_EQ(manager_, nullptr);
    EXPECT_TRUE(host_.timers.empty());
}

TEST_F(WindowsDrop, TheDiagnosticLineSaysWhenTheFormatsCannotBeListed) {
    data_->enumeration_fails = true;
    make_manager();
    const std::string line = manager_->format_diagnostic(data_, DropError("x"));
    EXPECT_NE(line.find("] Native-OLE-Fehler=kolvaro::outlook_drop::DropError: x; Formate=['Formatabfrage "
                        "fehlgeschlagen: IDataObject::EnumFormatEtc fehlgeschlagen (HRESULT 0x8007000E"),
              std::string::npos)
        << line;
}

}  // namespace
