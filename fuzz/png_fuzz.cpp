// PNG files through our own reader: every input is read, left to the image
// library or refused with a "damaged PNG: " reason, never anything else; a
// frame that reads has the header's size, and written by our writer it
// reads back to the same frame.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "standin/core/host_error.h"
#include "standin/images/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::optional<standin::Frame> frame;
    try {
        frame = standin::decodePng(data, size);
    } catch (const standin::HostError &e) {
        const std::string message = e.what();
        // The machine lacking memory for a frame the header claims is a
        // clean refusal too.
        fuzz::require(message.rfind("damaged PNG: ", 0) == 0 ||
                          message.find(" needs ") != std::string::npos,
                      "a refusal is not the reader's own");
        return 0;
    }
    if (!frame)
        return 0;
    const auto header = standin::pngHeaderSize(data, size);
    fuzz::require(header && header->width == frame->width() && header->height == frame->height(),
                  "the frame is not the header's size");
    const std::vector<unsigned char> again = standin::encodePng(*frame, 1);
    const auto back = standin::decodePng(again.data(), again.size());
    fuzz::require(back && *back == *frame, "our own file does not read back to the same frame");
    return 0;
}
