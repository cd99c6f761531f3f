#pragma once
// Where the page goes on the preview canvas, how large it is drawn, and the zoom and page steps.
// Pure arithmetic without the toolkit, so the rules are tested as tables. All lengths are in the
// canvas's logical pixels.

#include <cstdint>
#include <string>

namespace kolvaro::app {

inline constexpr int PAGE_MARGIN = 12;           // around the page on the canvas
inline constexpr int MIN_AVAILABLE_WIDTH = 240;  // a canvas not laid out yet still gets a page
inline constexpr int WIDTH_RESERVE = 36;         // canvas width not used by a fitted page
inline constexpr double MIN_RENDER_SCALE = 0.35;
inline constexpr double MAX_RENDER_SCALE = 5.0;  // bounds the image of a small page at high zoom
inline constexpr double MIN_ZOOM = 0.4;
inline constexpr double MAX_ZOOM = 3.0;
inline constexpr double ZOOM_IN_FACTOR = 1.25;
inline constexpr double ZOOM_OUT_FACTOR = 0.8;
inline constexpr int RENDER_DELAY_MS = 180;  // after the last size change of the canvas

// The larger of 240 and canvas width − 36.
int available_width(int canvas_width);
// Pixels per point that fit a page of this width (points; below 1 counts as 1) into the
// available width of the canvas.
double fit_scale(int canvas_width, double page_width_points);
// fit scale × zoom, held within MIN_RENDER_SCALE … MAX_RENDER_SCALE.
double render_scale(int canvas_width, double page_width_points, double zoom);

struct CanvasPlacement {
    int x = 0;  // image's left edge; its top is PAGE_MARGIN
    int y = PAGE_MARGIN;
    int scroll_width = 1;  // scroll region from (0, 0)
    int scroll_height = 1;
};
// Centres an image on a wide canvas and starts it PAGE_MARGIN from the left on a narrow one; the
// scroll region leaves a margin right of and below the image.
CanvasPlacement place_image(int canvas_width, int image_width, int image_height);

// zoom × factor, held within MIN_ZOOM … MAX_ZOOM.
double step_zoom(double zoom, double factor);
// "{percent} %": zoom × 100 rounded to the nearest whole number, a tie to the even one.
std::string zoom_label(double zoom);

// The page index after a step of `delta`, held within 0 … page_count − 1.
int step_page(int page_index, int delta, int page_count);
// "Seite {index + 1} von {page_count}".
std::string page_label(int page_index, int page_count);

}  // namespace kolvaro::app
