#include "app/window/header_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/drop/drop_texts.hpp"
#include "app/window/elided_label.hpp"
#include "app/window/window_style.hpp"

namespace kolvaro::app {
namespace {

QLabel* header_label(const QString& text, const char* role, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    set_style_role(label, role);
    return label;
}

// The verdict chip: at the window's narrowest it gives way like the texts beside it, first
// dropping the rule set's name, then ending in "…", rather than losing both ends; text() and the
// tooltip keep the whole verdict.
class VerdictChip : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize minimumSizeHint() const override {
        const QSize full = sizeHint();
        return {full.width() - fontMetrics().horizontalAdvance(text()) + fontMetrics().horizontalAdvance(DOTS),
                full.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Given its full width, the chip shows the text as it is: elidedText measures a hair wider.
        if (width() >= sizeHint().width()) {
            painter.drawControl(QStyle::CE_PushButton, option);
            return;
        }
        const int chrome = sizeHint().width() - fontMetrics().horizontalAdvance(text());
        const int room = width() - chrome;
        // The verdict matters more than the rule set's name before it.
        QString shown = text();
        const qsizetype colon = shown.indexOf(QStringLiteral(": "));
        if (fontMetrics().horizontalAdvance(shown) > room && colon > 0) shown = shown.mid(colon + 2);
        option.text = fontMetrics().elidedText(shown, Qt::ElideRight, room);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    static inline const QString DOTS = QStringLiteral("…");
};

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
        set_style_role(button, ROLE_HEADER_BUTTON);
        layout->addSpacing(4);
        layout->addWidget(button);
        layout->addSpacing(4);
        return button;
    };
    open_button_ = add_button(QStringLiteral("XML oder PDF ö&ffnen"), QStringLiteral("open_button"));
    save_xml_button_ = add_button(QStringLiteral("&XML speichern"), QStringLiteral("save_xml_button"));
    open_original_button_ = add_button(QStringLiteral("O&riginal öffnen"), QStringLiteral("open_original_button"));
    print_button_ = add_button(QStringLiteral("Dr&ucken"), QStringLiteral("print_button"));
    save_pdf_button_ = add_button(QStringLiteral("Als &PDF speichern"), QStringLiteral("save_pdf_button"));
    save_xml_button_->setEnabled(false);
    open_original_button_->setEnabled(false);
    print_button_->setEnabled(false);
    save_pdf_button_->setEnabled(false);

    verdict_button_ = new VerdictChip(this);
    verdict_button_->setObjectName(QStringLiteral("verdict_button"));
    verdict_button_->setCursor(Qt::PointingHandCursor);
    verdict_button_->setToolTip(QStringLiteral("Prüfergebnis anzeigen"));
    verdict_button_->setFocusPolicy(Qt::TabFocus);
    verdict_button_->hide();
    layout->addSpacing(10);
    layout->addWidget(verdict_button_);

    // Both texts give way when the commands and the verdict need the room, the hint first.
    drop_hint_label_ = new ElidedLabel(this);
    set_style_role(drop_hint_label_, ROLE_HEADER_TEXT);
    drop_hint_label_->set_full_text(QString::fromUtf8(HINT_SETTING_UP));
    drop_hint_label_->setObjectName(QStringLiteral("drop_hint_label"));
    drop_hint_label_->set_whole_or_nothing(true);
    layout->addSpacing(12);
    layout->addWidget(drop_hint_label_, 1);

    // A long file name is shortened instead of widening the window.
    source_label_ = new ElidedLabel(this);
    set_style_role(source_label_, ROLE_HEADER_TEXT);
    source_label_->setObjectName(QStringLiteral("source_label"));
    source_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    source_label_->set_full_text(QStringLiteral("Keine Datei geöffnet"));
    layout->addSpacing(15);
    layout->addWidget(source_label_, 3);
}

QString HeaderBar::source_text() const {
    return source_label_->full_text();
}

void HeaderBar::set_source_text(const QString& text) {
    source_label_->set_full_text(text);
}

QString HeaderBar::drop_hint_text() const {
    return drop_hint_label_->full_text();
}

void HeaderBar::set_drop_hint_text(const QString& text) {
    drop_hint_label_->set_full_text(text);
}

void HeaderBar::set_verdict(const QString& text, VerdictTone tone, const QString& details) {
    const char* background = "#6B7280";  // grey: not checked, or still running
    switch (tone) {
        case VerdictTone::passed:
            background = "#2E7D32";
            break;
        case VerdictTone::warnings:
            background = "#9A6700";
            break;
        case VerdictTone::failed:
            background = "#C62828";
            break;
        default:
            break;
    }
    verdict_button_->setProperty("tone", static_cast<int>(tone));
    verdict_button_->setStyleSheet(
        QStringLiteral("QPushButton#verdict_button { background-color: %1; color: white; "
                       "border: 2px solid transparent; border-radius: 4px; padding: 2px 8px; "
                       "font-weight: 600; } "
                       "QPushButton#verdict_button:focus { border-color: #FFC94D; }")
            .arg(QLatin1String(background)));
    verdict_button_->setText(text);
    verdict_button_->setToolTip(details.isEmpty() ? QStringLiteral("Prüfergebnis anzeigen") : details);
    verdict_button_->setVisible(!text.isEmpty());
}

}  // namespace kolvaro::app
