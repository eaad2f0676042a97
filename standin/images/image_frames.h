// Frames as image files: any format OpenImageIO reads (PNG, EXR, TIFF,
// JPEG, TGA, ...) in, RGBA 8-bit out in the format the file name's
// extension picks. Colour and alpha stay unassociated (straight), as the
// host's planes are. PNG frames are written, and the common ones read, by
// our own codec (png_file.h); OpenImageIO is loaded only when a file needs
// it (image_library.h).
#ifndef STANDIN_IMAGES_IMAGE_FRAMES_H
#define STANDIN_IMAGES_IMAGE_FRAMES_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "standin/core/frame.h"
#include "standin/files/frame_pattern.h"
#include "standin/core/render_loop.h"

namespace standin {

// Both throw HostError naming the file. Float and half images are clamped to
// [0, 1], scaled by 255 and rounded; other types are converted by the image
// library. One channel is grey, two are grey and alpha; without an alpha
// channel the image is opaque (alpha 255).
ImageSize readImageSize(const std::string &path);
Frame readImage(const std::string &path);

// How the encoders compress, by format.
struct ImageWriteSettings {
    // 0 (none) to 9 (smallest). 1 is our own encoder (igzip's level 1,
    // the Paeth filter), about five times quicker than libpng at zlib
    // level 3 for files of much the same size; every other level is zlib's
    // through libpng.
    static constexpr int kFastPngCompression = 1;
    int pngCompression = kFastPngCompression;
    // libpng's row filters to choose from: "up" alone (0x20) costs a third
    // of trying them all, for files a few per cent larger.
    int pngFilter = 0x20;
    // What the encoders are given for "compression": OpenImageIO's names.
    std::string exrCompression = "zips";
    std::string tiffCompression = "zip";
};

// Whether some format writes files of this name (by its extension).
bool canWriteImage(const std::string &path);
// The file's bytes in the format of the name's extension, encoded in
// memory. Formats without alpha (JPEG) get the colour alone. HostError with
// the image library's reason.
std::vector<unsigned char> encodeImage(const std::string &path, const Frame &frame,
                                       const ImageWriteSettings &settings = {});
// Encoded, then written whole under a temporary name and renamed over path
// (see PendingFile).
void writeImage(const std::string &path, const Frame &frame,
                const ImageWriteSettings &settings = {});

// Input frames from a pattern: one file per frame, or one still for all.
class ImageFrameSource : public FrameSource {
public:
    // Every frame must have the expected size.
    ImageFrameSource(FramePattern pattern, ImageSize expected);
    std::optional<Frame> read(int32_t number) override;
    Stages stages() const override { return Stages::anyOrder; }

private:
    FramePattern pattern_;
    ImageSize expected_;
    std::mutex stillLock_;
    std::optional<Frame> still_;
};

// Frames are encoded and written under temporary names in parallel, and
// renamed over their names in frame order.
class ImageFrameSink : public StagedFrameSink {
public:
    explicit ImageFrameSink(FramePattern pattern, ImageWriteSettings settings = {})
        : pattern_(std::move(pattern)), settings_(std::move(settings))
    {
    }
    std::unique_ptr<Prepared> prepare(int32_t number, const Frame &frame,
                                      SourceSamples *samples) override;
    void commit(int32_t number, std::unique_ptr<Prepared> prepared) override;

private:
    FramePattern pattern_;
    ImageWriteSettings settings_;
};

} // namespace standin

#endif
