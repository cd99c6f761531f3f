#pragma once
// Fixtures made in the tests themselves: temporary folders and PDFs with embedded files.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolvaro::reader::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("kolvaro-reader-test-" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file(std::string_view name, std::string_view content) const {
        const auto p = path_ / name;
        std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return p;
    }

private:
    fs::path path_;
};

// A one-page PDF whose /EmbeddedFiles name tree the test lays out node by node.
class PdfBuilder {
public:
    PdfBuilder() {
        pdf_.emptyPDF();
        auto page = pdf_.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
        QPDFPageDocumentHelper(pdf_).addPage(page, false);
    }

    // A file specification whose /EF /F stream holds `data`; `uf` and `f` fill /UF and /F when
    // not empty.
    QPDFObjectHandle spec(std::string_view data, const std::string& uf = "",
                          const std::string& f = "") {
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
        stream.replaceStreamData("this is not deflate data",
                                 QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        auto s = QPDFObjectHandle::newDictionary();
        s.replaceKey("/UF", QPDFObjectHandle::newUnicodeString(uf));
        auto ef = QPDFObjectHandle::newDictionary();
        ef.replaceKey("/F", stream);
        s.replaceKey("/EF", ef);
        raw_streams_ = true;
        return pdf_.makeIndirectObject(s);
    }

    static QPDFObjectHandle key(const std::string& name) {
        return QPDFObjectHandle::newUnicodeString(name);
    }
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
        for (const auto& [name, data] : files) entries.emplace_back(key(name), spec(data, name, name));
        set_tree(leaf(entries));
    }

    fs::path write(const fs::path& path) {
        QPDFWriter writer(pdf_, path.string().c_str());
        writer.setStaticID(true);
        if (raw_streams_) {
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
        }
        writer.write();
        return path;
    }

    QPDF& pdf() { return pdf_; }

private:
    QPDF pdf_;
    bool raw_streams_ = false;
};

inline fs::path write_pdf(const TempDir& dir, std::string_view name,
                          const std::vector<std::pair<std::string, std::string>>& files) {
    PdfBuilder b;
    b.set_files(files);
    return b.write(dir.path() / name);
}

inline constexpr const char* CII_NS = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
inline constexpr const char* UBL_NS = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";

inline std::string cii(std::string_view profile = "urn:cen.eu:en16931:2017") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rsm:CrossIndustryInvoice xmlns:rsm=\"") +
           CII_NS + "\" xmlns:ram=\"urn:ram\"><rsm:ExchangedDocumentContext>"
           "<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>" + std::string(profile) +
           "</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>"
           "</rsm:CrossIndustryInvoice>";
}

inline std::string ubl(std::string_view invoice_number = "R-1") {
    return std::string("<Invoice xmlns=\"") + UBL_NS + "\" xmlns:cbc=\"urn:cbc\"><cbc:ID>" +
           std::string(invoice_number) + "</cbc:ID></Invoice>";
}

}  // namespace kolvaro::reader::test
