// 8-bit Y'CbCr pictures to and from the host's planar RGB by the matrix
// arithmetic itself, for the formats footage mostly comes in (4:2:0, 4:2:2
// and 4:4:4 planar, limited or full range). swscale's accurate path takes
// some 4.5 ms a 1080p frame each way, most of a render lane's time; this
// takes a fraction of it, and converts back only the blocks asked for.
// Every other format, and any scaling, stays with swscale.
//
// Chroma is interpolated linearly on the way in, from where the picture
// says its samples sit (co-sited left unless it says centred), and is the
// mean of each block's pixels on the way out; the matrix is the one
// swscale gives for the colour space.
#ifndef STANDIN_VIDEO_YUV_ARITHMETIC_H
#define STANDIN_VIDEO_YUV_ARITHMETIC_H

#include <cstdint>
#include <optional>

#include "standin/core/frame.h"
#include "standin/video/libav.h"

namespace standin {

// The fixed-point coefficients of one format, matrix and range.
struct YuvArithmetic {
    int shiftX = 0, shiftY = 0; // the chroma block is 1 << shift pixels
    bool centred = false;       // chroma sited between two columns
    // In: Q16 luma gain and offset, Q12 chroma terms of 16 x the chroma.
    int32_t lumaGain = 0;
    int32_t crToR = 0, cbToG = 0, crToG = 0, cbToB = 0;
    // Out: Q16 weights of red, green and blue in luma, Cb and Cr.
    int32_t toY[3] = {}, toCb[3] = {}, toCr[3] = {};
    int32_t lumaFloor = 0; // both ways: 16 for limited range, 0 for full
};

// Nothing when the format, colour space or range is not one this takes.
std::optional<YuvArithmetic> yuvArithmetic(AVPixelFormat format, AVColorSpace space,
                                           AVColorRange range,
                                           AVChromaLocation location = AVCHROMA_LOC_UNSPECIFIED);

// The picture (of the frame's size) into the frame's red, green and blue;
// alpha is left as it is.
void yuvToFrame(const AVFrame &picture, const YuvArithmetic &a, Frame &frame);

// Blocks first to end - 1 of block row row, of the frame into the picture
// (of the frame's size): each block's luma per pixel, its chroma from the
// mean of its pixels.
void frameBlocksToYuv(const Frame &frame, const YuvArithmetic &a, AVFrame &picture,
                      int32_t row, int32_t first, int32_t end);

// Every block of the frame into the picture.
void frameToYuv(const Frame &frame, const YuvArithmetic &a, AVFrame &picture);

} // namespace standin

#endif
