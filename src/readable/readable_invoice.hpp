#pragma once
// The invoice as a document a clerk reads: sections of titled blocks and tables, every value a
// finished German text with the business term it shows. Built from the business-term model,
// toolkit-free; the window and the PDF export lay it out with the same structure, and
// `plain_text` gives its text for the tests and the clipboard.
//
// A ReadableInvoice owns all its texts and outlives the model and the element tree it was built
// from. Empty things are left out when it is built: a block without fields, a table without
// rows, a section without parts.

#include <string>
#include <variant>
#include <vector>

#include "payment/payment.hpp"
#include "reader/xml_tree.hpp"

namespace kolvaro::model {
struct Invoice;
}

namespace kolvaro::readable {

// A shown value and the business term behind it ("BT-112"), empty when it stands for none.
struct Value {
    std::string text;
    std::string term;
};

// One labelled value of a block or a line's details: "Rechnungsdatum: 05.03.2024".
struct Field {
    std::string label;
    Value value;
    bool emphasis = false;  // the one value of a block that matters most (the amount due)
    // A value the reader wants to take elsewhere (an IBAN): the view offers to copy this text.
    std::string copy_text;
    bool warning = false;  // a doubt the reader must see (an IBAN the pages contradict)
};

// A titled box: a party with its address lines, the invoice data, the notes.
struct Block {
    std::string title;
    std::string term;                // the group shown ("BG-7"); may be empty
    std::vector<Value> lines;        // unlabelled lines first (name and address)
    bool first_line_is_name = true;  // false for free texts (the notes)
    std::vector<Field> fields;
    bool empty() const { return lines.empty() && fields.empty(); }
};

// Blocks side by side (buyer beside seller); one block stands alone.
struct BlockRow {
    std::vector<Block> blocks;
};

enum class Align { Left, Right };

struct Column {
    std::string title;
    Align align = Align::Left;
};

struct Row {
    std::vector<Value> cells;    // one per column
    std::vector<Field> details;  // shown under the row across the columns (line details)
    int level = 0;               // nesting depth: sub-lines of a line are one deeper
    bool emphasis = false;       // a total row
};

struct Table {
    std::string title;
    std::string term;
    std::vector<Column> columns;
    std::vector<Row> rows;
    std::size_t rows_left_out = 0;  // rows after these, not built (a view of the first lines)
};

// One EPC QR code ("GiroCode"): a square module matrix, row by row, and what it pays.
struct PaymentCode {
    int size = 0;
    std::vector<bool> modules;
    std::string caption;
};

// The payment box: what to pay, to whom and how, and the QR codes for a banking app: none, one,
// or while a discount runs the discounted amount first and the full one second.
struct PaymentBox {
    Block block;
    std::vector<PaymentCode> codes;
};

using Part = std::variant<BlockRow, Table, PaymentBox>;

struct Section {
    std::string title;  // "Übersicht", "Positionen", "Zusätze", "Anlagen"
    std::vector<Part> parts;
};

struct ReadableInvoice {
    std::string title;        // "Rechnung", "Gutschrift", …
    Value number;             // BT-1
    Value issue_date;         // BT-2
    std::string seller_name;  // for the running header of printed pages
    std::vector<Section> sections;
};

// The readable form of `invoice`. Never throws on content (absent or faulty values are left out
// or shown as written); only std::bad_alloc. `payment` says today's date and which accounts the
// invoice's pages contradict, for the payment box.
ReadableInvoice build_readable_invoice(const model::Invoice& invoice, const payment::PaymentContext& payment = {});

// The model of the invoice under `root` (an invoice XML's root element), made readable. A view
// of the first rows asks for at most `max_lines` top-level lines (see model::build_invoice): a
// huge invoice's model is never whole then, and the positions table counts the rest.
ReadableInvoice readable_invoice_of(reader::Element root, std::size_t max_lines = static_cast<std::size_t>(-1),
                                    const payment::PaymentContext& payment = {});

// The whole document as text: titles, "label: value" lines, table rows with their cells separated
// by tabs, in document order. What a user gets by selecting everything and copying.
std::string plain_text(const ReadableInvoice& document);

// The rows of the positions table (lines and sub-lines, those left out included); 0 without lines.
// has_every_line: none was left out.
std::size_t position_rows(const ReadableInvoice& document);
bool has_every_line(const ReadableInvoice& document);

// "Rechnung 4711" and "Kaufhaus Muster GmbH · Rechnung 4711": the texts of the printed header.
std::string document_heading(const ReadableInvoice& document);
std::string running_header(const ReadableInvoice& document);

}  // namespace kolvaro::readable
