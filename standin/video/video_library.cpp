#include "standin/video/video_library.h"

#include <dlfcn.h>

#include <mutex>

#include "standin/core/host_error.h"
#include "standin/core/module_library.h"

namespace standin {

std::string videoLibraryPath()
{
    return companionFilePath(HUD_VIDEO_LIBRARY_FILE_NAME);
}

const VideoLibrary &videoLibrary()
{
    static std::once_flag once;
    static const VideoLibrary *library = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        const std::string path = videoLibraryPath();
        // Never closed: the codecs' threads and the objects made by the
        // part live to the end of the run.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            failure = why ? why : "cannot load it";
            return;
        }
        using Entry = const VideoLibrary *(*)(int);
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, "kelvra_hud_video_library"));
        library = entry ? entry(kVideoLibraryVersion) : nullptr;
        if (!library)
            failure = path + " is not this hud's video library";
    });
    if (!library)
        throw HostError("cannot load the video library (libav): " + failure);
    return *library;
}

} // namespace standin
