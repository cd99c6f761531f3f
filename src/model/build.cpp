#include "model/build_cii.hpp"
#include "model/build_support.hpp"

namespace kolvaro::model {

Invoice build_invoice(reader::Element root, std::size_t max_lines) {
    Invoice invoice;
    invoice.root = root;
    if (!root) return invoice;
    // By local name, like every lookup of the reader: a file with a wrong namespace is still
    // read, and the checks say what is wrong with it.
    const std::string_view local = root.local();
    if (local == "CrossIndustryInvoice") {
        invoice.syntax = Syntax::Cii;
        build::build_cii(invoice, root, build::CII_NAMES, max_lines);
    } else if (local == "Invoice") {
        invoice.syntax = Syntax::UblInvoice;
        build::build_ubl(invoice, root, false, max_lines);
    } else if (local == "CreditNote") {
        invoice.syntax = Syntax::UblCreditNote;
        build::build_ubl(invoice, root, true, max_lines);
    } else if (local == "CrossIndustryDocument") {
        invoice.syntax = Syntax::Zugferd1;
        build::build_zugferd1(invoice, root, max_lines);
    }
    return invoice;
}

void for_each_line(reader::Element root, const std::function<void(const InvoiceLine&)>& visit) {
    if (!root) return;
    const std::string_view local = root.local();
    if (local == "CrossIndustryInvoice")
        build::each_cii_line(root, visit);
    else if (local == "Invoice" || local == "CreditNote")
        build::each_ubl_line(root, local == "CreditNote", visit);
}

std::size_t line_count(reader::Element root) {
    if (!root) return 0;
    const std::string_view local = root.local();
    if (local == "Invoice" || local == "CreditNote")
        return build::count_children(root, local == "CreditNote" ? "CreditNoteLine" : "InvoiceLine");
    if (local != "CrossIndustryInvoice") return 0;
    std::size_t n = 0;
    const reader::XmlTree& tree = *root.tree();
    for (std::uint32_t i = root.index() + 1, end = tree.node(root.index()).subtree_end; i < end; ++i)
        if (tree.local_of(tree.node(i).name) == "IncludedSupplyChainTradeLineItem") ++n;
    return n;
}

}  // namespace kolvaro::model
