#pragma once
// The blue bar at the top of the window: program name, the commands, the drag-and-drop
// hint and the name of the opened source.

#include <QFrame>

#include "app/tabs/checks/verdict.hpp"

class QLabel;
class QPushButton;

namespace kolvaro::app {

class ElidedLabel;

class HeaderBar : public QFrame {
public:
    explicit HeaderBar(QWidget* parent);

    QPushButton* open_button() const { return open_button_; }
    QPushButton* save_xml_button() const { return save_xml_button_; }
    QPushButton* open_original_button() const { return open_original_button_; }
    QPushButton* print_button() const { return print_button_; }
    QPushButton* save_pdf_button() const { return save_pdf_button_; }

    QString source_text() const;
    void set_source_text(const QString& text);
    QString drop_hint_text() const;
    void set_drop_hint_text(const QString& text);

    // The checks' verdict beside the commands, coloured by `tone`, with `details` as its tooltip
    // (a plain hint when empty); an empty text hides it.
    // Clicking it is the caller's business (verdict_button()->clicked).
    void set_verdict(const QString& text, VerdictTone tone, const QString& details = {});
    QPushButton* verdict_button() const { return verdict_button_; }

private:
    ElidedLabel* source_label_ = nullptr;
    ElidedLabel* drop_hint_label_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* save_xml_button_ = nullptr;
    QPushButton* open_original_button_ = nullptr;
    QPushButton* print_button_ = nullptr;
    QPushButton* save_pdf_button_ = nullptr;
    QPushButton* verdict_button_ = nullptr;
};

}  // namespace kolvaro::app
