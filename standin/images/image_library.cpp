#include "standin/images/image_library.h"

#include <dlfcn.h>

#include <mutex>

#include "standin/core/host_error.h"
#include "standin/core/module_library.h"

namespace standin {

std::string imageLibraryPath()
{
    return companionFilePath(HUD_IMAGE_LIBRARY_FILE_NAME);
}

const ImageLibraryCalls &imageLibrary()
{
    static std::once_flag once;
    static const ImageLibraryCalls *calls = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::string path = imageLibraryPath();
        // Never closed: OpenImageIO's threads and caches live to the end.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            failure = why ? why : "cannot load it";
            return;
        }
        using Entry = const ImageLibraryCalls *(*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "kelvra_hud_image_library"));
        const ImageLibraryCalls *table = entry ? entry() : nullptr;
        if (!table || table->version != kImageLibraryCallsVersion) {
            failure = path + " is not this hud's image library part";
            return;
        }
        calls = table;
    });
    if (!calls)
        throw HostError("cannot load the image library (OpenImageIO): " + failure);
    return *calls;
}

} // namespace standin
