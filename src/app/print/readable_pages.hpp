#pragma once
// The readable invoice cut into pages by our own paginator: the document becomes a list of
// pieces (the title, a heading, a row of blocks, a table's column titles, one table row with its
// details, the payment box), each measured once; pages are filled piece by piece, so the cost is
// linear in the invoice. A piece is never split unless it is taller than a page; a heading and a
// table's titles stay with what follows; a table that runs on repeats its column titles.
//
// Coordinates are points. Text is measured with the fonts as they are painted on `device`, so
// the painted lines are the measured ones. Usable on any thread; the invoice must outlive this.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <QSizeF>

class QPainter;
class QPaintDevice;

namespace kolvaro::readable {
struct ReadableInvoice;
}

namespace kolvaro::app {

class ReadablePages {
public:
    // `body` must have room (both sides well above zero). `device` supplies the resolution the fonts are made for; paint on a device of the same
    // resolution with the painter scaled from points to its pixels. `step(done, total)` is
    // called now and then while measuring; when it returns false, laying out stops early and
    // page_count() is 0.
    ReadablePages(const readable::ReadableInvoice& invoice, QSizeF body, QPaintDevice& device,
                  const std::function<bool(std::size_t, std::size_t)>& step = {});
    ~ReadablePages();
    ReadablePages(const ReadablePages&) = delete;
    ReadablePages& operator=(const ReadablePages&) = delete;

    int page_count() const;

    // Paints page `index` (0-based) with the painter's origin at the top left of the body.
    void paint_page(QPainter& painter, int index) const;

    // Which page each piece starts on, by what it shows: for the tests of where pages break.
    // kind: "title", "heading", "blocks", "table-title", "table-header", "row", "payment".
    struct PieceInfo {
        const char* kind;
        int first_page;
        int last_page;
    };
    std::vector<PieceInfo> pieces() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kolvaro::app
