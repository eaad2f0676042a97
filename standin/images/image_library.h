// hud's image-library part (image_library_calls.h), loaded from beside the
// module the first time a frame needs OpenImageIO, and kept for the rest
// of the run.
#ifndef STANDIN_IMAGES_IMAGE_LIBRARY_H
#define STANDIN_IMAGES_IMAGE_LIBRARY_H

#include <string>

#include "standin/images/image_library_calls.h"

namespace standin {

// Where the part is looked for: beside the program, in the installed
// tree's lib/kelvra-hud/, or in the build tree, as the module is.
std::string imageLibraryPath();

// The part's calls. HostError "cannot load the image library ...: why"
// when it is missing or stale.
const ImageLibraryCalls &imageLibrary();

} // namespace standin

#endif
