// Numbers and ranges typed by the user: on either command line (`hud`,
// `hud-console`) and in edit scripts. A text is read whole, with no blanks
// around it; a number is an optional sign and decimal digits ("+-5" and
// " 5" are no numbers), and anything out of range is no number either.
//
// The option readers name the option and the text in their UsageError,
// "--size 0x10: expected WIDTHxHEIGHT, each 1 to 65535", so that every front
// end says the same about the same mistake.
#ifndef STANDIN_CORE_TYPED_TEXT_H
#define STANDIN_CORE_TYPED_TEXT_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "standin/core/frame.h"
#include "standin/core/render_loop.h"

namespace standin {

// The text without the spaces before and after it (tabs are kept: a
// script's blanks are spaces).
std::string_view withoutSpacesAround(std::string_view text);

// A 32-bit integer.
std::optional<int32_t> readInteger(std::string_view text);
// A finite decimal, in the general form ("2", "-0.5", "1.5e3"; no hex,
// no inf or nan).
std::optional<double> readDecimal(std::string_view text);

// "WxH" (or "WXH"), digits only, each side 1 to kMaxFrameSide.
ImageSize readSizeOption(std::string_view text);
// "A-B" or "A", integers (either may be negative: "-3-5" is -3 to 5), A <= B.
FrameSpan readFramesOption(std::string_view text);
// One frame number, for the option named.
int32_t readFrameNumberOption(std::string_view option, std::string_view text);
// Frames per second: a decimal above 0.
double readFpsOption(std::string_view text);

} // namespace standin

#endif
