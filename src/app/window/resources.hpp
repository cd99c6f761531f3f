#pragma once
// Where the program finds its data files (the folder "assets").

#include <filesystem>
#include <initializer_list>

namespace kolvaro::app {

// The components joined to the resource directory: the directory of the executable when an
// "assets" folder lies beside it (the installed program), otherwise the source tree the program
// was built from. Needs the application object.
std::filesystem::path bundled_resource_path(std::initializer_list<std::filesystem::path> components);

}  // namespace kolvaro::app
