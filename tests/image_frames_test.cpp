// Frames as image files: formats, channel layouts, sample types and the
// straight (unassociated) alpha the host's planes hold.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "standin/images/image_frames.h"
#include "standin/core/host_error.h"

using standin::Frame;
using standin::Rgba;

namespace {

// Colour under zero and partial alpha shows any premultiplication at once.
Frame asymmetric()
{
    // Three wide and two high with six different pixels, so swapped axes or a flipped row order
    // fail the comparison too. Premultiplying {200, 100, 50, 25} would store 200 * 25 / 255, about
    // 20, and dividing that by the alpha again gives 204, not 200.
    Frame frame(3, 2);
    frame.setPixel(0, 0, {255, 0, 0, 0});
    frame.setPixel(1, 0, {0, 255, 0, 128});
    frame.setPixel(2, 0, {0, 0, 255, 255});
    frame.setPixel(0, 1, {1, 2, 3, 4});
    frame.setPixel(1, 1, {200, 100, 50, 25});
    frame.setPixel(2, 1, {255, 255, 255, 0});
    return frame;
}

// A file written by the image library itself, in any sample type.
template <typename T>
void writeRaw(const std::string &path, int w, int h, int channels, OIIO::TypeDesc type,
              const std::vector<T> &data)
{
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test
    // still goes on to read the file.
    auto out = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(out) << OIIO::geterror();
    OIIO::ImageSpec layout(w, h, channels, type);
    // Declares the samples as straight alpha. Without it the library's PNG writer takes the
    // colours as premultiplied and divides them by alpha, so the file would not hold the numbers
    // in data.
    layout.attribute("oiio:UnassociatedAlpha", 1);
    ASSERT_TRUE(out->open(path, layout)) << out->geterror();
    // The same type describes the file and the buffer, so no conversion happens here. T must be
    // the C++ type that matches it, and data must hold w * h * channels values, which nothing
    // checks.
    ASSERT_TRUE(out->write_image(type, data.data())) << out->geterror();
    ASSERT_TRUE(out->close());
}

} // namespace

TEST(ImageFiles, LosslessFormatsRoundTripExactly)
{
    TempDir dir;
    // sgi: a writer without an I/O proxy, encoded through an in-memory file
    for (const char *ext : {"png", "tif", "tga", "exr", "sgi"}) {
        SCOPED_TRACE(ext);
        std::string path = (dir / (std::string("f.") + ext)).string();
        standin::writeImage(path, asymmetric());
        EXPECT_EQ(standin::readImageSize(path).width, 3);
        EXPECT_EQ(standin::readImage(path), asymmetric());
    }
    // The expected names are in alphabetical order, not in the order the loop wrote them.
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"f.exr", "f.png", "f.sgi", "f.tga", "f.tif"}))
        << "no temporary file left";
}

TEST(ImageFiles, JpegKeepsTheColourAndReadsBackOpaque)
{
    TempDir dir;
    Frame grey(8, 8);
    // The low alpha is deliberate: colour multiplied by it would come back near 128 * 7 / 255,
    // about 4, far outside the tolerance of 2 that lossy coding needs.
    grey.fill({128, 128, 128, 7});
    std::string path = (dir / "f.jpg").string();
    standin::writeImage(path, grey);
    Frame back = standin::readImage(path);
    ASSERT_EQ(back.width(), 8);
    Rgba p = back.pixel(3, 5);
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.b, 128, 2);
    EXPECT_EQ(p.a, 255) << "JPEG has no alpha; an image without one is opaque";
}

TEST(ImageFiles, FloatSamplesAreClampedScaledAndRounded)
{
    TempDir dir;
    const float nan = std::nanf("");
    // one channel per pixel value to check, as R; G, B, A fixed
    const float values[] = {-0.5f, 0.0f, 0.5f, 1.0f, 2.0f, nan, 0.2f, 1.0f / 255.0f * 3.4f};
    // Scaling is by 255 with rounding to nearest: 0.5 gives 127.5 and so 128, 0.2 gives 51, and
    // the last value gives 3.4 and so 3. Values below 0 or above 1 stop at 0 and 255, and NaN
    // becomes 0.
    const uint8_t expected[] = {0, 0, 128, 255, 255, 0, 51, 3};
    const int n = static_cast<int>(std::size(values));
    std::vector<float> data;
    for (float v : values)
        data.insert(data.end(), {v, 0.25f, 1.0f, 0.75f});
    std::string path = (dir / "f.exr").string();
    writeRaw(path, n, 1, 4, OIIO::TypeDesc::FLOAT, data);
    Frame frame = standin::readImage(path);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("value " + std::to_string(values[i]));
        // The fixed channels round as well: 0.25 gives 63.75 and so 64, 0.75 gives 191.25 and so
        // 191. A red of 0.5 must stay 128 beside that alpha; dividing by alpha would make it 170.
        EXPECT_EQ(frame.pixel(i, 0), (Rgba{expected[i], 64, 255, 191}));
    }
}

TEST(ImageFiles, ChannelLayouts)
{
    TempDir dir;
    // One grey sample fills R, G and B, and a layout without alpha reads as 255. Each row's data
    // needs 2 * channels bytes for its two pixels.
    struct Row {
        const char *name;
        int channels;
        std::vector<uint8_t> data; // two pixels
        Rgba first, second;
    } rows[] = {
        {"grey", 1, {10, 250}, {10, 10, 10, 255}, {250, 250, 250, 255}},
        {"grey and alpha", 2, {10, 0, 250, 99}, {10, 10, 10, 0}, {250, 250, 250, 99}},
        {"rgb", 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255}, {4, 5, 6, 255}},
        {"rgba", 4, {1, 2, 3, 0, 5, 6, 7, 8}, {1, 2, 3, 0}, {5, 6, 7, 8}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = (dir / (std::string(row.name) + ".png")).string();
        writeRaw(path, 2, 1, row.channels, OIIO::TypeDesc::UINT8, row.data);
        Frame frame = standin::readImage(path);
        EXPECT_EQ(frame.pixel(0, 0), row.first);
        EXPECT_EQ(frame.pixel(1, 0), row.second);
    }
}

TEST(ImageFiles, SixteenBitSamplesAreConvertedToEight)
{
    TempDir dir;
    std::string path = (dir / "f.png").string();
    // A 16-bit sample is 257 times its 8-bit equal: 65535 / 257 is 255, 32896 / 257 is 128 and 257
    // / 257 is 1.
    writeRaw(path, 1, 1, 4, OIIO::TypeDesc::UINT16, std::vector<uint16_t>{65535, 0, 32896, 257});
    EXPECT_EQ(standin::readImage(path).pixel(0, 0), (Rgba{255, 0, 128, 1}));
}

TEST(ImageFiles, UnreadableFilesAreNamed)
{
    TempDir dir;
    dir.write("junk.png", "not an image at all");
    struct Row {
        std::string path, start;
    } rows[] = {
        {(dir / "none.png").string(), "cannot read image " + (dir / "none.png").string() +
                                          ": no such file"},
        {(dir / "junk.png").string(), "cannot read image " + (dir / "junk.png").string() + ": "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        try {
            standin::readImage(row.path);
            ADD_FAILURE() << "no error";
        } catch (const standin::HostError &e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; the junk row leaves the reason after the colon open.
            EXPECT_EQ(std::string(e.what()).rfind(row.start, 0), 0u) << e.what();
        }
    }
    EXPECT_FALSE(standin::canWriteImage("a.xyz"));
    EXPECT_TRUE(standin::canWriteImage("a.tiff"));
}

TEST(ImageFiles, SequenceSourceRefusesAFrameOfAnotherSize)
{
    TempDir dir;
    // Both frames have six pixels, so comparing pixel counts alone would not tell 3x2 from 2x3.
    standin::writeImage((dir / "f_0001.png").string(), Frame(3, 2));
    standin::writeImage((dir / "f_0002.png").string(), Frame(2, 3));
    standin::ImageFrameSource source(standin::FramePattern((dir / "f_%04d.png").string()), {3, 2});
    EXPECT_EQ(source.read(1), Frame(3, 2));
    try {
        source.read(2);
        FAIL() << "no error";
    } catch (const standin::HostError &e) {
        EXPECT_EQ(std::string(e.what()), "image " + (dir / "f_0002.png").string() +
                                             " is 2x3, not 3x2 like the first frame");
    }
}
