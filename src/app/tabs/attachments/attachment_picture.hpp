#pragma once
// A picture attachment decoded for the preview. The bytes come from the invoice's sender: the
// decoder is bounded in what it may allocate, and a picture whose header claims more pixels than
// a preview needs is not decoded at all.

#include <string_view>

#include <QImage>

namespace kolvaro::app {

// Pictures beyond this are not shown: 8,000 × 8,000 pixels, 256 MB decoded at 4 bytes a pixel.
inline constexpr qint64 MAX_PICTURE_PIXELS = 64'000'000;

// The decoded picture; a null image for bytes that are no picture Qt can read, or one too large.
// Any thread with a QGuiApplication.
QImage decode_picture(std::string_view bytes);

}  // namespace kolvaro::app
