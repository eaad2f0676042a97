/*
 * Turns image files into Frames and Frames into image files. The host's own PNG codec is tried
 * first, and the image library is loaded and called for the rest. Reading goes from a check of the
 * file's kind through the PNG attempt to openInput, whose LibraryFile owns the open handle until
 * the library's read takes it over. Writing encodes the whole image in memory before it touches
 * the output file. ImageFrameSource and ImageFrameSink apply both to frame patterns: the source
 * keeps a still once read, the sink separates parallel preparation from ordered commits.
 */
#include "standin/images/image_frames.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/core/memory_budget.h"
#include "standin/core/standard_error.h"
#include "standin/files/atomic_file.h"
#include "standin/images/image_library.h"
#include "standin/images/png_file.h"

namespace standin {

namespace {

bool namesPng(const std::string &path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for a negative char, hence the unsigned char. "A.PNG" matches; a file
    // named just ".png" has no extension and does not.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

std::string sizeText(int64_t w, int64_t h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

void checkReadable(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw HostError("cannot read image " + path + ": no such file");
    // A reader would wait on a FIFO or read a device for ever.
    if (const auto kind = notPlainFile(path))
        throw HostError("cannot read image " + path + ": it is " + *kind);
}

// The file's first bytes, up to limit (all of it for SIZE_MAX).
std::vector<unsigned char> readStart(const std::string &path, size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw HostError("cannot read image " + path + ": " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    // A whole file is measured first, by seeking to its end and back, so that the memory check
    // comes before the allocation. tellg gives -1 when that fails.
    if (limit == SIZE_MAX) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0);
        if (size < 0)
            throw HostError("cannot read image " + path + ": cannot tell its size");
        checkMemory(static_cast<uint64_t>(size), "reading the image " + path);
        limit = static_cast<size_t>(size);
    }
    bytes.resize(limit);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(limit));
    // A file shorter than limit sets eofbit and failbit but not badbit, so it is no error: 10
    // bytes read with a limit of 33 give a vector of 10.
    if (in.bad())
        throw HostError("cannot read image " + path + ": " + std::strerror(errno));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// Bytes enough to tell a PNG file and read its header.
constexpr size_t kPngHeaderBytes = 33;

// The frame from our own PNG reader, or nullopt for a file it leaves to the
// image library.
std::optional<Frame> readOwnPng(const std::string &path)
{
    // The first 33 bytes decide, so that a large file of another format is not read whole only to
    // be passed on.
    const std::vector<unsigned char> start = readStart(path, kPngHeaderBytes);
    if (!looksLikePng(start.data(), start.size()))
        return std::nullopt;
    const std::vector<unsigned char> bytes = readStart(path, SIZE_MAX);
    try {
        return decodePng(bytes.data(), bytes.size());
    } catch (const HostError &e) {
        throw HostError("cannot read image " + path + ": " + e.what());
    }
}

// A file open in the image library, closed when dropped.
struct LibraryFile {
    LibraryFile(const ImageLibraryCalls &c, void *f, const ImageLayout &l)
        : calls(c), file(f), layout(l)
    {
    }
    const ImageLibraryCalls &calls;
    // Null once the library's read has taken the file over, so that the destructor does not close
    // it again.
    void *file;
    ImageLayout layout;
    LibraryFile(const LibraryFile &) = delete;
    LibraryFile &operator=(const LibraryFile &) = delete;
    ~LibraryFile()
    {
        if (file)
            calls.close(file);
    }
};

// The library's own error does not say which image was wanted, so it is thrown again with that in
// front.
const ImageLibraryCalls &libraryFor(const std::string &what)
{
    try {
        return imageLibrary();
    } catch (const HostError &e) {
        throw HostError(what + ": " + e.what());
    }
}

std::unique_ptr<LibraryFile> openInput(const std::string &path)
{
    checkReadable(path);
    const ImageLibraryCalls &calls = libraryFor("cannot read image " + path);
    std::string error;
    ImageLayout layout{};
    void *file;
    {
        QuietLibrary quiet;
        file = calls.open(path.c_str(), &layout, &error);
    }
    if (!file)
        throw HostError("cannot read image " + path + ": " + error);
    // Owned before the checks below, so that a throw from them closes the file.
    auto in = std::make_unique<LibraryFile>(calls, file, layout);
    // A depth above 1 is a volume, which a flat frame cannot hold. The callers cast width and
    // height to int32_t relying on these limits.
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxFrameSide ||
        layout.height > kMaxFrameSide || layout.depth > 1)
        throw HostError("cannot use image " + path + ": its size " +
                        sizeText(layout.width, layout.height) + " is outside 1..65535");
    if (layout.channels < 1)
        throw HostError("cannot use image " + path + ": it has no channels");
    // What readImage holds at once: the samples as read (floats for float
    // formats, converted to bytes after) and the frame.
    // In floating point: a header's channel count times its area can pass 2^64.
    const double count = static_cast<double>(layout.width) * static_cast<double>(layout.height);
    // A float sample takes 4 bytes as read and 1 converted, hence 5; the frame adds 4 a pixel. A
    // 1920x1080 float image with 4 channels needs 2073600 * 20 + 2073600 * 4 = 49766400 bytes.
    const double need = count * layout.channels * (layout.isFloat ? 5 : 1) + count * 4;
    // Casting a double of 2^64 or more to uint64_t is undefined, so from 1.8e19, just below that,
    // the largest value is asked for instead.
    checkMemory(need < 1.8e19 ? static_cast<uint64_t>(need) : UINT64_MAX,
                "reading the " + sizeText(layout.width, layout.height) + " image " + path);
    return in;
}

} // namespace

ImageSize readImageSize(const std::string &path)
{
    checkReadable(path);
    const std::vector<unsigned char> start = readStart(path, kPngHeaderBytes);
    // A PNG header gives the size without decoding pixels or loading the library.
    if (const auto size = pngHeaderSize(start.data(), start.size()))
        return *size;
    auto in = openInput(path);
    return {static_cast<int32_t>(in->layout.width), static_cast<int32_t>(in->layout.height)};
}

Frame readImage(const std::string &path)
{
    checkReadable(path);
    // A PNG our decoder throws on ends here with its error; only nullopt goes on to the library.
    if (auto frame = readOwnPng(path))
        return std::move(*frame);
    auto in = openInput(path);
    const ImageLayout layout = in->layout;
    const int channels = layout.channels;
    const auto width = static_cast<int32_t>(layout.width);
    const auto height = static_cast<int32_t>(layout.height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t values = count * static_cast<size_t>(channels);

    // Not zeroed first: a read that succeeds fills every byte, and a frame
    // is megabytes.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[values]);
    std::string error;
    bool ok;
    {
        QuietLibrary quiet;
        // read closes the file whether it succeeds or fails, so the handle is taken out of `in`
        // first.
        ok = in->calls.read(std::exchange(in->file, nullptr), bytes.get(), &error);
    }
    if (!ok)
        throw HostError("cannot read image " + path + ": " + error);

    int alpha = layout.alphaChannel;
    // When no alpha channel is named, the last of 2 or 4 channels is taken for it (index 1 or 3);
    // 1 or 3 channels keep -1 and come out opaque.
    if (alpha < 0 && (channels == 2 || channels == 4))
        alpha = channels - 1;
    if (channels == 4 && alpha == 3)
        return Frame::fromRgba8(width, height, bytes.get());
    const bool grey = channels < 3;
    Frame frame(width, height);
    uint8_t *r = frame.plane(FRAME_RED), *g = frame.plane(FRAME_GREEN);
    uint8_t *b = frame.plane(FRAME_BLUE), *a = frame.plane(FRAME_ALPHA);
    const auto step = static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i) {
        // With 2 channels, pixel 5 starts at byte 10: that byte goes to red, green and blue, and
        // byte 11 to alpha. Of five or more channels, only the first three and the alpha are used.
        const uint8_t *p = &bytes[i * step];
        r[i] = p[0];
        g[i] = grey ? p[0] : p[1];
        b[i] = grey ? p[0] : p[2];
        a[i] = alpha >= 0 ? p[alpha] : 255;
    }
    return frame;
}

bool canWriteImage(const std::string &path)
{
    // PNG, the usual output, without loading the image library.
    if (namesPng(path))
        return true;
    // A library that cannot be loaded throws here rather than giving false.
    const ImageLibraryCalls &calls = libraryFor("cannot write image " + path);
    QuietLibrary quiet;
    return calls.canWrite(path.c_str());
}

std::vector<unsigned char> encodeImage(const std::string &path, const Frame &frame,
                                       const ImageWriteSettings &settings)
{
    const std::string failed = "cannot write image " + path;
    // PNG at any other level goes through the image library. Our encoder is not given pngFilter,
    // which counts only on that other route.
    if (namesPng(path) && settings.pngCompression == ImageWriteSettings::kFastPngCompression) {
        try {
            return encodePng(frame, 1);
        } catch (const HostError &e) {
            throw HostError(failed + ": " + e.what());
        }
    }
    const ImageLibraryCalls &calls = libraryFor(failed);
    const std::vector<uint8_t> rgba = frame.toRgba8();
    // Holds bare pointers into settings, so it must not outlive them.
    const ImageEncoding encoding = {settings.pngCompression, settings.pngFilter,
                                    settings.exrCompression.c_str(),
                                    settings.tiffCompression.c_str()};
    std::vector<unsigned char> bytes;
    std::string error;
    bool ok;
    {
        QuietLibrary quiet;
        ok = calls.encode(path.c_str(), rgba.data(), frame.width(), frame.height(), &encoding,
                          &bytes, &error);
    }
    if (!ok)
        throw HostError(failed + ": " + error);
    return bytes;
}

void writeImage(const std::string &path, const Frame &frame, const ImageWriteSettings &settings)
{
    // Encoded in full first, so a failed encoding leaves a file already at path as it was.
    const std::vector<unsigned char> bytes = encodeImage(path, frame, settings);
    writeFileAtomically(path, std::string_view(reinterpret_cast<const char *>(bytes.data()),
                                               bytes.size()));
}

ImageFrameSource::ImageFrameSource(FramePattern pattern, ImageSize expected)
    : pattern_(std::move(pattern)), expected_(expected)
{
}

std::optional<Frame> ImageFrameSource::read(int32_t number)
{
    // Concurrent reads of a still wait for its one reading.
    std::unique_lock still(stillLock_, std::defer_lock);
    // A sequence never takes the lock, so its frames can be read in parallel. For a still it is
    // held until the return; if the reading throws, still_ stays empty and the next caller tries
    // again.
    if (!pattern_.isSequence()) {
        still.lock();
        if (still_)
            return still_;
    }
    const std::string name = pattern_.name(number);
    Frame frame = readImage(name);
    if (frame.width() != expected_.width || frame.height() != expected_.height)
        throw HostError("image " + name + " is " + sizeText(frame.width(), frame.height()) +
                        ", not " + sizeText(expected_.width, expected_.height) +
                        " like the first frame");
    if (!pattern_.isSequence())
        still_ = frame;
    return frame;
}

namespace {
struct WrittenImage : StagedFrameSink::Prepared {
    std::unique_ptr<PendingFile> file;
};
} // namespace

// Safe to run for several frames at once as far as the sink's own state goes: it only reads
// pattern_ and settings_, and the file travels to commit inside the returned object.
std::unique_ptr<StagedFrameSink::Prepared> ImageFrameSink::prepare(int32_t number,
                                                                   const Frame &frame,
                                                                   SourceSamples *)
{
    const std::string name = pattern_.name(number);
    const std::vector<unsigned char> bytes = encodeImage(name, frame, settings_);
    auto written = std::make_unique<WrittenImage>();
    written->file = std::make_unique<PendingFile>(name);
    written->file->write(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    // On the disk here, in parallel: the in-order commit only renames.
    written->file->finish();
    return written;
}

void ImageFrameSink::commit(int32_t, std::unique_ptr<Prepared> prepared)
{
    // The cast holds because prepare, which makes what is committed here, returns a WrittenImage.
    static_cast<WrittenImage &>(*prepared).file->commit();
}

} // namespace standin
