// Inputs that would cost unbounded memory or time, or never end: each ends
// at once in one clear message. `timeout` bounds every run, so that a hang
// fails the test instead of stalling it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_support.h"
#include "standin/core/memory_budget.h"
#include "standin/images/image_frames.h"

namespace {

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. The low bit leaves the
// register first, so the polynomial is written in its reflected form.
uint32_t crc32(const std::string &bytes)
{
    // The register starts as all ones and is inverted at the end, as PNG asks; an empty string
    // therefore gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    // Bytes are read as unsigned char because a signed 0x89 would widen to 0xFFFFFF89 and disturb
    // the upper 24 bits.
    for (unsigned char c : bytes) {
        crc ^= c;
        // The subtraction makes a mask: all ones when the outgoing bit is 1, so that the
        // polynomial is mixed in, and 0 when it is 0, which leaves a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, most significant first, the order PNG uses for its numbers: 65535 becomes 00 00 FF
// FF.
std::string bigEndian(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The length counts the data alone, while the CRC covers type and data. An IEND chunk with no data
// is thus 12 bytes long and states a length of 0.
std::string chunk(const std::string &type, const std::string &data)
{
    const std::string body = type + data;
    return bigEndian(static_cast<uint32_t>(data.size())) + body + bigEndian(crc32(body));
}

// A PNG whose header claims the size, with a few bytes of pixel data.
std::string pngHeaderOnly(uint32_t width, uint32_t height)
{
    const std::string layout = bigEndian(width) + bigEndian(height) +
                               std::string{8, 6, 0, 0, 0}; // 8-bit RGBA
    // The byte counts are spelled out because the pixel data holds zero bytes: built from the bare
    // literal, that string would stop at the first of them.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", layout) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

// One hud command and how it must fail. Rows that leave out memoryNeeded get 0 and run on any
// machine. err must not be empty, since the test looks at its last character.
struct Row {
    const char *what;
    std::vector<std::string> args;
    int status;
    std::string err;          // the whole message, or its start when it ends in a blank
    uint64_t memoryNeeded = 0; // the row needs a machine with less free than this
};

TEST(ResourceBounds, EachEndsInAClearMessage)
{
    // The memory figures are products in 64 bits, because 65535 * 65535 already passes a 32-bit
    // int. With the factor 12 it is 51538034700 bytes, 47.998 GiB, which the message rounds to 48
    // GiB.
    const Row rows[] = {
        {"a design that is a FIFO", {"render", "--design", "fifo", "--out", "a.png"}, 1,
         "cannot read design fifo: it is a FIFO"},
        {"a design that is /dev/zero", {"render", "--design", "/dev/zero", "--out", "a.png"}, 1,
         "cannot read design /dev/zero: it is a character device"},
        {"hud show of a FIFO", {"show", "fifo"}, 1, "cannot read design fifo: it is a FIFO"},
        {"hud set of /dev/zero", {"set", "/dev/zero", "baseSize=2"}, 1,
         "cannot read design /dev/zero: it is a character device"},
        {"a scene that is a FIFO", {"render", "--scene", "fifo", "--save-scene", "s.json"}, 1,
         "cannot read scene file fifo: it is a FIFO"},
        {"a scene that is /dev/zero", {"render", "--scene", "/dev/zero", "--out", "a.png"}, 1,
         "cannot read scene file /dev/zero: it is a character device"},
        {"a scene naming a FIFO design", {"render", "--scene", "fifo-design.json", "--out", "a.png"},
         1, "fifo-design.json:1: filter 1: cannot read design fifo: it is a FIFO"},
        {"a scene naming /dev/zero", {"render", "--scene", "zero-design.json", "--out", "a.png"}, 1,
         "zero-design.json:1: filter 1: cannot read design /dev/zero: it is a character device"},
        {"an input that is a FIFO", {"render", "--in", "fifo", "--out", "a.png"}, 1,
         "cannot read image fifo: it is a FIFO"},
        {"a video input that is a FIFO", {"render", "--in", "fifo.mp4", "--out", "a.mp4"}, 1,
         "cannot read image fifo.mp4: it is a FIFO"},
        {"an input that is /dev/zero", {"render", "--in", "/dev/zero", "--out", "a.png"}, 1,
         "cannot read image /dev/zero: it is a character device"},
        {"a huge design", {"render", "--design", "huge.hud", "--out", "a.png"}, 1,
         "cannot read design huge.hud: it is more than 1048576 bytes, the most a design can be"},
        {"a huge scene", {"render", "--scene", "huge.json", "--out", "a.png"}, 1,
         "cannot read scene file huge.json: it is more than 16777216 bytes, the most a scene "
         "file can be"},
        {"a deeply nested scene", {"render", "--scene", "deep.json", "--out", "a.png"}, 1,
         "deep.json:2: lists and objects nested more than 64 deep"},
        {"a zero byte in a scene", {"render", "--scene", "zero.json", "--out", "a.png"}, 1,
         "zero.json:3: a zero byte (a scene file is text)"},
        {"2^31 frames of an image sequence",
         {"render", "--in", "f_%d.png", "--frames", "0-2147483647", "--out", "o_%d.png"}, 1,
         "--in f_%d.png: f_2.png does not exist (2147483646 of the 2147483648 frames are "
         "missing)"},
        {"2^31 frames numbered in a folder's name",
         {"render", "--in", "d%d/f.png", "--frames", "0-2147483647", "--out", "o_%d.png"}, 1,
         "--in d%d/f.png: d1/f.png does not exist"},
        {"2^32 frames, none there",
         {"render", "--in", "g_%d.png", "--frames", "-2147483648-2147483647", "--out", "o_%d.png"},
         1,
         "--in g_%d.png matches no file for frames -2147483648-2147483647 (g_-2147483648.png does "
         "not exist)"},
        {"an image header claiming 65535x65535", {"render", "--in", "claims.png", "--out", "a.png"},
         1, "rendering 65535x65535 frames needs 48 GiB of memory, more than the ",
         uint64_t{65535} * 65535 * 12},
        {"--size at the limit", {"render", "--size", "65535x65535", "--out", "a.png"}, 1,
         "rendering 65535x65535 frames needs 80 GiB of memory, more than the ",
         uint64_t{65535} * 65535 * 20},
        {"lanes that do not fit together",
         {"render", "--size", "30000x30000", "--frames", "0-40", "--jobs", "8", "--out", "f_%d.png"},
         1, "rendering 30000x30000 frames on 16 lanes needs 268 GiB of memory, more than the ",
         uint64_t{30000} * 30000 * 20 * 16},
    };
    const uint64_t available = standin::availableMemory();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // With enough memory the render would really start instead of being refused, so the row is
        // skipped. A reading of 0 skips it too, as it does not show that memory is short.
        if (row.memoryNeeded != 0 && (available == 0 || available >= row.memoryNeeded)) {
            std::printf("[  NOTE    ] %s: this machine has the memory, not tried\n", row.what);
            continue;
        }
        // A new folder for each row, so that nothing one run leaves behind can change the listing
        // or the input of the next.
        TempDir dir;
        // Nobody writes to the FIFO, so a plain open for reading would block for good; hud has to
        // look at the file type first.
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0) << std::strerror(errno);
        ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0644), 0) << std::strerror(errno);
        dir.write("fifo-design.json", "{\"filters\": [{\"design\": \"fifo\"}]}");
        dir.write("zero-design.json", "{\"filters\": [{\"design\": \"/dev/zero\"}]}");
        dir.write("deep.json", "{\"items\":\n" + std::string(100000, '[') +
                                   std::string(100000, ']') + "}");
        // The length of 27 keeps the zero byte, the 26th, and the brace after it; without it the
        // string would end before the zero.
        dir.write("zero.json", std::string("{\"fps\": 30,\n \"items\": []\n\0}", 27));
        dir.write("claims.png", pngHeaderOnly(65535, 65535));
        // sparse: the size is claimed, not written
        dir.write("huge.hud", "");
        // One byte over the cap of 1048576, the smallest size that must be refused.
        std::filesystem::resize_file(dir / "huge.hud", (1 << 20) + 1);
        dir.write("huge.json", "");
        std::filesystem::resize_file(dir / "huge.json", (16 << 20) + 1);
        // Frames 0 and 1 exist, so the first gap is f_2.png and 2147483648 - 2 = 2147483646 frames
        // are missing.
        standin::writeImage((dir / "f_0.png").string(), standin::Frame(2, 2));
        standin::writeImage((dir / "f_1.png").string(), standin::Frame(2, 2));
        // The folder for frame 0 alone, which makes d1/f.png the first file not found.
        standin::writeImage((dir / "d0/f.png").string(), standin::Frame(2, 2));
        // Listed after the setup and before the run, so that any difference later comes from hud.
        const std::vector<std::string> before = dir.list();

        // A run that hangs is ended after 60 seconds with status 124, which differs from the 1 the
        // rows expect.
        HudRun run = runHud(dir, row.args, "", {"timeout", "60"});
        EXPECT_EQ(run.status, row.status);
        // A trailing blank marks a message that goes on with this machine's own free memory, which
        // no row can know beforehand.
        if (row.err.back() == ' ') {
            // rfind from position 0 can match only at the very start, so this is a test for the
            // prefix.
            EXPECT_EQ(run.err.rfind("hud: error: " + row.err, 0), 0u) << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        } else {
            EXPECT_EQ(run.err, "hud: error: " + row.err + "\n");
        }
        EXPECT_EQ(dir.list(), before) << "nothing written";
    }
}

// The rows pin the rounding as well as the unit: one decimal below 10 (1536 / 1024 is 1.5 KiB),
// none from 10 up (10 MiB), and 1023 still counted in bytes.
TEST(ResourceBounds, MemoryIsTextInTheLargestFittingUnit)
{
    const struct {
        uint64_t bytes;
        const char *text;
    } rows[] = {
        {0, "0 bytes"},           {1023, "1023 bytes"},           {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},        {10 << 20, "10 MiB"},           {uint64_t{3} << 30, "3.0 GiB"},
        {uint64_t{65535} * 65535 * 12, "48 GiB"}, {uint64_t{5} << 40, "5.0 TiB"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(standin::memoryText(row.bytes), row.text);
    }
}

} // namespace
