// Our own PNG writer and reader: exact round trips, the same pixels as the
// image library reads from the same files, the kinds it leaves to the image
// library, and damaged files refused with a reason.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/images/image_frames.h"
#include "standin/images/png_file.h"
#include "temp_dir.h"

using standin::Frame;
using Bytes = std::vector<unsigned char>;

namespace {

// The same seed gives the same frame on each platform, because the standard fixes the sequence of
// minstd_rand. Its values stay below 2^31, so alpha in the noisy rows is at most 127; in the
// smooth rows it takes the low byte and covers the full range.
Frame noise(int32_t w, int32_t h, uint32_t seed)
{
    std::minstd_rand random(seed);
    Frame frame(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Drawn for every pixel, also in the smooth rows, which use only its low byte for
            // alpha.
            const auto v = static_cast<uint32_t>(random());
            // Half the rows smooth, so that the deflate finds matches too.
            if (y % 2)
                frame.setPixel(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7,
                                      static_cast<uint8_t>(v)});
            else
                frame.setPixel(x, y, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                      static_cast<uint8_t>(v >> 16),
                                      static_cast<uint8_t>(v >> 24)});
        }
    return frame;
}

// Reads the four bytes from `at`, highest first, as PNG stores its numbers. There is no bounds
// check, so the caller must know that at + 3 is inside the file.
uint32_t be32(const Bytes &b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

// Overwrites four bytes in place, highest first, and doesn't grow the vector: 31 is stored as 0,
// 0, 0, 31.
void putBe32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Where each chunk of the file starts.
std::vector<size_t> chunkStarts(const Bytes &b)
{
    std::vector<size_t> starts;
    // The signature takes 8 bytes. A chunk is its length (4), type (4), data and checksum (4), so
    // the next one starts 12 plus the data length further on: IHDR at 8 with 13 bytes of data puts
    // the second chunk at 33. The walk ends when fewer than 12 bytes are left.
    for (size_t at = 8; at + 12 <= b.size(); at += 12 + be32(b, at))
        starts.push_back(at);
    return starts;
}

// Gives the offset of the first such chunk's length field, not of its data, which starts 8 bytes
// later. If there is none the test is marked as failed but goes on with 0.
size_t findChunk(const Bytes &b, const char *type)
{
    for (size_t at : chunkStarts(b))
        if (std::memcmp(&b[at + 4], type, 4) == 0)
            return at;
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// The checksum covers the type and the data but not the length, hence 4 + length bytes from chunk
// + 4. The length field is read from the file, so it must be right before this is called.
void fixCrc(Bytes &b, size_t chunk)
{
    const uint32_t length = be32(b, chunk);
    putBe32(b, chunk + 8 + length, crc32_gzip_refl(0, &b[chunk + 4], 4 + length));
}

// Builds a whole chunk with a right checksum. The type must have four characters; with empty data
// the result is 12 bytes and the checksum covers the type alone.
Bytes chunk(const char *type, const std::string &data)
{
    Bytes c(12 + data.size());
    putBe32(c, 0, static_cast<uint32_t>(data.size()));
    std::memcpy(&c[4], type, 4);
    std::memcpy(&c[8], data.data(), data.size());
    fixCrc(c, 0);
    return c;
}

// The file with a chunk put in before the one at `before`.
Bytes insertChunk(Bytes b, size_t before, const Bytes &c)
{
    // The file comes in by value, so the caller's bytes stay as they were and one original can
    // serve many rows. Offsets at or after `before` taken from the original don't fit the result.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(before), c.begin(), c.end());
    return b;
}

Bytes fileBytes(const std::string &path)
{
    const std::string s = TempDir::read(path);
    return Bytes(s.begin(), s.end());
}

// What the image library reads, as the host's planes: the reference.
Frame libraryRead(const std::string &path)
{
    OIIO::ImageSpec config;
    // Without this the library multiplies the colours by alpha on reading, and they would no
    // longer match the stored samples.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    EXPECT_TRUE(in) << OIIO::geterror();
    const OIIO::ImageSpec header = in->spec_dimensions(0);
    const int n = header.nchannels;
    // Room for one byte per sample even when the file holds 16 bits, since read_image below is
    // asked to convert to UINT8.
    std::vector<uint8_t> v(static_cast<size_t>(header.width * header.height * n));
    EXPECT_TRUE(in->read_image(0, 0, 0, n, OIIO::TypeDesc::UINT8, v.data()));
    Frame frame(header.width, header.height);
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x) {
            const uint8_t *p = &v[static_cast<size_t>((y * header.width + x) * n)];
            // Fewer than three channels means grey, repeated into all three colours. Alpha is the
            // last channel when there are 2 or 4 and 255 otherwise: grey 90 with alpha 12 becomes
            // 90, 90, 90, 12.
            const bool grey = n < 3;
            frame.setPixel(x, y, {p[0], grey ? p[0] : p[1], grey ? p[0] : p[2],
                                  n == 2 || n == 4 ? p[n - 1] : uint8_t{255}});
        }
    return frame;
}

// A file the image library writes: any channel count and sample type, the
// row filters it is told.
void libraryWrite(const std::string &path, int w, int h, int channels, OIIO::TypeDesc type,
                  int filters, uint32_t seed)
{
    std::minstd_rand random(seed);
    const size_t bytes = static_cast<size_t>(w * h * channels) * type.size();
    std::vector<unsigned char> data(bytes);
    // Every third byte climbs slowly and the others are random, so byte 21 is 21 / 7 = 3. The
    // bytes are used as samples of whatever type was asked for.
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<unsigned char>(i % 3 ? random() : i / 7);
    auto out = OIIO::ImageOutput::create(path);
    // A failed ASSERT leaves only this function; the calling test is marked as failed but carries
    // on.
    ASSERT_TRUE(out);
    OIIO::ImageSpec layout(w, h, channels, type);
    layout.attribute("oiio:UnassociatedAlpha", 1);
    layout.attribute("png:filter", filters);
    ASSERT_TRUE(out->open(path, layout)) << out->geterror();
    ASSERT_TRUE(out->write_image(type, data.data())) << out->geterror();
    ASSERT_TRUE(out->close());
}

} // namespace

TEST(PngFile, OwnFilesRoundTripExactlyAtEveryLevelAndSize)
{
    // Single pixels, rows and columns have no neighbour above or to the left in places where row
    // filters look for one; the others are odd or larger shapes.
    struct Size {
        int32_t w, h;
    } sizes[] = {{1, 1}, {1, 37}, {37, 1}, {3, 2}, {33, 17}, {257, 40}, {640, 33}};
    for (const Size s : sizes)
        for (int level = 0; level < standin::kIgzipLevels; ++level) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " level " +
                         std::to_string(level));
            // The seed depends on the size alone, so every level encodes the same picture: 3x2 has
            // seed 3 * 31 + 2 = 95.
            const Frame frame = noise(s.w, s.h, static_cast<uint32_t>(s.w * 31 + s.h));
            const Bytes png = standin::encodePng(frame, level);
            const std::optional<Frame> back = standin::decodePng(png.data(), png.size());
            // An empty result means the file was left to the image library. For our own files that
            // is a failure, and it has to stop here because the next line reads the frame.
            ASSERT_TRUE(back);
            EXPECT_TRUE(*back == frame);
        }
}

TEST(PngFile, TheSameFrameIsTheSameBytesEveryTime)
{
    // Other allocations between the calls move the encoder's state about in
    // memory, which must not change a byte.
    const std::pair<int32_t, int32_t> sizes[] = {{3, 2}, {5, 5}, {16, 16}, {64, 64}, {300, 200}};
    for (auto [w, h] : sizes)
        for (const bool black : {true, false}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) +
                         (black ? " black" : " noise"));
            const Frame frame = black ? Frame(w, h) : noise(w, h, 8);
            const Bytes first = standin::encodePng(frame, 1);
            for (int i = 0; i < 200; ++i) {
                // From 0 to 6 blocks of 1000 to 2665 bytes, held during the call and freed after
                // it, so the heap looks different from one call to the next.
                std::vector<std::vector<char>> other;
                for (int k = 0; k < i % 7; ++k)
                    other.emplace_back(static_cast<size_t>(1000 + 333 * k));
                ASSERT_EQ(standin::encodePng(frame, 1), first) << "call " << i;
            }
        }
}

TEST(PngFile, OwnFilesReadTheSameThroughTheImageLibrary)
{
    // 700 * 500 * 4 is 1,400,000 bytes of pixels, and half the rows are noise that hardly
    // compresses.
    TempDir dir;
    // Over 1 MiB of image data: more than one IDAT chunk.
    const Frame frame = noise(700, 500, 5);
    const std::string path = (dir / "own.png").string();
    standin::writeImage(path, frame);
    // IHDR and IEND are two of the chunks, so more than three starts leave at least two between
    // them.
    EXPECT_GT(chunkStarts(fileBytes(path)).size(), 3u);
    EXPECT_TRUE(libraryRead(path) == frame);
}

// Each of the 8 kinds is written with 6 filter settings in 3 sizes, 144 files in all. The library
// both writes the file and gives the expected pixels, so our writer takes no part in this test.
TEST(PngFile, ReadsWhatTheImageLibraryReadsFromTheSameFile)
{
    TempDir dir;
    struct Kind {
        const char *name;
        int channels;
        OIIO::TypeDesc type;
    } kinds[] = {
        {"grey 8", 1, OIIO::TypeDesc::UINT8},   {"grey+alpha 8", 2, OIIO::TypeDesc::UINT8},
        {"RGB 8", 3, OIIO::TypeDesc::UINT8},    {"RGBA 8", 4, OIIO::TypeDesc::UINT8},
        {"grey 16", 1, OIIO::TypeDesc::UINT16}, {"grey+alpha 16", 2, OIIO::TypeDesc::UINT16},
        {"RGB 16", 3, OIIO::TypeDesc::UINT16},  {"RGBA 16", 4, OIIO::TypeDesc::UINT16},
    };
    // libpng's filter choices: none, sub, up, average, Paeth, and all.
    const int filters[] = {0x08, 0x10, 0x20, 0x40, 0x80, 0xf8};
    const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {61, 7}};
    for (const Kind &kind : kinds)
        for (int filter : filters)
            for (auto [w, h] : sizes) {
                SCOPED_TRACE(std::string(kind.name) + " filter " + std::to_string(filter) +
                             " " + std::to_string(w) + "x" + std::to_string(h));
                // The same name every time: each file is read by both readers before the next one
                // replaces it.
                const std::string path = (dir / "in.png").string();
                libraryWrite(path, w, h, kind.channels, kind.type, filter,
                             static_cast<uint32_t>(w + filter));
                const Bytes bytes = fileBytes(path);
                const std::optional<Frame> ours = standin::decodePng(bytes.data(), bytes.size());
                ASSERT_TRUE(ours) << "left to the image library";
                EXPECT_TRUE(*ours == libraryRead(path));
            }
}

TEST(PngFile, LeavesOtherKindsToTheImageLibrary)
{
    TempDir dir;
    const Bytes own = standin::encodePng(noise(6, 4, 9), 1);
    const size_t idat = findChunk(own, "IDAT");
    // Changes one byte of the IHDR data, which starts after the signature (8) and the chunk's
    // length and type (8). Offset 8 there is the bit depth, 9 the colour type and 12 the interlace
    // method. The checksum is made right again, so that the changed value decides and not a
    // damaged header.
    const auto withHeaderByte = [&](size_t offset, unsigned char value) {
        Bytes b = own;
        b[8 + 8 + offset] = value;
        fixCrc(b, 8);
        return b;
    };
    // `ours` tells whether decodePng must give a frame. Data with a zero byte inside is built with
    // an explicit length, as the string would otherwise end there: the text chunk has 5 + 1 + 1 =
    // 7 bytes.
    struct Row {
        const char *what;
        Bytes bytes;
        bool ours;
    } rows[] = {
        {"our own", own, true},
        {"a text chunk", insertChunk(own, idat, chunk("tEXt", std::string("Title\0x", 7))),
         true},
        {"a private chunk", insertChunk(own, idat, chunk("prVt", "abc")), true},
        {"a transparent colour", insertChunk(own, idat, chunk("tRNS", std::string(6, '\0'))),
         false},
        {"a gamma", insertChunk(own, idat, chunk("gAMA", std::string("\0\0\xb1\x8f", 4))),
         false},
        {"significant bits", insertChunk(own, idat, chunk("sBIT", "\5\5\5\5")), false},
        {"an unknown critical chunk", insertChunk(own, idat, chunk("CRIT", "")), false},
        {"interlaced", withHeaderByte(12, 1), false},
        {"a palette", withHeaderByte(9, 3), false},
        {"4 bits", withHeaderByte(8, 4), false},
        {"a header with a wrong checksum", [&] { Bytes b = own; b[20] ^= 1; return b; }(),
         false},
        {"cut inside its header", Bytes(own.begin(), own.begin() + 30), false},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a'}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // For the kinds left to the image library the result is empty, without an exception. That
        // includes a header that is cut or fails its checksum: 30 bytes end before the header
        // does, at 33.
        const auto frame = standin::decodePng(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(frame.has_value(), row.ours);
    }
}

TEST(PngFile, DamagedFilesAreRefusedWithAReason)
{
    const Bytes own = standin::encodePng(noise(40, 30, 3), 1);
    const size_t idat = findChunk(own, "IDAT");
    const uint32_t idatLength = be32(own, idat);
    // Applies the edit to a copy, so every row starts from the same undamaged file.
    const auto edited = [&](auto edit) {
        Bytes b = own;
        edit(b);
        return b;
    };
    // Image data of our choosing, its checksum right.
    const auto withData = [&](const Bytes &zlib) {
        // Keeps what comes before the first IDAT and puts a single new IDAT and an IEND after it,
        // so only the compressed data can be at fault.
        Bytes b(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(idat));
        const Bytes c = chunk("IDAT", std::string(zlib.begin(), zlib.end()));
        b.insert(b.end(), c.begin(), c.end());
        const Bytes end = chunk("IEND", "");
        b.insert(b.end(), end.begin(), end.end());
        return b;
    };
    // The header's height changed, its checksum right.
    const auto withHeight = [&](uint32_t h) {
        return edited([&](Bytes &b) {
            // The height is the second number of the IHDR data, at 8 + 8 + 4 = 20. The image data
            // still holds 30 rows, so 31 asks for one too many and 29 leaves one over.
            putBe32(b, 8 + 8 + 4, h);
            fixCrc(b, 8);
        });
    };
    // `reason` is a part of the expected message. Each row must fail for its own reason, so edits
    // meant for a later check make the earlier checksums right again.
    struct Row {
        const char *what;
        Bytes bytes;
        const char *reason;
    } rows[] = {
        {"cut in its image data", Bytes(own.begin(), own.begin() + idat + 40),
         "runs past the end"},
        {"cut in a chunk's length", Bytes(own.begin(), own.begin() + idat + 3),
         "ends inside a chunk"},
        {"a length past the format's limit", edited([&](Bytes &b) { b[idat] = 0x80; }),
         "runs past the end"},
        {"a wrong image data checksum", edited([&](Bytes &b) { b[idat + 8 + idatLength] ^= 1; }),
         "checksum is wrong"},
        {"a wrong Adler-32", edited([&](Bytes &b) {
             // The zlib stream ends with its Adler-32, so this is that sum's last byte. With the
             // chunk's checksum made right, the error can only come up while inflating.
             b[idat + 8 + idatLength - 1] ^= 1;
             fixCrc(b, idat);
         }),
         "does not inflate (wrong checksum)"},
        {"not a zlib stream", withData({0x00, 0x01, 0x02, 0x03}), "does not inflate"},
        {"a preset dictionary", withData({0x78, 0xbb, 0, 0, 0, 1, 0x03, 0x00}),
         "does not inflate"},
        {"no image data", withData({}), "too short for its size"},
        {"more rows than its data", withHeight(31), "ends before its last row"},
        {"more data than its rows", withHeight(29), "more image data than its size holds"},
        {"a height its data cannot hold", withHeight(65535), "too short for its size"},
        {"image data split by another chunk", [&] {
             // The image data is cut after 10 bytes into two valid IDAT chunks with a text chunk
             // between them. Put together they would inflate, so the order of the chunks is the
             // only thing wrong.
             const std::string data(own.begin() + idat + 8, own.begin() + idat + 8 + idatLength);
             Bytes b(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(idat));
             for (const Bytes &c : {chunk("IDAT", data.substr(0, 10)), chunk("tEXt", "a"),
                                    chunk("IDAT", data.substr(10)), chunk("IEND", "")})
                 b.insert(b.end(), c.begin(), c.end());
             return b;
         }(),
         "split by other chunks"},
        {"no image data chunk at all", insertChunk(Bytes(own.begin(), own.begin() + idat),
                                                   idat, chunk("IEND", "")),
         "holds no image data"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        try {
            standin::decodePng(row.bytes.data(), row.bytes.size());
            // Reached when decodePng returns at all: an empty result counts as a failure here too,
            // since a damaged file must not be passed on to the image library.
            ADD_FAILURE() << "read";
        } catch (const standin::HostError &e) {
            EXPECT_EQ(std::string(e.what()).rfind("damaged PNG: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
        }
    }
}

TEST(PngFile, AnUnknownRowFilterIsRefused)
{
    // Stored deflate blocks, so that the filter byte can be set directly.
    TempDir dir;
    const std::string path = (dir / "stored.png").string();
    standin::ImageWriteSettings none;
    // Level 0 stores the rows without compressing them, so their bytes stand in the file as they
    // are.
    none.pngCompression = 0;
    standin::writeImage(path, noise(4, 2, 1), none);
    Bytes b = fileBytes(path);
    const size_t idat = findChunk(b, "IDAT");
    // zlib header (2), stored block header (5), then the first row's filter;
    // the Adler-32 of the 2 rows of 17 bytes made right again.
    const size_t rows = idat + 8 + 7;
    // PNG defines the row filters 0 to 4, so 9 is none of them.
    b[rows] = 9;
    // A row is its filter byte and 4 * 4 bytes of pixels, 17 in all, so the two rows take 34 and
    // the Adler-32 follows them. It has to be written before fixCrc, whose checksum covers it.
    putBe32(b, rows + 34, isal_adler32(1, &b[rows], 34));
    fixCrc(b, idat);
    try {
        standin::decodePng(b.data(), b.size());
        ADD_FAILURE() << "read";
    } catch (const standin::HostError &e) {
        EXPECT_EQ(std::string(e.what()), "damaged PNG: a row has the unknown filter 9");
    }
}

TEST(PngFile, TheHostReadsBothKindsAndNamesADamagedFile)
{
    TempDir dir;
    const Frame frame = noise(9, 5, 2);
    const Bytes own = standin::encodePng(frame, 1);
    const Bytes tRns = insertChunk(own, findChunk(own, "IDAT"), chunk("tRNS", std::string(6, 0)));
    dir.write("own.png", std::string(own.begin(), own.end()));
    dir.write("keyed.png", std::string(tRns.begin(), tRns.end()));
    // The last 30 bytes are the IEND chunk (12), the image data's checksum (4) and 14 bytes of the
    // image data itself, so the cut falls inside the IDAT chunk.
    dir.write("cut.png", std::string(own.begin(), own.end() - 30));
    EXPECT_TRUE(standin::readImage((dir / "own.png").string()) == frame);
    // Left to the image library, whose libpng ignores a transparent colour
    // in an image with alpha.
    EXPECT_TRUE(standin::readImage((dir / "keyed.png").string()) == frame);
    EXPECT_EQ(standin::readImageSize((dir / "own.png").string()).width, 9);
    const std::string cut = (dir / "cut.png").string();
    try {
        standin::readImage(cut);
        ADD_FAILURE() << "read";
    } catch (const standin::HostError &e) {
        // The host puts the path in front of the decoder's message, so that someone reading many
        // frames learns which file is damaged. Only the start is compared; the reasons have their
        // own test above.
        EXPECT_EQ(std::string(e.what()).rfind("cannot read image " + cut + ": damaged PNG: ", 0),
                  0u)
            << e.what();
    }
}
