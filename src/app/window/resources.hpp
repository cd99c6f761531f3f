#pragma once
// The program's own files, compiled in as Qt resources (src/app/CMakeLists.txt): the window icon
// in every size, the licence and the notices of the libraries. Nothing is looked up beside the
// executable or in a source tree at run time.

#include <QIcon>
#include <QString>

namespace kolvaro::app {

// The icon in the sizes 16 to 256; null only when the resource is missing from the build.
QIcon window_icon();
// The GNU GPL 3 as shipped in LICENSE.
QString licence_text();
// THIRD-PARTY-NOTICES.txt: every linked library with its licence.
QString third_party_notices();

}  // namespace kolvaro::app
