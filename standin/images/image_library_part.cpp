// hud's image-library part: every use of OpenImageIO, behind the plain
// table of image_library_calls.h. Built as a shared object of its own and
// loaded when a frame first needs it.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "standin/images/image_library_calls.h"

namespace standin {

namespace {

// The library's error text as one line: its lines joined, repeats dropped.
std::string oneLine(const std::string &text, const std::string &fallback)
{
    std::vector<std::string> lines;
    size_t from = 0;
    // The <= lets a last line without a newline, or an empty text, run through once; from then
    // passes the size and ends the loop. The lines "a", "b " and "a" give "a; b".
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
    // geterror also clears the library's pending text, so it does not turn up in a later failure's
    // message.
    return oneLine(OIIO::geterror(), fallback);
}

bool isFloat(const OIIO::TypeDesc &type)
{
    const auto base = static_cast<OIIO::TypeDesc::BASETYPE>(type.basetype);
    return base == OIIO::TypeDesc::HALF || base == OIIO::TypeDesc::FLOAT ||
           base == OIIO::TypeDesc::DOUBLE;
}

// Clamps before the cast, so the result stays within 0..255, and rounds half up: 0.5 gives 127.5 +
// 0.5 = 128.
uint8_t fromFloat(float v)
{
    if (!(v > 0.0f)) // also NaN
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<uint8_t>(std::floor(v * 255.0f + 0.5f));
}

void *openImage(const char *path, ImageLayout *layout, std::string *error)
{
    OIIO::ImageSpec config;
    // Asks for straight colour, as the host's planes hold it; by default the library hands out
    // colour multiplied by alpha.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        *error = oiioError("unknown format");
        return nullptr;
    }
    const OIIO::ImageSpec header = in->spec_dimensions(0);
    *layout = {header.width, header.height, header.depth, header.nchannels, header.alpha_channel,
               isFloat(header.format)};
    // The caller now owns the reader and must pass it to readImage or closeImage, once.
    return in.release();
}

bool readImage(void *file, uint8_t *bytes, std::string *error)
{
    // Takes the reader back, so it is destroyed on return, success or not, and the caller must not
    // close it afterwards.
    std::unique_ptr<OIIO::ImageInput> in(static_cast<OIIO::ImageInput *>(file));
    const OIIO::ImageSpec header = in->spec_dimensions(0);
    const int channels = header.nchannels;
    // Must match the caller's buffer, sized from the same header. Depth is left out because the
    // caller refuses more than 1.
    const size_t values = static_cast<size_t>(header.width) * static_cast<size_t>(header.height) *
                          static_cast<size_t>(channels);
    bool ok;
    if (isFloat(header.format)) {
        // Read as floats and converted here, so that clamping, rounding and NaN follow fromFloat.
        std::vector<float> floats(values);
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, floats.data());
        std::transform(floats.begin(), floats.end(), bytes, fromFloat);
    } else {
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, bytes);
    }
    if (!ok)
        *error = oneLine(in->geterror(), oiioError("the read failed"));
    in->close();
    return ok;
}

void closeImage(void *file)
{
    delete static_cast<OIIO::ImageInput *>(file);
}

bool canWrite(const char *path)
{
    // create only picks a writer by the extension; it opens nothing on disk.
    auto out = OIIO::ImageOutput::create(path);
    if (!out)
        OIIO::geterror(); // consumed: the caller reports its own message
    return out != nullptr;
}

// For the few writers that take no I/O proxy: they write to an anonymous
// in-memory file by its /proc name, and its bytes are read back.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("hud-image", MFD_CLOEXEC)) {}
    ~MemoryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool ok() const { return fd_ >= 0; }
    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    bool bytes(std::vector<unsigned char> *data) const
    {
        // Moving the offset to learn the size does not matter to pread, which is given its own.
        const off_t size = ::lseek(fd_, 0, SEEK_END);
        if (size < 0)
            return false;
        data->resize(static_cast<size_t>(size));
        size_t got = 0;
        while (got < data->size()) {
            // pread may return fewer bytes than asked for, so the loop goes on from got; 0 means
            // the file ended early.
            ssize_t n = ::pread(fd_, data->data() + got, data->size() - got,
                                static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

bool encodeImage(const char *path, const uint8_t *rgba, int32_t width, int32_t height,
                 const ImageEncoding *encoding, std::vector<unsigned char> *bytes,
                 std::string *error)
{
    // path picks the format by its extension; the encoded bytes go to memory, not to path.
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        *error = oiioError("no image format for this name");
        return false;
    }
    const int channels = out->supports("alpha") ? 4 : 3;
    OIIO::ImageSpec layout(width, height, channels, OIIO::TypeDesc::UINT8);
    if (channels == 4)
        layout.alpha_channel = 3;
    // Says that the colour is straight. Without it a PNG writer would take it as multiplied by
    // alpha and divide it.
    layout.attribute("oiio:UnassociatedAlpha", 1);
    layout.attribute("png:compressionLevel", encoding->pngCompression);
    layout.attribute("png:filter", encoding->pngFilter);
    const std::string format = out->format_name();
    // Both formats read the same attribute name but take different values, so it is set by format.
    if (format == "openexr")
        layout.attribute("compression", encoding->exrCompression);
    else if (format == "tiff")
        layout.attribute("compression", encoding->tiffCompression);

    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgb;
    const uint8_t *pixels = rgba;
    if (channels == 3) {
        rgb.resize(count * 3);
        // Pixel 1's bytes 4, 5 and 6 move to 3, 4 and 5, and its alpha, byte 7, is dropped.
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < 3; ++c)
                rgb[i * 3 + c] = rgba[i * 4 + c];
        pixels = rgb.data();
    }

    const auto failed = [&] {
        *error = oneLine(out->geterror(), oiioError("the encoder failed"));
        return false;
    };
    // Emptied first, so that no earlier bytes are left behind the image.
    bytes->clear();
    OIIO::Filesystem::IOVecOutput memory(*bytes);
    std::optional<MemoryFile> file;
    std::string name = path;
    if (out->supports("ioproxy")) {
        if (!out->set_ioproxy(&memory))
            return failed();
    } else {
        file.emplace();
        if (!file->ok()) {
            *error = std::strerror(errno);
            return false;
        }
        name = file->name();
    }
    if (!out->open(name, layout))
        return failed();
    bool ok = out->write_image(OIIO::TypeDesc::UINT8, pixels);
    // close stands first in the && so that it runs after a failed write too. Its result counts,
    // since a writer may put out its last bytes only here.
    ok = out->close() && ok;
    if (!ok)
        return failed();
    // Read back only after close, when the writer is done; with a proxy the bytes are already in
    // place.
    if (file && !file->bytes(bytes)) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// Listed in the member order of ImageLibraryCalls, which the host reads it by.
const ImageLibraryCalls calls = {kImageLibraryCallsVersion, openImage, readImage, closeImage,
                                 canWrite, encodeImage};

} // namespace

} // namespace standin

// C linkage and default visibility let the host find this by the plain name it looks up. The table
// is static, so the pointer holds as long as the part stays loaded.
extern "C" __attribute__((visibility("default"))) const standin::ImageLibraryCalls *
kelvra_hud_image_library()
{
    return &standin::calls;
}
