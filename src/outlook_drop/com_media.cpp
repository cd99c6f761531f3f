#include "outlook_drop/com_media.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "outlook_drop/payloads.hpp"
#include "outlook_drop/text.hpp"

namespace kolvaro::outlook_drop::com {
namespace {

std::string system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string out;
    if (length > 0 && buffer != nullptr) {
        out = text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
            out.pop_back();
        }
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    return out;
}

std::string with_code(const char* call, const char* kind, unsigned long code, DWORD lookup) {
    char number[32];
    std::snprintf(number, sizeof number, "0x%08lX", code);
    std::string out = std::string(call) + " fehlgeschlagen (" + kind + " " + number;
    if (const std::string detail = system_text(lookup); !detail.empty()) {
        out += ": " + detail;
    }
    return out + ")";
}

// IStream as the ByteStream of the payload rules.
class ComStream final : public ByteStream {
public:
    explicit ComStream(IStream* stream) : stream_(stream) {}
    std::optional<std::uint64_t> announced_size() override {
        STATSTG stat{};
        if (FAILED(stream_->Stat(&stat, STATFLAG_NONAME))) {
            return std::nullopt;
        }
        return stat.cbSize.QuadPart;
    }
    std::size_t read(char* buffer, std::size_t count) override {
        ULONG received = 0;
        const HRESULT result = stream_->Read(buffer, static_cast<ULONG>(count), &received);
        if (FAILED(result)) {
            throw DropError(hresult_message("IStream::Read", result));
        }
        return received;
    }

private:
    IStream* stream_;
};

// Holds GlobalLock for as long as the block's bytes are viewed.
class GlobalView {
public:
    explicit GlobalView(HGLOBAL block) : block_(block) {
        const SIZE_T size = block != nullptr ? GlobalSize(block) : 0;
        if (size == 0) {
            return;
        }
        const void* bytes = GlobalLock(block);
        if (bytes == nullptr) {
            throw DropError(win32_message("GlobalLock", GetLastError()));
        }
        locked_ = true;
        view_ = std::string_view(static_cast<const char*>(bytes), size);
    }
    ~GlobalView() {
        if (locked_) {
            GlobalUnlock(block_);
        }
    }
    GlobalView(const GlobalView&) = delete;
    GlobalView& operator=(const GlobalView&) = delete;
    std::string_view bytes() const { return view_; }

private:
    HGLOBAL block_;
    bool locked_ = false;
    std::string_view view_;
};

class MediumRelease {
public:
    explicit MediumRelease(STGMEDIUM& medium) : medium_(medium) {}
    ~MediumRelease() { ReleaseStgMedium(&medium_); }
    MediumRelease(const MediumRelease&) = delete;
    MediumRelease& operator=(const MediumRelease&) = delete;

private:
    STGMEDIUM& medium_;
};

}  // namespace

std::string hresult_message(const char* call, HRESULT result) {
    return with_code(call, "HRESULT", static_cast<unsigned long>(result), static_cast<DWORD>(result));
}

std::string win32_message(const char* call, DWORD error) {
    return with_code(call, "Fehlercode", error, error);
}

std::string medium_kind(DWORD tymed) {
    const char* name = "TYMED";
    switch (tymed) {
        case TYMED_NULL:
            name = "TYMED_NULL";
            break;
        case TYMED_HGLOBAL:
            name = "TYMED_HGLOBAL";
            break;
        case TYMED_FILE:
            name = "TYMED_FILE";
            break;
        case TYMED_ISTREAM:
            name = "TYMED_ISTREAM";
            break;
        case TYMED_ISTORAGE:
            name = "TYMED_ISTORAGE";
            break;
        case TYMED_GDI:
            name = "TYMED_GDI";
            break;
        case TYMED_MFPICT:
            name = "TYMED_MFPICT";
            break;
        case TYMED_ENHMF:
            name = "TYMED_ENHMF";
            break;
        default:
            break;
    }
    return std::string(name) + " (" + std::to_string(tymed) + ")";
}

namespace {

// A whole message dragged out of Outlook comes as a storage: copied into a compound file in
// memory, it is the bytes of a .msg file.
std::string storage_bytes(IStorage* source, std::optional<std::uint64_t> file_size) {
    Ref<ILockBytes> lock;
    HRESULT result = CreateILockBytesOnHGlobal(nullptr, TRUE, lock.put());
    if (FAILED(result)) throw DropError(hresult_message("CreateILockBytesOnHGlobal", result));
    Ref<IStorage> copy;
    result =
        StgCreateDocfileOnILockBytes(lock.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, copy.put());
    if (FAILED(result)) throw DropError(hresult_message("StgCreateDocfileOnILockBytes", result));
    result = source->CopyTo(0, nullptr, nullptr, copy.get());
    if (FAILED(result)) throw DropError(hresult_message("IStorage::CopyTo", result));
    result = copy->Commit(STGC_DEFAULT);
    if (FAILED(result)) throw DropError(hresult_message("IStorage::Commit", result));
    STATSTG stat{};
    result = lock->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(result)) throw DropError(hresult_message("ILockBytes::Stat", result));
    HGLOBAL global = nullptr;
    result = GetHGlobalFromILockBytes(lock.get(), &global);
    if (FAILED(result)) throw DropError(hresult_message("GetHGlobalFromILockBytes", result));
    const GlobalView view(global);
    const std::string_view bytes = view.bytes().substr(
        0, static_cast<std::size_t>(std::min<std::uint64_t>(stat.cbSize.QuadPart, view.bytes().size())));
    return read_medium_bytes(MemoryBlock{bytes}, file_size);
}

}  // namespace

std::string get_data_bytes(IDataObject* data, const FORMATETC& format, std::optional<std::uint64_t> file_size) {
    FORMATETC request = format;
    STGMEDIUM medium{};
    const HRESULT result = data->GetData(&request, &medium);
    if (FAILED(result)) {
        throw DropError(hresult_message("IDataObject::GetData", result));
    }
    const MediumRelease release(medium);
    // The medium the source chose, which need not be the one asked for.
    switch (medium.tymed) {
        case TYMED_HGLOBAL: {
            const GlobalView view(medium.hGlobal);
            return read_medium_bytes(MemoryBlock{view.bytes()}, file_size);
        }
        case TYMED_ISTREAM: {
            if (medium.pstm == nullptr) {
                throw DropError("Unbekannter Outlook-Datenträger: " + medium_kind(medium.tymed) + " ohne Stream");
            }
            ComStream stream(medium.pstm);
            return read_medium_bytes(std::ref(static_cast<ByteStream&>(stream)), file_size);
        }
        case TYMED_ISTORAGE: {
            if (medium.pstg == nullptr) {
                throw DropError("Unbekannter Outlook-Datenträger: " + medium_kind(medium.tymed) + " ohne Speicher");
            }
            return storage_bytes(medium.pstg, file_size);
        }
        default:
            return read_medium_bytes(OtherMedium{medium_kind(medium.tymed)});
    }
}

}  // namespace kolvaro::outlook_drop::com
