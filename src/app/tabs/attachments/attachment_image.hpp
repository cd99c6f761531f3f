#pragma once
// Pictures among the attachments (PNG, JPEG, TIFF, GIF, BMP), decoded for the preview with
// limits first: a hostile file could claim a picture of gigabytes, so its size in pixels is read
// from its header and checked before anything is decoded.

#include <cstdint>
#include <string_view>

#include <QImage>
#include <QString>

namespace kolvaro::app {

inline constexpr std::uint64_t MAX_PREVIEW_IMAGE_BYTES = 64ULL * 1024 * 1024;
inline constexpr int MAX_PREVIEW_IMAGE_SIDE = 16'384;
inline constexpr qint64 MAX_PREVIEW_IMAGE_PIXELS = 40'000'000;

// Named or typed like a picture we show; whether it is one, decoding tells.
bool named_like_image(std::string_view name, std::string_view mime = {});

struct PreviewImage {
    QImage image;     // null when the picture is not shown
    QString problem;  // then why, in German; empty for a shown picture
};

// The first frame of the picture in `bytes`, or why there is none.
PreviewImage decode_preview_image(std::string_view bytes);

}  // namespace kolvaro::app
