#include "app/window/header_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/window/elided_label.hpp"
#include "app/window/window_style.hpp"

namespace kolvaro::app {
namespace {

QLabel* header_label(const QString& text, const char* role, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    set_style_role(label, role);
    return label;
}

}  // namespace

HeaderBar::HeaderBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("header_bar"));
    set_style_role(this, ROLE_HEADER_BAR);
    setAttribute(Qt::WA_StyledBackground, true);

    auto* const layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(0);

    layout->addWidget(header_label(QStringLiteral("Kolvaro"), ROLE_HEADER_TITLE, this));
    layout->addSpacing(18);

    const auto add_button = [&](const QString& text, const QString& name) {
        auto* const button = new QPushButton(text, this);
        button->setObjectName(name);
        layout->addSpacing(4);
        layout->addWidget(button);
        layout->addSpacing(4);
        return button;
    };
    open_button_ = add_button(QStringLiteral("XML oder PDF öffnen"), QStringLiteral("open_button"));
    save_xml_button_ = add_button(QStringLiteral("XML speichern"), QStringLiteral("save_xml_button"));
    open_original_button_ = add_button(QStringLiteral("Original öffnen"), QStringLiteral("open_original_button"));
    save_xml_button_->setEnabled(false);
    open_original_button_->setEnabled(false);

    drop_hint_label_ = header_label(QStringLiteral("Drag-and-drop: wird eingerichtet …"), ROLE_HEADER_TEXT, this);
    drop_hint_label_->setObjectName(QStringLiteral("drop_hint_label"));
    layout->addSpacing(12);
    layout->addWidget(drop_hint_label_);

    // A long file name is shortened instead of widening the window.
    source_label_ = new ElidedLabel(this);
    set_style_role(source_label_, ROLE_HEADER_TEXT);
    source_label_->setObjectName(QStringLiteral("source_label"));
    source_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    source_label_->set_full_text(QStringLiteral("Keine Datei geöffnet"));
    layout->addSpacing(15);
    layout->addWidget(source_label_, 1);
}

QString HeaderBar::source_text() const { return source_label_->full_text(); }

void HeaderBar::set_source_text(const QString& text) { source_label_->set_full_text(text); }

QString HeaderBar::drop_hint_text() const { return drop_hint_label_->text(); }

void HeaderBar::set_drop_hint_text(const QString& text) { drop_hint_label_->setText(text); }

}  // namespace kolvaro::app
