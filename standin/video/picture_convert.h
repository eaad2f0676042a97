// Pictures between libav's pixel formats and the host's frames, through
// swscale, or for the common 8-bit Y'CbCr formats at their own size the
// arithmetic of yuv_arithmetic.h: on any thread, several at once (each
// thread keeps its own scaler), so that conversion runs on the render
// lanes.
#ifndef STANDIN_VIDEO_PICTURE_CONVERT_H
#define STANDIN_VIDEO_PICTURE_CONVERT_H

#include "standin/core/frame.h"
#include "standin/video/libav.h"

namespace standin {

// The picture as the host's frame, width x height (the picture is scaled
// to it when it has another size), turned clockwise by rotation degrees
// (0, 90, 180 or 270) after that; width x height is the size before the
// turn. Opaque unless the format has alpha.
Frame pictureToFrame(const AVFrame &picture, int32_t width, int32_t height, int rotation);

// The frame in the encoder's format, of the frame's size, in the colour
// matrix and range given (the input's, so that players show it alike).
AvFrame frameToPicture(const Frame &frame, AVPixelFormat format, AVColorSpace space,
                       AVColorRange range);

} // namespace standin

#endif
