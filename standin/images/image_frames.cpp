#include "standin/images/image_frames.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/core/memory_budget.h"
#include "standin/files/atomic_file.h"
#include "standin/images/library_chatter.h"
#include "standin/images/png_file.h"

namespace standin {

namespace {

// The library's error text as one line: its lines joined, repeats dropped.
std::string oneLine(const std::string &text, const std::string &fallback)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = std::min(text.find('\n', from), text.size());
        std::string line = text.substr(from, end - from);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
        from = end + 1;
    }
    std::string joined;
    for (const std::string &line : lines)
        joined += (joined.empty() ? "" : "; ") + line;
    return joined.empty() ? fallback : joined;
}

std::string oiioError(const std::string &fallback)
{
    return oneLine(OIIO::geterror(), fallback);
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

std::unique_ptr<OIIO::ImageInput> openInput(const std::string &path)
{
    checkReadable(path);
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    QuietLibrary quiet;
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in)
        throw HostError("cannot read image " + path + ": " + oiioError("unknown format"));
    const OIIO::ImageSpec layout = in->spec_dimensions(0);
    if (layout.width <= 0 || layout.height <= 0 || layout.width > kMaxFrameSide ||
        layout.height > kMaxFrameSide || layout.depth > 1)
        throw HostError("cannot use image " + path + ": its size " +
                        sizeText(layout.width, layout.height) + " is outside 1..65535");
    if (layout.nchannels < 1)
        throw HostError("cannot use image " + path + ": it has no channels");
    // What readImage holds at once: the samples as read (floats for float
    // formats, converted to bytes after) and the frame.
    const auto base = static_cast<OIIO::TypeDesc::BASETYPE>(layout.format.basetype);
    const bool isFloat = base == OIIO::TypeDesc::HALF || base == OIIO::TypeDesc::FLOAT ||
                         base == OIIO::TypeDesc::DOUBLE;
    // In floating point: a header's channel count times its area can pass 2^64.
    const double count = static_cast<double>(layout.width) * layout.height;
    const double need = count * layout.nchannels * (isFloat ? 5 : 1) + count * 4;
    checkMemory(need < 1.8e19 ? static_cast<uint64_t>(need) : UINT64_MAX,
                "reading the " + sizeText(layout.width, layout.height) + " image " + path);
    return in;
}

uint8_t fromFloat(float v)
{
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::floor(v * 255.0f + 0.5f));
}

} // namespace

ImageSize readImageSize(const std::string &path)
{
    checkReadable(path);
    const std::vector<unsigned char> start = readStart(path, kPngHeaderBytes);
    if (const auto size = pngHeaderSize(start.data(), start.size()))
        return *size;
    auto in = openInput(path);
    const OIIO::ImageSpec layout = in->spec_dimensions(0);
    return {layout.width, layout.height};
}

Frame readImage(const std::string &path)
{
    checkReadable(path);
    if (auto frame = readOwnPng(path))
        return std::move(*frame);
    auto in = openInput(path);
    const OIIO::ImageSpec layout = in->spec_dimensions(0);
    const int channels = layout.nchannels;
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    const size_t values = count * static_cast<size_t>(channels);

    // Not zeroed first: a read that succeeds fills every byte, and a frame
    // is megabytes.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[values]);
    const auto base = static_cast<OIIO::TypeDesc::BASETYPE>(layout.format.basetype);
    const bool isFloat = base == OIIO::TypeDesc::HALF || base == OIIO::TypeDesc::FLOAT ||
                         base == OIIO::TypeDesc::DOUBLE;
    bool ok;
    QuietLibrary quiet;
    if (isFloat) {
        std::vector<float> floats(values);
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, floats.data());
        std::transform(floats.begin(), floats.end(), bytes.get(), fromFloat);
    } else {
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, bytes.get());
    }
    if (!ok)
        throw HostError("cannot read image " + path + ": " +
                        oneLine(in->geterror(), oiioError("the read failed")));
    in->close();

    int alpha = layout.alpha_channel;
    if (alpha < 0 && (channels == 2 || channels == 4))
        alpha = channels - 1;
    if (channels == 4 && alpha == 3)
        return Frame::fromRgba8(layout.width, layout.height, bytes.get());
    const bool grey = channels < 3;
    Frame frame(layout.width, layout.height);
    uint8_t *r = frame.plane(FRAME_RED), *g = frame.plane(FRAME_GREEN);
    uint8_t *b = frame.plane(FRAME_BLUE), *a = frame.plane(FRAME_ALPHA);
    const auto step = static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i) {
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
    QuietLibrary quiet;
    auto out = OIIO::ImageOutput::create(path);
    if (!out)
        OIIO::geterror(); // consumed: the caller reports its own message
    return out != nullptr;
}

namespace {

// For the few writers that take no I/O proxy: they write to an anonymous
// in-memory file by its /proc name, and its bytes are read back.
class MemoryFile {
public:
    explicit MemoryFile(const std::string &target)
        : target_(target), fd_(::memfd_create("hud-image", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw HostError("cannot write image " + target + ": " + std::strerror(errno));
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> data;
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        if (size >= 0) {
            data.resize(static_cast<size_t>(size));
            size_t got = 0;
            while (got < data.size()) {
                ssize_t n = ::pread(fd_, data.data() + got, data.size() - got,
                                    static_cast<off_t>(got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            if (got == data.size())
                return data;
        }
        throw HostError("cannot write image " + target_ + ": " + std::strerror(errno));
    }

private:
    std::string target_;
    int fd_;
};

} // namespace

namespace {

bool namesPng(const std::string &path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

} // namespace

std::vector<unsigned char> encodeImage(const std::string &path, const Frame &frame,
                                       const ImageWriteSettings &settings)
{
    if (namesPng(path) && settings.pngCompression == ImageWriteSettings::kFastPngCompression) {
        try {
            return encodePng(frame, 1);
        } catch (const HostError &e) {
            throw HostError("cannot write image " + path + ": " + e.what());
        }
    }
    QuietLibrary quiet;
    auto out = OIIO::ImageOutput::create(path);
    if (!out)
        throw HostError("cannot write image " + path + ": " +
                        oiioError("no image format for this name"));
    const int channels = out->supports("alpha") ? 4 : 3;
    OIIO::ImageSpec layout(frame.width(), frame.height(), channels, OIIO::TypeDesc::UINT8);
    if (channels == 4)
        layout.alpha_channel = 3;
    layout.attribute("oiio:UnassociatedAlpha", 1);
    layout.attribute("png:compressionLevel", settings.pngCompression);
    layout.attribute("png:filter", settings.pngFilter);
    const std::string format = out->format_name();
    if (format == "openexr")
        layout.attribute("compression", settings.exrCompression);
    else if (format == "tiff")
        layout.attribute("compression", settings.tiffCompression);

    std::vector<uint8_t> rgba = frame.toRgba8();
    if (channels == 3) {
        size_t count = rgba.size() / 4;
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < 3; ++c)
                rgba[i * 3 + c] = rgba[i * 4 + c];
        rgba.resize(count * 3);
    }

    const auto failed = [&] {
        return HostError("cannot write image " + path + ": " +
                         oneLine(out->geterror(), oiioError("the encoder failed")));
    };
    std::vector<unsigned char> encoded;
    OIIO::Filesystem::IOVecOutput memory(encoded);
    std::optional<MemoryFile> file;
    std::string name = path;
    if (out->supports("ioproxy")) {
        if (!out->set_ioproxy(&memory))
            throw failed();
    } else {
        file.emplace(path);
        name = file->name();
    }
    if (!out->open(name, layout))
        throw failed();
    bool ok = out->write_image(OIIO::TypeDesc::UINT8, rgba.data());
    ok = out->close() && ok;
    if (!ok)
        throw failed();
    return file ? file->bytes() : encoded;
}

void writeImage(const std::string &path, const Frame &frame, const ImageWriteSettings &settings)
{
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

std::unique_ptr<StagedFrameSink::Prepared> ImageFrameSink::prepare(int32_t number,
                                                                   const Frame &frame)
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
    static_cast<WrittenImage &>(*prepared).file->commit();
}

} // namespace standin
