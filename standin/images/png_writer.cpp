#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"
#include "standin/images/png_chunks.h"
#include "standin/images/png_file.h"

namespace standin {

namespace {

using namespace png;

// Rows filtered at once: a block small enough to stay in the cache while
// igzip reads it.
constexpr int32_t kRowsPerBlock = 16;
// The most image data one IDAT chunk carries.
constexpr size_t kIdatBytes = size_t{1} << 20;
constexpr unsigned char kFilterPaeth = 4;
// Image data this short is deflated at igzip's level 0 (see encodePng).
constexpr size_t kSmallImageBytes = size_t{64} << 10;

void appendChunk(std::vector<unsigned char> &out, const char (&type)[5],
                 const unsigned char *data, size_t length)
{
    const size_t at = out.size();
    out.resize(at + kChunkFrame + length);
    writeBe32(&out[at], static_cast<uint32_t>(length));
    std::memcpy(&out[at + 4], type, 4);
    if (length > 0)
        std::memcpy(&out[at + 8], data, length);
    writeBe32(&out[at + 8 + length], chunkCrc(&out[at + 4], length));
}

// One plane's row less its Paeth predictions, contiguous so that the loop
// vectorises: of the pixels to the left, above and at the corner, the one
// nearest left + above - corner, ties going to left, then above. The
// predictions come from the frame as it stands: no chain from pixel to
// pixel.
void paethRow(const uint8_t *__restrict cur, const uint8_t *__restrict above, size_t w,
              uint8_t *__restrict dst)
{
    dst[0] = static_cast<uint8_t>(cur[0] - above[0]);
    for (size_t x = 1; x < w; ++x) {
        const int16_t left = cur[x - 1], up = above[x], corner = above[x - 1];
        const int16_t pa = static_cast<int16_t>(std::abs(up - corner));
        const int16_t pb = static_cast<int16_t>(std::abs(left - corner));
        const int16_t pc = static_cast<int16_t>(std::abs(left + up - 2 * corner));
        // Chosen by masks, not branches.
        const int16_t takeLeft = static_cast<int16_t>(-((pa <= pb) & (pa <= pc)));
        const int16_t takeUp = static_cast<int16_t>(-(pb <= pc));
        const int16_t nearer = static_cast<int16_t>((up & takeUp) | (corner & ~takeUp));
        const int16_t prediction = static_cast<int16_t>((left & takeLeft) | (nearer & ~takeLeft));
        dst[x] = static_cast<uint8_t>(cur[x] - prediction);
    }
}

// The first row has nothing above: Paeth predicts the pixel to the left.
void firstRow(const uint8_t *__restrict cur, size_t w, uint8_t *__restrict dst)
{
    dst[0] = cur[0];
    for (size_t x = 1; x < w; ++x)
        dst[x] = static_cast<uint8_t>(cur[x] - cur[x - 1]);
}

// Rows [y, y + rows) as PNG scanlines: a filter byte, then each pixel's
// RGBA less its Paeth prediction. Of the five filters Paeth makes the
// smallest files over both smooth footage and sharp test patterns; "up"
// alone is a third larger on footage, "sub" alone a tenth on patterns.
void filterRows(const Frame &frame, int32_t y, int32_t rows, unsigned char *out,
                std::vector<uint8_t> &planar)
{
    const auto w = static_cast<size_t>(frame.width());
    const std::array<const uint8_t *, 4> planes = {
        frame.plane(FRAME_RED), frame.plane(FRAME_GREEN), frame.plane(FRAME_BLUE),
        frame.plane(FRAME_ALPHA)};
    planar.resize(4 * w);
    for (int32_t row = y; row < y + rows; ++row) {
        const size_t at = static_cast<size_t>(row) * w;
        for (size_t c = 0; c < 4; ++c) {
            if (row == 0)
                firstRow(planes[c] + at, w, planar.data() + c * w);
            else
                paethRow(planes[c] + at, planes[c] + at - w, w, planar.data() + c * w);
        }
        *out++ = kFilterPaeth;
        const uint8_t *r = planar.data(), *g = r + w, *b = g + w, *a = b + w;
        for (size_t x = 0; x < w; ++x) {
            out[4 * x] = r[x];
            out[4 * x + 1] = g[x];
            out[4 * x + 2] = b[x];
            out[4 * x + 3] = a[x];
        }
        out += 4 * w;
    }
}

size_t levelBufferSize(int level)
{
    switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

// The zlib stream of the filtered rows, written straight into IDAT chunks
// appended to out.
void appendImageData(std::vector<unsigned char> &out, const Frame &frame, int level)
{
    auto stream = std::make_unique<isal_zstream>();
    isal_deflate_init(stream.get());
    std::vector<uint8_t> levelBuffer(levelBufferSize(level));
    stream->level = static_cast<uint32_t>(level);
    stream->level_buf = levelBuffer.empty() ? nullptr : levelBuffer.data();
    stream->level_buf_size = static_cast<uint32_t>(levelBuffer.size());
    stream->gzip_flag = IGZIP_ZLIB;

    const size_t rowBytes = 1 + 4 * static_cast<size_t>(frame.width());
    std::vector<unsigned char> block(rowBytes * kRowsPerBlock);
    std::vector<uint8_t> planar;
    int32_t y = 0;
    size_t chunk = 0;
    const auto openChunk = [&] {
        chunk = out.size();
        out.resize(chunk + 8 + kIdatBytes);
        stream->next_out = &out[chunk + 8];
        stream->avail_out = static_cast<uint32_t>(kIdatBytes);
    };
    const auto closeChunk = [&] {
        const size_t length = kIdatBytes - stream->avail_out;
        if (length == 0) {
            out.resize(chunk);
            return;
        }
        out.resize(chunk + kChunkFrame + length);
        writeBe32(&out[chunk], static_cast<uint32_t>(length));
        std::memcpy(&out[chunk + 4], "IDAT", 4);
        writeBe32(&out[chunk + 8 + length], chunkCrc(&out[chunk + 4], length));
    };

    openChunk();
    while (stream->internal_state.state != ZSTATE_END) {
        if (stream->avail_in == 0 && y < frame.height()) {
            const int32_t rows = std::min(kRowsPerBlock, frame.height() - y);
            filterRows(frame, y, rows, block.data(), planar);
            stream->next_in = block.data();
            stream->avail_in = static_cast<uint32_t>(rowBytes * static_cast<size_t>(rows));
            y += rows;
            stream->end_of_stream = y == frame.height();
        }
        if (stream->avail_out == 0) {
            closeChunk();
            openChunk();
        }
        if (isal_deflate(stream.get()) != COMP_OK)
            throw HostError("the deflate encoder failed");
    }
    closeChunk();
}

} // namespace

std::vector<unsigned char> encodePng(const Frame &frame, int igzipLevel)
{
    if (frame.width() < 1 || frame.height() < 1)
        throw HostError("a PNG image has at least one pixel, not " +
                        std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
    std::vector<unsigned char> out(std::begin(kSignature), std::end(kSignature));
    // Most frames compress to well under a third; growing past it is rare.
    out.reserve(static_cast<size_t>(frame.width()) * static_cast<size_t>(frame.height()) + 4096);
    unsigned char header[13] = {};
    writeBe32(header, static_cast<uint32_t>(frame.width()));
    writeBe32(header + 4, static_cast<uint32_t>(frame.height()));
    header[8] = 8; // bits per sample
    header[9] = 6; // RGBA; compression, filter method and interlace stay 0
    appendChunk(out, "IHDR", header, sizeof header);
    // igzip's levels 1 and 2 can encode a short stream differently from
    // call to call, by where their state lies in memory; level 0 gives the
    // same bytes every time, and a small image loses nothing by it.
    const size_t filtered =
        (1 + 4 * static_cast<size_t>(frame.width())) * static_cast<size_t>(frame.height());
    appendImageData(out, frame,
                    filtered < kSmallImageBytes ? 0 : std::clamp(igzipLevel, 0, kIgzipLevels - 1));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace standin
