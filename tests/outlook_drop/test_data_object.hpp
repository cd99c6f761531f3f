#pragma once
// A COM data object as drag sources offer one: whole formats (lindex -1) as memory blocks, and
// "FileContents" by index as IStream (CreateStreamOnHGlobal or a stream of ours) and as memory
// block. Records what it was asked, so tests can check the order of requests.

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kolvaro::outlook_drop::testing {

struct TestContents {
    TestContents(std::string bytes_, bool as_stream_ = true, bool as_block_ = true,
                 std::optional<std::uint64_t> announced_size_ = std::nullopt, bool stat_fails_ = false)
        : bytes(std::move(bytes_)),
          as_stream(as_stream_),
          as_block(as_block_),
          announced_size(announced_size_),
          stat_fails(stat_fails_) {}

    std::string bytes;
    bool as_stream = true;
    bool as_block = true;
    // A stream of ours instead of CreateStreamOnHGlobal: Stat announces this size (or fails).
    std::optional<std::uint64_t> announced_size;
    bool stat_fails = false;
    // Offered only as an IStorage holding one stream "Inhalt" with the bytes, as Outlook offers a
    // whole message.
    bool as_storage = false;
};

struct Request {
    CLIPFORMAT format;
    DWORD tymed;
    LONG index;
};

class TestDataObject final : public IDataObject {
public:
    // Starts with one reference, owned by the caller.
    TestDataObject() = default;

    void offer(CLIPFORMAT format, std::string bytes, DWORD tymed = TYMED_HGLOBAL);
    void offer_contents(CLIPFORMAT format, std::vector<TestContents> contents);

    std::vector<Request> get_data_requests;
    int query_calls = 0;
    int stream_reads = 0;  // Read calls on streams of ours
    bool throw_in_query = false;
    bool enumeration_fails = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~TestDataObject() = default;

    struct Offer {
        CLIPFORMAT format;
        DWORD tymed;
        std::string bytes;
        std::vector<TestContents> contents;  // by index when this is "FileContents"
        bool indexed = false;
    };
    const Offer* find(const FORMATETC& format) const;

    std::atomic<ULONG> references_{1};
    std::vector<Offer> offers_;
};

// A memory block holding `bytes`, as GetData hands it out.
HGLOBAL global_copy(const std::string& bytes);

}  // namespace kolvaro::outlook_drop::testing
