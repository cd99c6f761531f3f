/*
 * Creates files exclusively, moves one file over another and starts processes through the
 * wide-character Win32 API. Failed calls end as std::runtime_error carrying the system's own
 * message, which system_text fetches and failure wraps in a German phrase. The error code is read
 * straight after the failing call, since a later API call could overwrite it.
 */
#include "updater/platform.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

#include "text/utf.hpp"

namespace kolvaro::updater::detail {
namespace {

// The system's own text for the error, in the user's language.
std::string system_text(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring wide = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
    LocalFree(buffer);
    // System messages usually end in a full stop and a line break; both go, because the callers
    // put the text inside their own sentence and add the final stop.
    while (!wide.empty() &&
           (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.' || wide.back() == L' ')) {
        wide.pop_back();
    }
    // Codes without a system message still give a usable text: an unknown 12345 becomes "Fehler
    // 12345".
    if (wide.empty()) {
        return "Fehler " + std::to_string(error);
    }
    return kolvaro::text::wide_to_utf8(wide);
}

std::runtime_error failure(const char* what, DWORD error) {
    return std::runtime_error(std::string(what) + " (" + system_text(error) + ").");
}

}  // namespace

bool create_new_file(const std::filesystem::path& path) {
    // CREATE_NEW tests for the name and creates the file in one step, so two callers cannot both
    // get true for the same path.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return false;
        }
        throw failure("Die temporäre Datei ließ sich nicht anlegen", error);
    }
    CloseHandle(file);
    return true;
}

void allow_running(const std::filesystem::path&) {}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throw failure("Die Datei ließ sich nicht umbenennen", GetLastError());
    }
}

void start_process(const std::filesystem::path& program, std::string_view argument) {
    // The program's own path, quoted, and the argument: nothing for a shell to read.
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + std::wstring(argument.begin(), argument.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer of a local string.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                        nullptr, nullptr, &startup, &process)) {
        throw std::runtime_error(system_text(GetLastError()) + ".");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace kolvaro::updater::detail
