// Frames as image files, through OpenImageIO: any format it reads (PNG,
// EXR, TIFF, JPEG, TGA, ...) in, RGBA 8-bit out in the format the file
// name's extension picks. Colour and alpha stay unassociated (straight),
// as the host's planes are.
#ifndef STANDIN_IMAGES_IMAGE_FRAMES_H
#define STANDIN_IMAGES_IMAGE_FRAMES_H

#include <cstdint>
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

// Whether some format writes files of this name (by its extension).
bool canWriteImage(const std::string &path);
// The file's bytes in the format of the name's extension, encoded in
// memory. Formats without alpha (JPEG) get the colour alone. HostError with
// the image library's reason.
std::vector<unsigned char> encodeImage(const std::string &path, const Frame &frame);
// Encoded, then written whole under a temporary name and renamed over path
// (see PendingFile).
void writeImage(const std::string &path, const Frame &frame);

// Input frames from a pattern: one file per frame, or one still for all.
class ImageFrameSource : public FrameSource {
public:
    // Every frame must have the expected size.
    ImageFrameSource(FramePattern pattern, ImageSize expected);
    std::optional<Frame> read(int32_t number) override;

private:
    FramePattern pattern_;
    ImageSize expected_;
    std::optional<Frame> still_;
};

class ImageFrameSink : public FrameSink {
public:
    explicit ImageFrameSink(FramePattern pattern) : pattern_(std::move(pattern)) {}
    void write(int32_t number, const Frame &frame) override;

private:
    FramePattern pattern_;
};

} // namespace standin

#endif
