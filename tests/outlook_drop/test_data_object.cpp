#include "test_data_object.hpp"

#include <shlobj.h>

#include <cstring>
#include <stdexcept>

namespace kolvaro::outlook_drop::testing {
namespace {

// Serves a byte string; Stat announces what the test says, and every Read is counted.
class CountingStream final : public IStream {
public:
    CountingStream(const TestContents& contents, int& reads) : contents_(contents), reads_(reads) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) ||
            IsEqualIID(riid, IID_ISequentialStream)) {
            *object = static_cast<IStream*>(this);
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
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
        ++reads_;
        const std::size_t n = std::min<std::size_t>(count, contents_.bytes.size() - position_);
        std::memcpy(buffer, contents_.bytes.data() + position_, n);
        position_ += n;
        if (read != nullptr) {
            *read = static_cast<ULONG>(n);
        }
        return n < count ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (contents_.stat_fails) {
            return E_NOTIMPL;
        }
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = contents_.announced_size.value_or(contents_.bytes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~CountingStream() = default;
    std::atomic<ULONG> references_{1};
    TestContents contents_;
    int& reads_;
    std::size_t position_ = 0;
};

}  // namespace

HGLOBAL global_copy(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != nullptr && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

void TestDataObject::offer(CLIPFORMAT format, std::string bytes, DWORD tymed) {
    offers_.push_back(Offer{format, tymed, std::move(bytes), {}, false});
}

void TestDataObject::offer_contents(CLIPFORMAT format, std::vector<TestContents> contents) {
    offers_.push_back(Offer{format, TYMED_ISTREAM | TYMED_HGLOBAL | TYMED_ISTORAGE, {}, std::move(contents), true});
}

const TestDataObject::Offer* TestDataObject::find(const FORMATETC& format) const {
    for (const auto& offer : offers_) {
        if (offer.format == format.cfFormat && (offer.tymed & format.tymed) != 0) {
            return &offer;
        }
    }
    return nullptr;
}

HRESULT TestDataObject::QueryInterface(REFIID riid, void** object) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TestDataObject::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT TestDataObject::QueryGetData(FORMATETC* format) {
    ++query_calls;
    if (throw_in_query) {
        // Same binary, so a C++ exception reaches the caller as a failing callback would.
        throw std::runtime_error("QueryGetData kaputt");
    }
    const Offer* offer = find(*format);
    if (offer == nullptr) {
        return DV_E_FORMATETC;
    }
    return offer->indexed || format->lindex == -1 ? S_OK : DV_E_LINDEX;
}

HRESULT TestDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    get_data_requests.push_back(Request{format->cfFormat, format->tymed, format->lindex});
    *medium = STGMEDIUM{};
    const Offer* offer = find(*format);
    if (offer == nullptr) {
        return DV_E_FORMATETC;
    }
    if (!offer->indexed) {
        if (format->lindex != -1) {
            return DV_E_LINDEX;
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global_copy(offer->bytes);
        return S_OK;
    }
    if (format->lindex < 0 || static_cast<std::size_t>(format->lindex) >= offer->contents.size()) {
        return DV_E_LINDEX;
    }
    const TestContents& contents = offer->contents[static_cast<std::size_t>(format->lindex)];
    if (contents.as_storage) {
        if ((format->tymed & TYMED_ISTORAGE) == 0) {
            return DV_E_TYMED;
        }
        IStorage* storage = nullptr;
        HRESULT result = StgCreateDocfile(
            nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &storage);
        if (FAILED(result)) {
            return result;
        }
        IStream* stream = nullptr;
        result = storage->CreateStream(L"Inhalt", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
        if (SUCCEEDED(result)) {
            ULONG written = 0;
            stream->Write(contents.bytes.data(), static_cast<ULONG>(contents.bytes.size()), &written);
            stream->Release();
            storage->Commit(STGC_DEFAULT);
        }
        medium->tymed = TYMED_ISTORAGE;
        medium->pstg = storage;
        return result;
    }
    if ((format->tymed & TYMED_ISTREAM) != 0 && contents.as_stream) {
        medium->tymed = TYMED_ISTREAM;
        if (contents.announced_size || contents.stat_fails) {
            medium->pstm = new CountingStream(contents, stream_reads);
            return S_OK;
        }
        // fDeleteOnRelease: the stream frees its block.
        return CreateStreamOnHGlobal(global_copy(contents.bytes), TRUE, &medium->pstm);
    }
    if ((format->tymed & TYMED_HGLOBAL) != 0 && contents.as_block) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global_copy(contents.bytes);
        return S_OK;
    }
    return DV_E_TYMED;
}

HRESULT TestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out != nullptr) {
        out->ptd = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT TestDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    if (direction != DATADIR_GET) {
        return E_NOTIMPL;
    }
    if (enumeration_fails) {
        return E_OUTOFMEMORY;
    }
    std::vector<FORMATETC> list;
    for (const auto& offer : offers_) {
        list.push_back(FORMATETC{offer.format, nullptr, DVASPECT_CONTENT, -1, offer.tymed});
    }
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(list.size()), list.data(), formats);
}

}  // namespace kolvaro::outlook_drop::testing
