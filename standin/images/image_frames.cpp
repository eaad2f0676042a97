#include "standin/images/image_frames.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "standin/files/atomic_file.h"
#include "standin/core/host_error.h"

namespace standin {

namespace {

std::string oiioError(const std::string &fallback)
{
    std::string e = OIIO::geterror();
    while (!e.empty() && (e.back() == '\n' || e.back() == ' '))
        e.pop_back();
    return e.empty() ? fallback : e;
}

std::string sizeText(int64_t w, int64_t h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

std::unique_ptr<OIIO::ImageInput> openInput(const std::string &path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw HostError("cannot read image " + path + ": no such file");
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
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
    auto in = openInput(path);
    const OIIO::ImageSpec layout = in->spec_dimensions(0);
    return {layout.width, layout.height};
}

Frame readImage(const std::string &path)
{
    auto in = openInput(path);
    const OIIO::ImageSpec layout = in->spec_dimensions(0);
    const int channels = layout.nchannels;
    const size_t count = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    const size_t values = count * static_cast<size_t>(channels);

    std::vector<uint8_t> bytes(values);
    const auto base = static_cast<OIIO::TypeDesc::BASETYPE>(layout.format.basetype);
    const bool isFloat = base == OIIO::TypeDesc::HALF || base == OIIO::TypeDesc::FLOAT ||
                         base == OIIO::TypeDesc::DOUBLE;
    bool ok;
    if (isFloat) {
        std::vector<float> floats(values);
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, floats.data());
        std::transform(floats.begin(), floats.end(), bytes.begin(), fromFloat);
    } else {
        ok = in->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, bytes.data());
    }
    if (!ok)
        throw HostError("cannot read image " + path + ": " + oiioError(in->geterror()));
    in->close();

    int alpha = layout.alpha_channel;
    if (alpha < 0 && (channels == 2 || channels == 4))
        alpha = channels - 1;
    const bool grey = channels < 3;
    Frame frame(layout.width, layout.height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = &bytes[i * static_cast<size_t>(channels)];
        Rgba px = grey ? Rgba{p[0], p[0], p[0], 255} : Rgba{p[0], p[1], p[2], 255};
        if (alpha >= 0)
            px.a = p[alpha];
        frame.setPixel(static_cast<int32_t>(i % static_cast<size_t>(layout.width)),
                       static_cast<int32_t>(i / static_cast<size_t>(layout.width)), px);
    }
    return frame;
}

bool canWriteImage(const std::string &path)
{
    auto out = OIIO::ImageOutput::create(path);
    if (!out)
        OIIO::geterror(); // consumed: the caller reports its own message
    return out != nullptr;
}

void writeImage(const std::string &path, const Frame &frame)
{
    auto out = OIIO::ImageOutput::create(path);
    if (!out)
        throw HostError("cannot write image " + path + ": " +
                        oiioError("no image format for this name"));
    const int channels = out->supports("alpha") ? 4 : 3;
    OIIO::ImageSpec layout(frame.width(), frame.height(), channels, OIIO::TypeDesc::UINT8);
    if (channels == 4)
        layout.alpha_channel = 3;
    layout.attribute("oiio:UnassociatedAlpha", 1);

    std::vector<uint8_t> rgba = frame.toRgba8();
    if (channels == 3) {
        size_t count = rgba.size() / 4;
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < 3; ++c)
                rgba[i * 3 + c] = rgba[i * 4 + c];
        rgba.resize(count * 3);
    }

    PendingFile file(path);
    if (!out->open(file.temporary().string(), layout))
        throw HostError("cannot write image " + path + ": " + oiioError(out->geterror()));
    bool ok = out->write_image(OIIO::TypeDesc::UINT8, rgba.data());
    ok = out->close() && ok;
    if (!ok)
        throw HostError("cannot write image " + path + ": " + oiioError(out->geterror()));
    file.commit();
}

ImageFrameSource::ImageFrameSource(FramePattern pattern, ImageSize expected)
    : pattern_(std::move(pattern)), expected_(expected)
{
}

std::optional<Frame> ImageFrameSource::read(int32_t number)
{
    if (still_)
        return still_;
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

void ImageFrameSink::write(int32_t number, const Frame &frame)
{
    writeImage(pattern_.name(number), frame);
}

} // namespace standin
