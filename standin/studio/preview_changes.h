// The preview as it travels: a base frame (the footage under the slider, or
// nothing for the overlay) goes once, then each picture only as the pixels
// it changes on that base. The HUD touches a small part of a frame, so an
// edit sends kilobytes where the whole 1920 x 1080 frame is 8 MB.
//
// Changes are runs of pixels in row-major order, each as its first pixel's
// index and its pixel count (32-bit little-endian numbers), followed by its
// pixels' RGBA bytes. Short gaps between changed pixels are sent inside a
// run, with their own values, so the picture is exact either way.
#ifndef STANDIN_STUDIO_PREVIEW_CHANGES_H
#define STANDIN_STUDIO_PREVIEW_CHANGES_H

#include <cstdint>
#include <span>
#include <vector>

#include "standin/core/frame.h"

namespace standin {

// What turns base into picture; both have the same size.
std::vector<uint8_t> changesFrom(const Frame &base, const Frame &picture);

// rgba (interleaved RGBA8, the base) made into the picture. False, with
// rgba as far as it got, when the changes do not fit it.
bool applyChanges(std::span<uint8_t> rgba, std::span<const uint8_t> changes);

} // namespace standin

#endif
