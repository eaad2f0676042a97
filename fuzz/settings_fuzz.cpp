// A settings block from the input through the loaded module: load, save,
// load into a second instance, save again — the two saved blocks must be
// equal; then process frames whose sizes the input's tail gives, each of
// which must write every pixel exactly once, in order, with no call the
// host had to refuse.
//
// Input: up to 4096 bytes of block; each further 4 bytes are one frame,
// width and height as 16-bit little-endian sides (0 reads as 1).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "persist/settings_record.h"
#include "standin/core/standin.h"

namespace {

// Big enough for 1 x 65535 and 65535 x 1; larger areas shrink to it.
constexpr int64_t maxPixels = 1 << 17;
constexpr std::size_t maxFrames = 4;

struct Size {
    int32_t width, height;
};

std::vector<Size> frameSizes(std::string_view tail)
{
    std::vector<Size> sizes;
    for (std::size_t at = 0; at + 4 <= tail.size() && sizes.size() < maxFrames; at += 4) {
        auto side = [&](std::size_t i) {
            int32_t v = static_cast<uint8_t>(tail[i]) | static_cast<uint8_t>(tail[i + 1]) << 8;
            return std::max(v, 1);
        };
        Size s{side(at), side(at + 2)};
        if (int64_t{s.width} * s.height > maxPixels)
            s.height = static_cast<int32_t>(std::max<int64_t>(1, maxPixels / s.width));
        sizes.push_back(s);
    }
    if (sizes.empty())
        sizes = {{1, 1}, {64, 48}};
    return sizes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view input = fuzz::text(data, size);
    std::string_view block = input.substr(0, std::min<std::size_t>(size, HUD_RECORD_BYTES));

    standin::Host &host = fuzz::loadedModule();
    standin::FilterInstance first(host);
    fuzz::require(first.load(block) == 0, "load refused a block");
    const std::string saved = first.save();
    fuzz::require(saved.size() == HUD_RECORD_BYTES, "save wrote no whole block");
    standin::FilterInstance second(host);
    fuzz::require(second.load(saved) == 0, "load refused a saved block");
    fuzz::require(second.save() == saved, "a saved block did not read back to itself");

    // The input's first bytes tint the frame, so blends start from
    // something other than black.
    const standin::Rgba under{static_cast<uint8_t>(size ? data[0] : 0),
                              static_cast<uint8_t>(size > 1 ? data[1] : 0),
                              static_cast<uint8_t>(size > 2 ? data[2] : 0), 255};
    int32_t number = 0;
    for (Size s : frameSizes(input.substr(block.size()))) {
        standin::Frame frame(s.width, s.height);
        frame.fill(under);
        standin::ProcessReport report = second.process(frame, number, number / 30.0);
        ++number;
        const int64_t pixels = int64_t{s.width} * s.height;
        fuzz::require(report.setRgbCalls == pixels && report.setAlphaCalls == pixels,
                      "a pixel was not written exactly once");
        fuzz::require(report.writesInOrder, "the writes left their order");
        fuzz::require(report.badCalls == 0, "the host refused a frame call");
        fuzz::require(report.errors.empty(), "processing reported an error");
    }
    return 0;
}
