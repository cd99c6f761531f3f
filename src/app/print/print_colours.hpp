#pragma once
// The printed invoice's greys, shared by its pages, the rich-text view and the page frame.

#include <QColor>

namespace kolvaro::app {

inline const QColor TEXT_COLOR(0x22, 0x22, 0x22);
inline const QColor LABEL_COLOR(0x5A, 0x63, 0x6E);
inline const QColor RULE_COLOR(0xC8, 0xD3, 0xDE);
inline const QColor BAND_COLOR(0xF6, 0xF9, 0xFC);

}  // namespace kolvaro::app
