#pragma once
// The tab "PDF-Ansicht". For now it holds only the notice strip above the (future) page preview.

#include <QWidget>

class QLabel;

namespace kolvaro::app {

class PdfTab : public QWidget {
public:
    explicit PdfTab(QWidget* parent);

    // An empty text hides the notice.
    void set_pdf_notice(const QString& text);
    QString pdf_notice() const;

private:
    QLabel* notice_ = nullptr;
};

}  // namespace kolvaro::app
