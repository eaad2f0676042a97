// PNG files without the image library, for speed: deflate, inflate and the
// checksums by Intel ISA-L (igzip), several times quicker than zlib for
// files a few per cent larger.
//
// The writer makes 8-bit RGBA with the Paeth filter on every row. The reader
// takes the common kinds: 8 or 16 bits, grey, grey and alpha, RGB or RGBA,
// not interlaced. Every other PNG (a palette, fewer bits, interlacing, a
// transparent colour key, a critical chunk it does not know) is left to the
// image library, which reads it as before.
#ifndef STANDIN_IMAGES_PNG_FILE_H
#define STANDIN_IMAGES_PNG_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "standin/core/frame.h"

namespace standin {

// igzip's levels: 0 (fastest) to 3 (smallest).
constexpr int kIgzipLevels = 4;

// The whole file's bytes. HostError (without a file name) for a frame with
// no pixels.
std::vector<unsigned char> encodePng(const Frame &frame, int igzipLevel = 1);

// Whether the bytes start like a PNG file.
bool looksLikePng(const unsigned char *data, size_t size);

// The size a PNG file's header gives, from its first 33 bytes, or nullopt
// when they do not hold a sound header of a size the host accepts.
std::optional<ImageSize> pngHeaderSize(const unsigned char *data, size_t size);

// The frame, or nullopt for a file of a kind left to the image library
// (including one whose header is not sound). HostError (without a file
// name) for a damaged file of the kinds read here: a chunk cut short or out
// of bounds, a wrong checksum, image data that does not inflate to exactly
// the rows its header promises. Never reads outside the bytes given and
// allocates no more than the header's size needs, after checking the
// machine has it.
std::optional<Frame> decodePng(const unsigned char *data, size_t size);

} // namespace standin

#endif
