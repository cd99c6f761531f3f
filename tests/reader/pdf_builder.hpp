#pragma once
// The reader's own PDFs: name trees laid out node by node, /Filespec entries as a test needs.
// Includes qpdf's headers, so the files that include this one are C++17 (kolvaro_qpdf_sources).

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support.hpp"

namespace kolvaro::reader::test {

// A one-page PDF whose /EmbeddedFiles name tree the test lays out node by node.
class PdfBuilder {
public:
    PdfBuilder() {
        pdf_.emptyPDF();
        kolvaro::test::add_blank_page(pdf_);
    }

    // A file specification whose /EF /F stream holds `data`; `uf` and `f` fill /UF and /F when
    // not empty.
    QPDFObjectHandle filespec(std::string_view data, const std::string& uf = "", const std::string& f = "") {
        auto s = QPDFObjectHandle::newDictionary();
        s.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
        if (!uf.empty()) s.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(uf));
        if (!f.empty()) s.replaceKey("/F", QPDFObjectHandle::newUnicodeString(f));
        auto ef = QPDFObjectHandle::newDictionary();
        ef.replaceKey("/F", pdf_.newStream(std::string(data)));
        s.replaceKey("/EF", ef);
        return pdf_.makeIndirectObject(s);
    }
    QPDFObjectHandle spec_without_stream(const std::string& uf) {
        auto s = QPDFObjectHandle::newDictionary();
        s.replaceKey("/Type", QPDFObjectHandle::newName("/Filespec"));
        s.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(uf));
        return pdf_.makeIndirectObject(s);
    }
    // Claims /FlateDecode over bytes that are not deflate data.
    QPDFObjectHandle spec_with_broken_stream(const std::string& uf) {
        auto stream = pdf_.newStream();
        stream.replaceStreamData("this is not deflate data", QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        auto s = QPDFObjectHandle::newDictionary();
        s.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(uf));
        auto ef = QPDFObjectHandle::newDictionary();
        ef.replaceKey("/F", stream);
        s.replaceKey("/EF", ef);
        raw_streams_ = true;
        return pdf_.makeIndirectObject(s);
    }

    // A file whose stream is `size` zero bytes, stored deflated: a small part of that in the file
    // however large it inflates.
    QPDFObjectHandle spec_with_zeros(const std::string& uf, std::size_t size) {
        Pl_Buffer compressed("compressed");
        Pl_Flate::setCompressionLevel(1);  // zeros shrink at any level; the fastest one will do
        Pl_Flate deflate("deflate", &compressed, Pl_Flate::a_deflate);
        const std::string chunk(1 << 20, '\0');
        for (std::size_t left = size; left > 0;) {
            const std::size_t n = std::min(left, chunk.size());
            deflate.write(reinterpret_cast<const unsigned char*>(chunk.data()), n);
            left -= n;
        }
        deflate.finish();
        Pl_Flate::setCompressionLevel(-1);
        auto stream = pdf_.newStream();
        stream.replaceStreamData(compressed.getBufferSharedPointer(), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        auto s = QPDFObjectHandle::newDictionary();
        s.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(uf));
        auto ef = QPDFObjectHandle::newDictionary();
        ef.replaceKey("/F", stream);
        s.replaceKey("/EF", ef);
        raw_streams_ = true;
        return pdf_.makeIndirectObject(s);
    }
    static QPDFObjectHandle key(const std::string& name) { return QPDFObjectHandle::newUnicodeString(name); }
    QPDFObjectHandle leaf(const std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>>& entries) {
        auto names = QPDFObjectHandle::newArray();
        for (const auto& [k, v] : entries) {
            names.appendItem(k);
            names.appendItem(v);
        }
        auto node = QPDFObjectHandle::newDictionary();
        node.replaceKey("/Names", names);
        return pdf_.makeIndirectObject(node);
    }
    QPDFObjectHandle kids(const std::vector<QPDFObjectHandle>& children) {
        auto node = QPDFObjectHandle::newDictionary();
        node.replaceKey("/Kids", QPDFObjectHandle::newArray(children));
        return pdf_.makeIndirectObject(node);
    }

    void set_tree(QPDFObjectHandle tree) {
        auto names = QPDFObjectHandle::newDictionary();
        names.replaceKey("/EmbeddedFiles", tree);
        pdf_.getRoot().replaceKey("/Names", names);
    }
    // A single leaf holding the files in the given order.
    void set_files(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> entries;
        for (const auto& [name, data] : files) entries.emplace_back(key(name), filespec(data, name, name));
        set_tree(leaf(entries));
    }

    fs::path write(const fs::path& path) {
        kolvaro::test::WriteOptions options;
        options.static_id = true;
        options.raw_streams = raw_streams_;
        return kolvaro::test::write_bytes(path, kolvaro::test::pdf_bytes(pdf_, options));
    }

    QPDF& pdf() { return pdf_; }

private:
    QPDF pdf_;
    bool raw_streams_ = false;
};

}  // namespace kolvaro::reader::test
