/*
 * Loads the video part's shared object on first use and hands out its one interface object, or
 * throws HostError.
 */
#include "standin/video/video_library.h"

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
    // A failed load returns normally, so it counts as done and is not tried again; later calls
    // throw with the reason kept in the static string.
    std::call_once(once, [] {
        const std::string path = videoLibraryPath();
        using Entry = const VideoLibrary *(*)(int);
        auto entry =
            reinterpret_cast<Entry>(openPartEntry(path, "kelvra_hud_video_library", failure));
        if (!failure.empty())
            return;
        library = entry ? entry(kVideoLibraryVersion) : nullptr;
        if (!library)
            failure = path + " is not this hud's video library";
    });
    if (!library)
        throw HostError("cannot load the video library (libav): " + failure);
    return *library;
}

} // namespace standin
