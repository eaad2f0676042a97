// The calls between hud and its image-library part, a shared object of ours
// that links OpenImageIO and is loaded only when a frame needs it (loading
// OpenImageIO's libraries at start-up would cost every command a third of
// a second). A table of plain functions: no exception crosses, errors come
// back as the library's text.
#ifndef STANDIN_IMAGES_IMAGE_LIBRARY_CALLS_H
#define STANDIN_IMAGES_IMAGE_LIBRARY_CALLS_H

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// An image's layout as its file gives it.
struct ImageLayout {
    int64_t width, height, depth;
    int channels;
    int alphaChannel; // -1 when the file names none
    bool isFloat;     // half, float or double samples
};

// How the encoders compress, in the library's terms.
struct ImageEncoding {
    int pngCompression, pngFilter;
    const char *exrCompression, *tiffCompression;
};

struct ImageLibraryCalls {
    // Bumped when the table changes, so that a stale part is refused.
    int version;
    // An open file, or null with the reason in *error.
    void *(*open)(const char *path, ImageLayout *layout, std::string *error);
    // Every channel of every pixel as 8 bits into bytes (float samples
    // clamped to [0, 1], scaled by 255 and rounded); closes the file.
    bool (*read)(void *file, uint8_t *bytes, std::string *error);
    void (*close)(void *file);
    bool (*canWrite)(const char *path);
    // The file's bytes from RGBA8 pixels, in the format the name picks;
    // formats without alpha get the colour alone.
    bool (*encode)(const char *path, const uint8_t *rgba, int32_t width, int32_t height,
                   const ImageEncoding *encoding, std::vector<unsigned char> *bytes,
                   std::string *error);
};

inline constexpr int kImageLibraryCallsVersion = 1;

} // namespace standin

// What the shared object exports.
extern "C" const standin::ImageLibraryCalls *kelvra_hud_image_library();

#endif
