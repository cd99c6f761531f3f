#include "app/window/about_dialog.hpp"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kolvaro::app {
namespace {

QPlainTextEdit* text_page(const QString& text, QWidget* parent) {
    auto* const view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    // The notices and the licence are laid out for a fixed-width font.
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(text);
    return view;
}

}  // namespace

AboutDialog::AboutDialog(const QString& title, const AboutContent& about, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    resize(760, 560);
    auto* const layout = new QVBoxLayout(this);

    auto* const head = new QHBoxLayout;
    auto* const icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(64, 64));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* const text = new QLabel(about.text, this);
    text->setObjectName(QStringLiteral("about_text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(text, 1);
    layout->addLayout(head);

    pages_ = new QTabWidget(this);
    notices_ = text_page(about.notices, pages_);
    licence_ = text_page(about.licence, pages_);
    pages_->addTab(notices_, QStringLiteral("Verwendete Bibliotheken"));
    pages_->addTab(licence_, QStringLiteral("Lizenz (GNU GPL 3)"));
    layout->addWidget(pages_, 1);

    auto* const buttons = new QDialogButtonBox(this);
    // Named here so that the button reads German even where Qt's own translations are missing.
    QPushButton* const close = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace kolvaro::app
