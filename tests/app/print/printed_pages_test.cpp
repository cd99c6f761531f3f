// The printed invoice read back: the bundled example and long corpus invoices written as PDF,
// their page text compared with the invoice's own words (none broken inside), and where the
// pages break (the payment box whole, a heading never alone at the foot of a page).
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-document.h>
#include <poppler-page.h>

#include "app/print/readable_pages.hpp"
#include "app/print/readable_print.hpp"
#include "app/print/text_wrap.hpp"
#include "common/error.hpp"
#include "readable/readable_invoice.hpp"
#include "reader/invoice_document.hpp"
#include "test_support.hpp"

using namespace kolvaro::app;

namespace {

const std::filesystem::path EXAMPLES = KOLVARO_EXAMPLES_DIR;
const std::filesystem::path CORPUS = KOLVARO_CORPUS_DIR;

QString qt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Words as a reader compares them: ligatures spelled out, case ignored (titles print in capitals).
QString comparable(const QString& text) {
    return text.normalized(QString::NormalizationForm_KC).toUpper();
}

std::vector<QString> page_texts(const std::filesystem::path& path) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
    std::vector<QString> pages;
    if (!document) return pages;
    for (int i = 0; i < document->pages(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        const auto bytes = page->text().to_utf8();
        pages.push_back(comparable(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    }
    return pages;
}

kolvaro::readable::ReadableInvoice invoice_of(const std::filesystem::path& path) {
    const auto document = kolvaro::reader::load_invoice(path);
    return kolvaro::readable::readable_invoice_of(document.root());
}

}  // namespace

class PrintedPagesTest : public QObject {
    Q_OBJECT

private slots:
    void no_word_is_broken_and_the_payment_box_is_whole_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("example") << QString::fromStdString((EXAMPLES / "rechnung-cii.xml").string());
        const auto xrechnung = CORPUS / "xrechnung-testsuite" / "2026-08-19-rc3" / "src" / "test" / "business-cases";
        QTest::newRow("long lines") << QString::fromStdString(
            (xrechnung / "standard" / "02.01a-INVOICE_uncefact.xml").string());
        QTest::newRow("word-like line ids")
            << QString::fromStdString((xrechnung / "extension" / "04.05a-INVOICE_uncefact.xml").string());
        QTest::newRow("sub-lines") << QString::fromStdString(
            (CORPUS / "mustangproject" / "library" / "src" / "test" / "resources" / "subinvoicelines" /
             "Extended_SubInvoiceLines_Hardware_Bsp2.xml")
                .string());
    }

    void no_word_is_broken_and_the_payment_box_is_whole() {
        QFETCH(QString, file);
        const std::filesystem::path source = file.toStdString();
        if (!std::filesystem::exists(source)) QSKIP("The corpus is not here.");
        const auto invoice = invoice_of(source);
        QTemporaryDir folder;
        const auto target = std::filesystem::path(folder.path().toStdString()) / "rechnung.pdf";
        write_readable_pdf(invoice, target);
        const std::vector<QString> pages = page_texts(target);
        QVERIFY(!pages.empty());

        // Every word of the invoice's texts appears whole on the pages, as often as it is in the
        // invoice (a word that had been broken would be missing once). The page texts may join
        // neighbouring cells into one token, so a word counts where it is part of one.
        std::map<QString, int> wanted;
        for (QString word : words_of(comparable(qt(kolvaro::readable::plain_text(invoice))))) {
            if (word.endsWith(QLatin1Char(':'))) word.chop(1);  // "label: value" there, label and value here
            // Wider than the page: the one thing allowed to break.
            if (!word.isEmpty() && word.size() <= 60) ++wanted[word];
        }
        std::vector<QString> tokens;
        for (const QString& page : pages)
            for (const QString& token : words_of(page)) tokens.push_back(token);
        for (const auto& [word, count] : wanted) {
            int found = 0;
            for (const QString& token : tokens)
                if (token.contains(word)) ++found;
            QVERIFY2(
                found >= count,
                qPrintable(
                    QStringLiteral("„%1“ %2 mal gedruckt, %3 mal in der Rechnung").arg(word).arg(found).arg(count)));
        }

        // The payment box with its QR code on one page: its title, the amount and the caption.
        const bool has_box = std::any_of(invoice.sections.begin(), invoice.sections.end(), [](const auto& section) {
            return std::any_of(section.parts.begin(), section.parts.end(), [](const auto& part) {
                return std::holds_alternative<kolvaro::readable::PaymentBox>(part);
            });
        });
        if (has_box) {
            int with_caption = 0;
            for (const QString& page : pages) {
                if (!page.contains(QStringLiteral("GIROCODE"))) continue;
                ++with_caption;
                QVERIFY(page.contains(QStringLiteral("ZAHLUNG")));
                QVERIFY(page.contains(QStringLiteral("ZU ZAHLENDER BETRAG")));
            }
            QCOMPARE(with_caption, 1);
        }
    }

    // While a discount runs the box has two codes; both, with their captions, stay in the box.
    void a_box_with_two_codes_stays_whole() {
        kolvaro::readable::ReadableInvoice invoice;
        invoice.title = "Rechnung";
        kolvaro::readable::PaymentBox box;
        box.block.title = "Zahlung";
        box.block.fields.push_back({"Zu zahlender Betrag", {"1.785,00 EUR", "BT-115"}, true, ""});
        for (const char* caption : {"Mit Skonto bis 06.06.2026", "Ohne Skonto"}) {
            kolvaro::readable::PaymentCode code;
            code.size = 21;
            code.modules.assign(21 * 21, false);
            for (int i = 0; i < 21; ++i) code.modules[static_cast<std::size_t>(i * 21 + i)] = true;
            code.caption = caption;
            box.codes.push_back(code);
        }
        kolvaro::readable::Section section{"Übersicht", {}};
        section.parts.emplace_back(box);
        invoice.sections.push_back(section);
        QTemporaryDir folder;
        const auto target = std::filesystem::path(folder.path().toStdString()) / "skonto.pdf";
        write_readable_pdf(invoice, target);
        const std::vector<QString> pages = page_texts(target);
        QCOMPARE(pages.size(), std::size_t{1});
        // The captions wrap in their narrow columns, and the text runs across the columns.
        const QString page = pages[0].simplified();
        QVERIFY2(page.contains(QStringLiteral("MIT SKONTO BIS")) && page.contains(QStringLiteral("06.06.2026")),
                 qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("OHNE SKONTO")));
        QVERIFY(page.contains(QStringLiteral("1.785,00 EUR")));
    }

    // Where the paginator breaks: whatever introduces (a heading, a table's title or column
    // titles) starts on the page of what follows it; no piece but one taller than a page spans two.
    void pages_break_where_a_reader_expects_them() {
        const auto source = CORPUS / "xrechnung-testsuite" / "2026-08-19-rc3" / "src" / "test" / "business-cases" /
                            "standard" / "02.01a-INVOICE_uncefact.xml";
        if (!std::filesystem::exists(source)) QSKIP("The corpus is not here.");
        const auto invoice = invoice_of(source);
        QPdfWriter writer(QStringLiteral("/dev/null"));
        writer.setResolution(300);
        // Page heights from a short to a long one, so that breaks fall in many places.
        for (double height : {260.0, 330.0, 400.0, 470.0, 560.0, 700.0}) {
            const ReadablePages pages(invoice, QSizeF(520, height), writer);
            const auto pieces = pages.pieces();
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
                const std::string kind = pieces[i].kind;
                if (kind == "heading" || kind == "table-title" || kind == "table-header") {
                    QVERIFY2(pieces[i].first_page == pieces[i + 1].first_page,
                             qPrintable(QStringLiteral("%1 allein am Seitenende (Höhe %2)")
                                            .arg(QString::fromStdString(kind))
                                            .arg(height)));
                }
                if (kind == "payment" || kind == "row") QVERIFY(pieces[i].first_page == pieces[i].last_page);
            }
        }
    }

    // A paper with no room inside the margins is refused, not laid out (which could never end).
    void paper_too_small_is_refused() {
        const auto invoice = invoice_of(EXAMPLES / "rechnung-cii.xml");
        QTemporaryDir folder;
        QPdfWriter writer(folder.filePath(QStringLiteral("etikett.pdf")));
        writer.setPageSize(QPageSize(QSizeF(60, 40), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        bool refused = false;
        try {
            print_readable(invoice, writer, true);
        } catch (const kolvaro::Error& failure) {
            refused = QString::fromUtf8(failure.what()).contains(QStringLiteral("Papier"));
        }
        QVERIFY(refused);
    }

    // Columns share the width by preference: lines whole, then numbers whole, then words whole,
    // and only then the widest cut down; always the whole width, never a word cut that fits.
    void columns_share_the_width_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("expected");  // per column: "line", "word", "cut", or "≥line"
        // Columns: a position (one word of 40), a text (words of 60, line 300), an amount
        // (word 30, line 70).
        QTest::newRow("every line whole") << 500.0 << QStringLiteral("line ≥line line");
        QTest::newRow("numbers whole, text wraps") << 300.0 << QStringLiteral("line wrap line");
        QTest::newRow("words whole") << 140.0 << QStringLiteral("line word ≥word");
        QTest::newRow("widest cut") << 110.0 << QStringLiteral("line cut word");
    }

    void columns_share_the_width() {
        QFETCH(double, width);
        QFETCH(QString, expected);
        const std::vector<ColumnNeed> needs = {{40, 40, false}, {60, 300, false}, {30, 70, true}};
        const std::vector<double> widths = column_widths(needs, width, 1);
        double sum = 0;
        for (double w : widths) sum += w;
        QVERIFY(std::abs(sum - width) < 0.01);
        const QStringList kinds = expected.split(QLatin1Char(' '));
        for (std::size_t c = 0; c < needs.size(); ++c) {
            const QString& kind = kinds[static_cast<qsizetype>(c)];
            const double w = widths[c];
            if (kind == QStringLiteral("line")) QVERIFY2(std::abs(w - needs[c].line) < 0.01, qPrintable(kind));
            if (kind == QStringLiteral("≥line")) QVERIFY(w >= needs[c].line);
            if (kind == QStringLiteral("wrap")) QVERIFY(w >= needs[c].word && w < needs[c].line);
            if (kind == QStringLiteral("word")) QVERIFY(std::abs(w - needs[c].word) < 0.01);
            if (kind == QStringLiteral("≥word")) QVERIFY(w >= needs[c].word && w < needs[c].line);
            if (kind == QStringLiteral("cut")) QVERIFY(w < needs[c].word);
        }
    }

    void a_word_wider_than_its_column_breaks_after_a_separator_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("at_separators");
        QTest::newRow("e-mail, wide") << QStringLiteral("rechnung@lindenhof-bueromoebel.example") << 150.0 << true;
        QTest::newRow("e-mail, narrow") << QStringLiteral("buchhaltung@lindenhof-bueromoebel.example") << 80.0 << true;
        QTest::newRow("path") << QStringLiteral("/rechnungen/2025/maerz/RE-2025-04711.xml") << 70.0 << true;
        QTest::newRow("no separator") << QStringLiteral("Donaudampfschifffahrtsgesellschaft") << 60.0 << false;
    }

    void a_word_wider_than_its_column_breaks_after_a_separator() {
        QFETCH(QString, word);
        QFETCH(double, width);
        QFETCH(bool, at_separators);
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(2835);  // 72 dpi
        device.setDotsPerMeterY(2835);
        QFont font;
        font.setPointSizeF(10);
        const QFontMetricsF metrics(font, &device);
        const QStringList pieces = split_long_word(word, metrics, width);
        QVERIFY(pieces.size() > 1);
        QCOMPARE(pieces.join(QString()), word);
        for (const QString& piece : pieces) QVERIFY(piece.size() == 1 || metrics.horizontalAdvance(piece) <= width);
        if (at_separators) {
            for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
                QVERIFY2(QStringLiteral("@.-/_").contains(pieces[i].back()), qPrintable(pieces[i]));
        }
        // Words that fit are never broken: wrapping moves them whole.
        const auto lines = wrap_spans({Span{QStringLiteral("Pos. Einheit Stunde 3.6.170. 4-99"), 0}}, 50,
                                      [&](int) -> const QFontMetricsF& { return metrics; });
        QStringList words;
        for (const auto& line : lines)
            for (const auto& placed : line.words) words << placed.text;
        QCOMPARE(words, QStringList({QStringLiteral("Pos."), QStringLiteral("Einheit"), QStringLiteral("Stunde"),
                                     QStringLiteral("3.6.170."), QStringLiteral("4-99")}));
    }
};

int main(int argc, char** argv) {
    return kolvaro::app::testing::run_window_tests<PrintedPagesTest>(argc, argv);
}

#include "printed_pages_test.moc"
