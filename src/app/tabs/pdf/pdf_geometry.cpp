/*
 * Holds the arithmetic of the PDF preview: scale, placement, zoom steps, page steps and their
 * German labels. The scale is the usable canvas width divided by the page width, times the zoom,
 * then clamped. No function keeps state between calls.
 */
#include "app/tabs/pdf/pdf_geometry.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kolvaro::app {

int available_width(int canvas_width) {
    return std::max(MIN_AVAILABLE_WIDTH, canvas_width - WIDTH_RESERVE);
}

double fit_scale(int canvas_width, double page_width_points) {
    // A width below one point counts as 1, which rules out division by zero.
    return available_width(canvas_width) / std::max(1.0, page_width_points);
}

double render_scale(int canvas_width, double page_width_points, double zoom) {
    return std::clamp(fit_scale(canvas_width, page_width_points) * zoom, MIN_RENDER_SCALE, MAX_RENDER_SCALE);
}

CanvasPlacement place_image(int canvas_width, int image_width, int image_height) {
    const int width = std::max(1, canvas_width);
    CanvasPlacement placement;
    // Floor division: a negative half (image wider than the canvas) ends up at the margin anyway.
    const int centred = static_cast<int>(std::floor((width - image_width) / 2.0));
    // Canvas 800 and image 600 give a centred x of 100; an image of 900 gives -50, so the margin
    // is used.
    placement.x = std::max(PAGE_MARGIN, centred);
    placement.y = PAGE_MARGIN;
    placement.scroll_width = std::max(width, image_width + 2 * PAGE_MARGIN);
    placement.scroll_height = image_height + 2 * PAGE_MARGIN;
    return placement;
}

double step_zoom(double zoom, double factor) {
    return std::clamp(zoom * factor, MIN_ZOOM, MAX_ZOOM);
}

std::string zoom_label(double zoom) {
    // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Halves go to the even number: 0.125 becomes "12 %", 0.375 becomes "38 %".
    const auto percent = static_cast<long long>(std::nearbyint(zoom * 100.0));
    std::fesetround(previous);
    return std::to_string(percent) + " %";
}

int step_page(int page_index, int delta, int page_count) {
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow; the result is then 0.
    return std::clamp(page_index + delta, 0, std::max(0, page_count - 1));
}

std::string page_label(int page_index, int page_count) {
    return "Seite " + std::to_string(page_index + 1) + " von " + std::to_string(page_count);
}

}  // namespace kolvaro::app
