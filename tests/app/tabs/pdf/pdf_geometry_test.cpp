// The preview's geometry, zoom and page steps, and the size texts of the attachments list, as
// tables of cases. No widgets.
#include <QTest>

#include <string>

#include "app/tabs/attachments/attachment_texts.hpp"
#include "app/tabs/pdf/pdf_geometry.hpp"
#include "pdf_preview/pdf_renderer.hpp"

using namespace kolvaro::app;

class PdfGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void page_geometry_data() {
        QTest::addColumn<int>("canvas_width");
        QTest::addColumn<double>("page_width");
        QTest::addColumn<double>("page_height");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("available");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("image_width");
        QTest::addColumn<int>("image_height");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("scroll_width");
        QTest::addColumn<int>("scroll_height");

        QTest::newRow("fitted page on an 836 px canvas")
            << 836 << 400.0 << 600.0 << 1.0 << 800 << 2.0 << 800 << 1200 << 18 << 836 << 1224;
        QTest::newRow("same page at 125 %")
            << 836 << 400.0 << 600.0 << 1.25 << 800 << 2.5 << 1000 << 1500 << 12 << 1024 << 1524;
        QTest::newRow("same page at 300 %, scale held at 5")
            << 836 << 400.0 << 600.0 << 3.0 << 800 << 5.0 << 2000 << 3000 << 12 << 2024 << 3024;
        QTest::newRow("narrow page, fit of 9.64 held at 5")
            << 1000 << 100.0 << 100.0 << 1.0 << 964 << 5.0 << 500 << 500 << 250 << 1000 << 524;
        QTest::newRow("canvas not laid out yet")
            << 1 << 600.0 << 800.0 << 1.0 << 240 << 0.4 << 240 << 320 << 12 << 264 << 344;
        QTest::newRow("page narrower than a point counts as one")
            << 836 << 0.5 << 0.5 << 1.0 << 800 << 5.0 << 3 << 3 << 416 << 836 << 27;
        QTest::newRow("wide page at 40 %, scale held at 0.35")
            << 300 << 1000.0 << 500.0 << 0.4 << 264 << 0.35 << 350 << 175 << 12 << 374 << 199;
        QTest::newRow("odd leftover rounds down")
            << 837 << 400.0 << 400.0 << 1.0 << 801 << 2.0025 << 801 << 801 << 18 << 837 << 825;
    }

    void page_geometry() {
        QFETCH(int, canvas_width);
        QFETCH(double, page_width);
        QFETCH(double, page_height);
        QFETCH(double, zoom);
        QFETCH(int, available);
        QFETCH(double, scale);
        QFETCH(int, image_width);
        QFETCH(int, image_height);
        QFETCH(int, x);
        QFETCH(int, scroll_width);
        QFETCH(int, scroll_height);

        QCOMPARE(available_width(canvas_width), available);
        const double render = render_scale(canvas_width, page_width, zoom);
        QCOMPARE(render, scale);
        // The renderer's own rounding decides the image size.
        QCOMPARE(kolvaro::pdf_preview::pixel_extent(page_width, render), image_width);
        QCOMPARE(kolvaro::pdf_preview::pixel_extent(page_height, render), image_height);
        const CanvasPlacement placement = place_image(canvas_width, image_width, image_height);
        QCOMPARE(placement.x, x);
        QCOMPARE(placement.y, 12);
        QCOMPARE(placement.scroll_width, scroll_width);
        QCOMPARE(placement.scroll_height, scroll_height);
    }

    void fit_scale_ignores_zoom_and_height() {
        QCOMPARE(fit_scale(836, 400.0), 2.0);
        QCOMPARE(fit_scale(1000, 100.0), 9.64);
        QCOMPARE(fit_scale(0, 0.0), 240.0);
    }

    void zoom_steps_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("presses");  // '+' and '-'
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");

        const QString plus = QStringLiteral("+");
        const QString minus = QStringLiteral("-");
        QTest::newRow("+1") << 1.0 << plus.repeated(1) << 1.25 << "125 %";
        QTest::newRow("+2") << 1.0 << plus.repeated(2) << 1.5625 << "156 %";
        QTest::newRow("+3") << 1.0 << plus.repeated(3) << 1.953125 << "195 %";
        QTest::newRow("+4") << 1.0 << plus.repeated(4) << 2.44140625 << "244 %";
        QTest::newRow("+5 reaches the top") << 1.0 << plus.repeated(5) << 3.0 << "300 %";
        QTest::newRow("+6 stays at the top") << 1.0 << plus.repeated(6) << 3.0 << "300 %";
        QTest::newRow("-1") << 1.0 << minus.repeated(1) << 0.8 << "80 %";
        QTest::newRow("-2") << 1.0 << minus.repeated(2) << 0.64 << "64 %";
        QTest::newRow("-3") << 1.0 << minus.repeated(3) << 0.512 << "51 %";
        QTest::newRow("-4") << 1.0 << minus.repeated(4) << 0.4096 << "41 %";
        QTest::newRow("-5 reaches the bottom") << 1.0 << minus.repeated(5) << 0.4 << "40 %";
        QTest::newRow("-6 stays at the bottom") << 1.0 << minus.repeated(6) << 0.4 << "40 %";
        QTest::newRow("+2 from the bottom, a tie to the even 62") << 0.4 << plus.repeated(2) << 0.625 << "62 %";
        QTest::newRow("-+ is back at 100") << 1.0 << QStringLiteral("-+") << 1.0 << "100 %";
        QTest::newRow("none") << 1.0 << QString() << 1.0 << "100 %";
    }

    void zoom_steps() {
        QFETCH(double, start);
        QFETCH(QString, presses);
        QFETCH(double, zoom);
        QFETCH(QString, label);
        double value = start;
        for (const QChar press : presses) {
            value = step_zoom(value, press == QLatin1Char('+') ? ZOOM_IN_FACTOR : ZOOM_OUT_FACTOR);
        }
        QCOMPARE(value, zoom);
        QCOMPARE(QString::fromStdString(zoom_label(value)), label);
    }

    void zoom_label_rounds_ties_to_even_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("label");
        QTest::newRow("62.5") << 0.625 << "62 %";
        QTest::newRow("37.5") << 0.375 << "38 %";
        QTest::newRow("12.5") << 0.125 << "12 %";
        QTest::newRow("195.3125") << 1.953125 << "195 %";
        QTest::newRow("40.96") << 0.4096 << "41 %";
        QTest::newRow("300") << 3.0 << "300 %";
    }

    void zoom_label_rounds_ties_to_even() {
        QFETCH(double, zoom);
        QFETCH(QString, label);
        QCOMPARE(QString::fromStdString(zoom_label(zoom)), label);
    }

    void page_steps_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::newRow("back from the first page") << 0 << -1 << 3 << 0;
        QTest::newRow("on from the last page") << 2 << 1 << 3 << 2;
        QTest::newRow("on from the first") << 0 << 1 << 3 << 1;
        QTest::newRow("back from the last") << 2 << -1 << 3 << 1;
        QTest::newRow("single page, on") << 0 << 1 << 1 << 0;
        QTest::newRow("single page, back") << 0 << -1 << 1 << 0;
    }

    void page_steps() {
        QFETCH(int, index);
        QFETCH(int, delta);
        QFETCH(int, count);
        QFETCH(int, result);
        QCOMPARE(step_page(index, delta, count), result);
    }

    void page_label_counts_from_one() {
        QCOMPARE(QString::fromStdString(page_label(0, 3)), QStringLiteral("Seite 1 von 3"));
        QCOMPARE(QString::fromStdString(page_label(11, 12)), QStringLiteral("Seite 12 von 12"));
    }

    void size_texts_data() {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << quint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << quint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << quint64(1024) << "1,0 KB";
        QTest::newRow("1.25 KB, tie to the even 1.2") << quint64(1280) << "1,2 KB";
        QTest::newRow("1.75 KB, tie to the even 1.8") << quint64(1792) << "1,8 KB";
        QTest::newRow("1,5 KB") << quint64(1536) << "1,5 KB";
        QTest::newRow("just above a tie rounds up") << quint64(1281) << "1,3 KB";
        QTest::newRow("one byte below a megabyte") << quint64(1048575) << "1024,0 KB";
        QTest::newRow("one megabyte") << quint64(1048576) << "1,0 MB";
        QTest::newRow("1.25 MB, tie to the even 1.2") << quint64(1310720) << "1,2 MB";
        QTest::newRow("1.75 MB, tie to the even 1.8") << quint64(1835008) << "1,8 MB";
        QTest::newRow("hundred megabytes") << quint64(104857600) << "100,0 MB";
        QTest::newRow("corpus image") << quint64(123625) << "120,7 KB";
        QTest::newRow("corpus PDF") << quint64(843023) << "823,3 KB";
        QTest::newRow("beyond a gigabyte stays in MB") << quint64(5368709120ULL) << "5120,0 MB";
    }

    void size_texts() {
        QFETCH(quint64, size);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(format_size(size)), text);
    }

    void pdf_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pdf");
        QTest::newRow("lower case") << "anhang.pdf" << true;
        QTest::newRow("capitals") << "ANHANG.PDF" << true;
        QTest::newRow("mixed") << "Anhang.Pdf" << true;
        QTest::newRow("another suffix after it") << "anhang.pdf.xml" << false;
        QTest::newRow("no dot") << "anhangpdf" << false;
        QTest::newRow("xml") << "factur-x.xml" << false;
        QTest::newRow("empty") << "" << false;
    }

    void pdf_names() {
        QFETCH(QString, name);
        QFETCH(bool, pdf);
        QCOMPARE(named_like_pdf(name.toStdString()), pdf);
    }
};

QTEST_GUILESS_MAIN(PdfGeometryTest)
#include "pdf_geometry_test.moc"
