// Untrusted bytes of a picture attachment through the preview's decoder, as the attachments tab
// calls it: bounded by the picture's header, never worse than a null image with a reason.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QGuiApplication>

#include "app/tabs/attachments/attachment_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The image plugins are found through the application; no display is needed.
    static int argc = 1;
    static char name[] = "fuzz_image";
    static char* argv[] = {name, nullptr};
    static const bool offscreen = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)offscreen;
    static QGuiApplication application(argc, argv);
    kolvaro::app::decode_preview_image(std::string_view(reinterpret_cast<const char*>(bytes), size));
    return 0;
}
