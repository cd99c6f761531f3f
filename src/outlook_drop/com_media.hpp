#pragma once
// Windows only, internal to the drop manager: COM references, HRESULT texts, and the bytes of a
// data object's format read through the payload rules of payloads.hpp.

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kolvaro::outlook_drop::com {

// One counted reference, released on destruction.
template <typename T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds.
    explicit Ref(T* owned) : ptr_(owned) {}
    Ref(const Ref& other) : ptr_(other.ptr_) {
        if (ptr_ != nullptr) {
            ptr_->AddRef();
        }
    }
    Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (T* old = std::exchange(ptr_, nullptr)) {
            old->Release();
        }
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T** put() {
        reset();
        return &ptr_;
    }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

// "{call} fehlgeschlagen (HRESULT 0x…: system text)".
std::string hresult_message(const char* call, HRESULT result);
// The same for a Win32 error code (GetLastError).
std::string win32_message(const char* call, DWORD error);

// The medium type as the diagnostics name it, e.g. "TYMED_FILE (2)".
std::string medium_kind(DWORD tymed);

// GetData with `format`, then read_medium_bytes (with `file_size`) on the returned medium, which
// is released. Throws DropError with the platform's message when GetData fails.
std::string get_data_bytes(IDataObject* data, const FORMATETC& format,
                           std::optional<std::uint64_t> file_size = std::nullopt);

}  // namespace kolvaro::outlook_drop::com
