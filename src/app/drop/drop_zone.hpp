#pragma once
// The band below the toolbar that invites a drop: a framed label, light blue at rest and a
// stronger blue while a drag is over the window. Frame and label always change together.

#include <QWidget>

class QFrame;
class QLabel;

namespace kolvaro::app {

inline constexpr const char* DROP_ZONE_REST = "#F3F8FC";
inline constexpr const char* DROP_ZONE_HOVER = "#E0F0FA";

class DropZone : public QWidget {
public:
    // Lays itself out with the zone's outer margins; `frame()` is the drop zone proper.
    explicit DropZone(QWidget* parent);

    QFrame* frame() const { return frame_; }
    QLabel* label() const { return label_; }

    bool highlighted() const { return highlighted_; }
    void set_highlighted(bool highlighted);
    QString background_colour() const;

private:
    void apply_colours();

    QFrame* frame_ = nullptr;
    QLabel* label_ = nullptr;
    bool highlighted_ = false;
};

}  // namespace kolvaro::app
