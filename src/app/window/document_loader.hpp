#pragma once
// Opening a file off the UI thread: a worker reads it (load_invoice) and makes ready what the
// views would otherwise build on the UI thread (the business-term model and the summary from it,
// tree shape, line items, the raw text's line index, the comparison of a PDF's pages with its
// XML). The window then only fills the views. One load at a time: a new one, a cancel or
// the loader's end abandons the running one, whose result then never arrives.

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "app/tabs/positions/positions_model.hpp"
#include "app/tabs/raw_xml/raw_xml_tab.hpp"
#include "app/tabs/tree/tree_shape.hpp"
#include "pdf_consistency/consistency.hpp"
#include "reader/invoice_document.hpp"
#include "reader/load_control.hpp"
#include "model/invoice.hpp"
#include "model/summary.hpp"

namespace kolvaro::app {

using InvoiceLoader = std::function<reader::InvoiceDocument(const std::filesystem::path&, reader::LoadControl&)>;

// What the views show of one document, made ready off the UI thread.
struct PreparedDocument {
    std::shared_ptr<const reader::InvoiceDocument> document;
    // The model of the header and the first lines, as the readable view shows them (its
    // rows_left_out counts the others); the summary is made from it. Null without an XML root.
    std::shared_ptr<const model::Invoice> invoice;
    std::optional<model::InvoiceSummary> summary;  // absent without an XML root
    std::shared_ptr<const TreeShape> shape;        // null without an XML root
    PositionRows positions;
    std::optional<RawXmlText> raw;  // absent without an XML root
    // The PDF's pages against its XML; its elements point into document's tree. Null without an
    // XML root.
    std::shared_ptr<const pdf_consistency::Consistency> consistency;
};

// Everything but the reading itself; checks `control` between the pieces.
PreparedDocument prepare_document(reader::InvoiceDocument document, const reader::LoadControl& control);

class DocumentLoader : public QObject {
public:
    // The result of one load: a prepared document, or the failure of reading it (reading only:
    // a failure while preparing is a program error and comes as `program_error`).
    struct Outcome {
        std::filesystem::path path;
        std::optional<PreparedDocument> prepared;
        std::exception_ptr read_failure;
        std::exception_ptr program_error;
    };
    using Finished = std::function<void(Outcome)>;

    DocumentLoader(InvoiceLoader loader, Finished finished, QObject* parent);
    ~DocumentLoader() override;

    // Starts reading; a load still running is cancelled first. `finished` comes on this
    // object's thread, unless the load is cancelled before.
    void start(const std::filesystem::path& path);
    // Calls off the running load: its worker stops at its next check, and nothing arrives.
    void cancel();
    bool running() const { return job_ != nullptr; }

    // Of the running load: bytes read and parsed of the total (0 while unknown), and whether the
    // reading is done and the views are being made ready.
    std::uint64_t done() const;
    std::uint64_t total() const;
    bool preparing() const;

private:
    struct Job;
    InvoiceLoader loader_;
    Finished finished_;
    std::shared_ptr<Job> job_;
};

}  // namespace kolvaro::app
