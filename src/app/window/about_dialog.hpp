#pragma once
// "Über Kolvaro": the program's name, version and purpose, and beneath them the notices of the
// libraries and the licence, each on a page of its own.

#include <QDialog>

#include "app/shared/dialogs.hpp"

class QPlainTextEdit;
class QTabWidget;

namespace kolvaro::app {

class AboutDialog : public QDialog {
public:
    AboutDialog(const QString& title, const AboutContent& about, QWidget* parent);

    QTabWidget* pages() const { return pages_; }
    QPlainTextEdit* notices_view() const { return notices_; }
    QPlainTextEdit* licence_view() const { return licence_; }

private:
    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* notices_ = nullptr;
    QPlainTextEdit* licence_ = nullptr;
};

}  // namespace kolvaro::app
