#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "host/lw_plugin.h"
#include "standin/core/host_error.h"
#include "standin/core/memory_budget.h"
#include "standin/images/png_chunks.h"
#include "standin/images/png_file.h"

namespace standin {

namespace {

using namespace png;

// Deflate turns at most 258 bytes into a 2-bit code: rows longer than
// about 1032 times the image data the file holds cannot be in it. Checked
// before the frame of the header's size is allocated.
constexpr uint64_t kMostInflation = 1032;

struct Header {
    uint32_t width, height;
    int bits, colourType;
    bool ours; // 8 or 16 bits, no palette, not interlaced
    int channels() const { return colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4; }
    size_t pixelBytes() const { return static_cast<size_t>(channels() * bits / 8); }
    size_t rowBytes() const { return pixelBytes() * width; }
};

// The header chunk right after the signature, if it is a sound one.
std::optional<Header> readHeader(const unsigned char *data, size_t size)
{
    constexpr size_t kHeaderEnd = sizeof kSignature + kChunkFrame + 13;
    if (size < kHeaderEnd || !looksLikePng(data, size))
        return std::nullopt;
    const unsigned char *chunk = data + sizeof kSignature;
    if (readBe32(chunk) != 13 || !isType(chunk + 4, "IHDR") ||
        readBe32(chunk + 8 + 13) != chunkCrc(chunk + 4, 13))
        return std::nullopt;
    const unsigned char *f = chunk + 8;
    Header h{readBe32(f), readBe32(f + 4), f[8], f[9], false};
    if (h.width < 1 || h.height < 1 || h.width > kMaxFrameSide || h.height > kMaxFrameSide)
        return std::nullopt;
    const bool plain = h.colourType == 0 || h.colourType == 2 || h.colourType == 4 ||
                       h.colourType == 6;
    h.ours = plain && (h.bits == 8 || h.bits == 16) && f[10] == 0 && f[11] == 0 && f[12] == 0;
    return h;
}

// Chunks that tell how a reader might show the pixels but do not change
// what the image library reads; any other ancillary chunk is passed over
// too, unless it is one of these that do change it.
bool changesPixels(const unsigned char *type)
{
    // A transparent colour becomes an alpha channel; the significant bits
    // and the gamma are left to the image library's judgement.
    return isType(type, "tRNS") || isType(type, "sBIT") || isType(type, "gAMA");
}

// The zlib stream of the IDAT chunks, fed chunk by chunk and inflated a
// strip of rows at a time into a buffer that stays in the cache; each full
// strip goes to the handler. Checked by its Adler-32 and against the number
// of rows.
class RowInflater {
public:
    using Handler = std::function<void(unsigned char *strip, uint32_t rows)>;

    RowInflater(size_t stride, uint32_t rows, Handler handler)
        : state_(std::make_unique<inflate_state>()), stride_(stride), rowsLeft_(rows),
          strip_(stride * kStripRows + 1), handler_(std::move(handler))
    {
        isal_inflate_init(state_.get());
        state_->crc_flag = ISAL_ZLIB;
        state_->avail_out = 0;
    }

    void feed(const unsigned char *data, uint32_t length)
    {
        state_->next_in = const_cast<unsigned char *>(data);
        state_->avail_in = length;
        // Bytes after the stream's end are ignored, as libpng does.
        while (!finished()) {
            if (state_->avail_out == 0)
                nextStrip();
            else if (state_->avail_in == 0)
                return;
            const uint32_t in = state_->avail_in, out = state_->avail_out;
            const int result = isal_inflate(state_.get());
            if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT)
                throw HostError("damaged PNG: its image data does not inflate (" +
                                reason(result) + ")");
            // Input left, room left, not finished and nothing done: stuck.
            if (!finished() && in > 0 && state_->avail_in == in && state_->avail_out == out)
                throw HostError("damaged PNG: its image data does not inflate");
        }
    }

    // After the last chunk: the last strip to the handler, or HostError
    // when the stream ended early or did not end.
    void finish()
    {
        if (finished() && state_->avail_out == 0 && stripRows_ > 0)
            nextStrip();
        if (!finished() || stripRows_ > 0 || rowsLeft_ > 0)
            throw HostError("damaged PNG: its image data ends before its last row");
    }

private:
    static constexpr uint32_t kStripRows = 32;

    bool finished() const { return state_->block_state == ISAL_BLOCK_FINISH; }

    // The full strip to the handler, and room for the next one; once every
    // row is in, one spare byte, which a stream that holds too much fills.
    void nextStrip()
    {
        if (stripRows_ > 0)
            handler_(strip_.data(), stripRows_);
        else if (rowsLeft_ == 0)
            throw HostError("damaged PNG: more image data than its size holds");
        stripRows_ = std::min(rowsLeft_, kStripRows);
        rowsLeft_ -= stripRows_;
        state_->next_out = strip_.data();
        state_->avail_out = stripRows_ > 0 ? static_cast<uint32_t>(stride_ * stripRows_) : 1;
    }

    static std::string reason(int result)
    {
        switch (result) {
        case ISAL_INCORRECT_CHECKSUM: return "wrong checksum";
        case ISAL_NEED_DICT: return "it needs a preset dictionary";
        case ISAL_INVALID_WRAPPER:
        case ISAL_UNSUPPORTED_METHOD: return "not a zlib stream";
        default: return "invalid deflate data";
        }
    }

    std::unique_ptr<inflate_state> state_;
    size_t stride_;
    uint32_t rowsLeft_, stripRows_ = 0;
    std::vector<unsigned char> strip_;
    Handler handler_;
};

uint8_t toEight(const unsigned char *p)
{
    return static_cast<uint8_t>(((unsigned{p[0]} << 8 | p[1]) + 128) / 257);
}

unsigned paeth(unsigned a, unsigned b, unsigned c)
{
    const int p = static_cast<int>(a + b) - static_cast<int>(c);
    const int pa = std::abs(p - static_cast<int>(a));
    const int pb = std::abs(p - static_cast<int>(b));
    const int pc = std::abs(p - static_cast<int>(c));
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One scanline back to its samples, in place, given the one above (zeros
// for the first).
void unfilter(int filter, unsigned char *__restrict row, const unsigned char *__restrict above,
              size_t length, size_t step)
{
    switch (filter) {
    case 0: return;
    case 1:
        for (size_t i = step; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - step]);
        return;
    case 2:
        for (size_t i = 0; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + above[i]);
        return;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const unsigned left = i >= step ? row[i - step] : 0;
            row[i] = static_cast<unsigned char>(row[i] + ((left + above[i]) >> 1));
        }
        return;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const unsigned left = i >= step ? row[i - step] : 0;
            const unsigned corner = i >= step ? above[i - step] : 0;
            row[i] = static_cast<unsigned char>(row[i] + paeth(left, above[i], corner));
        }
        return;
    default: throw HostError("damaged PNG: a row has the unknown filter " + std::to_string(filter));
    }
}

// A row's samples into the frame's planes: grey for all three colours,
// opaque without alpha, 16-bit samples rounded to 8.
template <int Channels, int Bytes>
void rowToPlanes(const unsigned char *src, size_t width, const std::array<uint8_t *, 4> &planes)
{
    uint8_t *__restrict r = planes[0], *__restrict g = planes[1];
    uint8_t *__restrict b = planes[2], *__restrict a = planes[3];
    constexpr bool grey = Channels < 3;
    constexpr int alpha = Channels == 2 || Channels == 4 ? Channels - 1 : -1;
    const auto sample = [src](size_t x, int c) {
        const unsigned char *p = src + (x * Channels + static_cast<size_t>(c)) * Bytes;
        return Bytes == 1 ? *p : toEight(p);
    };
    for (size_t x = 0; x < width; ++x) {
        const uint8_t first = sample(x, 0);
        r[x] = first;
        g[x] = grey ? first : sample(x, 1);
        b[x] = grey ? first : sample(x, 2);
        a[x] = alpha < 0 ? uint8_t{255} : sample(x, alpha);
    }
}

using RowConverter = void (*)(const unsigned char *, size_t, const std::array<uint8_t *, 4> &);

RowConverter converterFor(const Header &h)
{
    const bool wide = h.bits == 16;
    switch (h.channels()) {
    case 1: return wide ? rowToPlanes<1, 2> : rowToPlanes<1, 1>;
    case 2: return wide ? rowToPlanes<2, 2> : rowToPlanes<2, 1>;
    case 3: return wide ? rowToPlanes<3, 2> : rowToPlanes<3, 1>;
    default: return wide ? rowToPlanes<4, 2> : rowToPlanes<4, 1>;
    }
}

// The chunks after the header: whether the file is ours, and how many
// bytes of image data it holds. HostError for a chunk out of bounds.
std::optional<uint64_t> imageDataLength(const unsigned char *data, size_t size)
{
    size_t at = sizeof kSignature + kChunkFrame + 13;
    uint64_t total = 0;
    bool seenData = false, dataEnded = false;
    while (at < size) {
        if (size - at < kChunkFrame)
            throw HostError("damaged PNG: the file ends inside a chunk");
        const uint32_t length = readBe32(data + at);
        const unsigned char *type = data + at + 4;
        if (length > kMaxChunkLength || size - at - kChunkFrame < length)
            throw HostError("damaged PNG: a chunk runs past the end of the file");
        if (isType(type, "IEND"))
            break;
        if (isType(type, "IDAT")) {
            if (dataEnded)
                throw HostError("damaged PNG: its image data is split by other chunks");
            seenData = true;
            total += length;
        } else {
            dataEnded = seenData;
            const bool critical = (type[0] & 0x20) == 0;
            if (critical || changesPixels(type))
                return std::nullopt;
        }
        at += kChunkFrame + length;
    }
    if (!seenData)
        throw HostError("damaged PNG: it holds no image data");
    return total;
}

} // namespace

bool looksLikePng(const unsigned char *data, size_t size)
{
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

std::optional<ImageSize> pngHeaderSize(const unsigned char *data, size_t size)
{
    const auto h = readHeader(data, size);
    if (!h)
        return std::nullopt;
    return ImageSize{static_cast<int32_t>(h->width), static_cast<int32_t>(h->height)};
}

std::optional<Frame> decodePng(const unsigned char *data, size_t size)
{
    const auto h = readHeader(data, size);
    if (!h || !h->ours)
        return std::nullopt;
    const auto packed = imageDataLength(data, size);
    if (!packed)
        return std::nullopt;
    const size_t stride = 1 + h->rowBytes();
    const uint64_t inflated = static_cast<uint64_t>(stride) * h->height;
    if (inflated > *packed * kMostInflation + 1024)
        throw HostError("damaged PNG: its image data is too short for its size");
    const uint64_t pixels = uint64_t{h->width} * h->height;
    checkMemory(4 * pixels, "reading a " + std::to_string(h->width) + "x" +
                                           std::to_string(h->height) + " PNG image");

    Frame frame(static_cast<int32_t>(h->width), static_cast<int32_t>(h->height));
    const RowConverter convert = converterFor(*h);
    const size_t length = h->rowBytes(), step = h->pixelBytes();
    // The row above the strip's first: zeros above the image's first row.
    std::vector<unsigned char> above(length);
    uint32_t y = 0;
    RowInflater inflater(stride, h->height, [&](unsigned char *strip, uint32_t rows) {
        for (uint32_t i = 0; i < rows; ++i, ++y) {
            unsigned char *row = strip + i * stride;
            unfilter(row[0], row + 1, i == 0 ? above.data() : row + 1 - stride, length, step);
            const size_t at = static_cast<size_t>(y) * h->width;
            convert(row + 1, h->width,
                    {frame.plane(FRAME_RED) + at, frame.plane(FRAME_GREEN) + at,
                     frame.plane(FRAME_BLUE) + at, frame.plane(FRAME_ALPHA) + at});
        }
        std::memcpy(above.data(), strip + (rows - 1) * stride + 1, length);
    });
    for (size_t at = sizeof kSignature + kChunkFrame + 13; at < size;) {
        const uint32_t chunkLength = readBe32(data + at);
        const unsigned char *type = data + at + 4;
        if (isType(type, "IEND"))
            break;
        if (isType(type, "IDAT")) {
            if (readBe32(type + 4 + chunkLength) != chunkCrc(type, chunkLength))
                throw HostError("damaged PNG: an image data chunk's checksum is wrong");
            inflater.feed(type + 4, chunkLength);
        }
        at += kChunkFrame + chunkLength;
    }
    inflater.finish();
    return frame;
}

} // namespace standin
