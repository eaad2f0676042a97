/*
 * Loads the image library part on first use and hands out its table of calls. The work runs under
 * a once flag and its outcome, table or failure text, stays in statics, so a recorded failure is
 * not tried again: later callers get the same error.
 */
#include "standin/images/image_library.h"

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
        using Entry = const ImageLibraryCalls *(*)();
        auto entry =
            reinterpret_cast<Entry>(openPartEntry(path, "kelvra_hud_image_library", failure));
        if (!failure.empty())
            return;
        const ImageLibraryCalls *table = entry ? entry() : nullptr;
        // The version is checked before any function of the table is called, as another version's
        // layout may differ.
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
