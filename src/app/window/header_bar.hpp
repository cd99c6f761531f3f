#pragma once
// The blue bar at the top of the window: program name, the three commands, the drag-and-drop
// hint and the name of the opened source.

#include <QFrame>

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

    QString source_text() const;
    void set_source_text(const QString& text);
    QString drop_hint_text() const;
    void set_drop_hint_text(const QString& text);

private:
    ElidedLabel* source_label_ = nullptr;
    QLabel* drop_hint_label_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* save_xml_button_ = nullptr;
    QPushButton* open_original_button_ = nullptr;
};

}  // namespace kolvaro::app
