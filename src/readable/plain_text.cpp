// The document as text, in the order the views lay it out.

#include <string>
#include <type_traits>
#include <variant>

#include "readable/readable_invoice.hpp"

namespace kolvaro::readable {
namespace {

void append_fields(std::string& out, const std::vector<Field>& fields, const std::string& indent) {
    for (const auto& field : fields) out += indent + field.label + ": " + field.value.text + "\n";
}

void append_block(std::string& out, const Block& block) {
    out += block.title + "\n";
    for (const auto& line : block.lines) out += line.text + "\n";
    append_fields(out, block.fields, "");
    out += "\n";
}

void append_table(std::string& out, const Table& table) {
    if (!table.title.empty()) out += table.title + "\n";
    bool first = true;
    for (const auto& column : table.columns) {
        out += (first ? "" : "\t") + column.title;
        first = false;
    }
    out += "\n";
    for (const auto& row : table.rows) {
        std::string indent(static_cast<std::size_t>(row.level) * 2, ' ');
        out += indent;
        first = true;
        for (const auto& cell : row.cells) {
            out += (first ? "" : "\t") + cell.text;
            first = false;
        }
        out += "\n";
        append_fields(out, row.details, indent + "  ");
    }
    out += "\n";
}

}  // namespace

std::string plain_text(const ReadableInvoice& document) {
    std::string out = document_heading(document) + "\n\n";
    for (const auto& section : document.sections) {
        out += section.title + "\n\n";
        for (const auto& part : section.parts) {
            std::visit(
                [&out](const auto& item) {
                    using T = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<T, BlockRow>) {
                        for (const auto& block : item.blocks) append_block(out, block);
                    } else if constexpr (std::is_same_v<T, Table>) {
                        append_table(out, item);
                    } else {
                        append_block(out, item.block);
                        for (const auto& code : item.codes) out += code.caption + "\n\n";
                    }
                },
                part);
        }
    }
    return out;
}

}  // namespace kolvaro::readable
