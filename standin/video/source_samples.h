// The decoder's own samples of a frame, kept beside a copy of the frame
// the module was given, so that where the module changed nothing the video
// written carries those samples bit for bit rather than the same colours
// converted to RGBA and back.
//
// The samples are kept by block of the picture's chroma subsampling (2 x 2
// for 4:2:0, 2 x 1 for 4:2:2, one pixel for 4:4:4 and RGB): a block is
// either the decoder's, whole, or converted back, whole, since its chroma
// samples are shared by all of its pixels.
#ifndef STANDIN_VIDEO_SOURCE_SAMPLES_H
#define STANDIN_VIDEO_SOURCE_SAMPLES_H

#include <cstdint>
#include <functional>
#include <memory>

#include "standin/core/frame.h"
#include "standin/core/render_loop.h"
#include "standin/video/libav.h"

namespace standin {

struct SourceSamples {
    AvFrame picture; // as the decoder gave it
    // The frame as the module is given it: also the module's input, so that
    // no other copy is made.
    Frame given;
    // When the picture has none, the output has none either, and what the
    // module does to alpha changes no sample.
    bool alpha = false;
};

// Whether a picture's samples can be kept block by block: every plane holds
// either full-size components or chroma at the format's subsampling, with
// no palette and no bit-packed rows.
bool keepsByBlock(AVPixelFormat format);

// The picture with a copy of the frame made of it, of the same size.
std::unique_ptr<SourceSamples> keepSamples(AvFrame picture, const Frame &given);

// The picture for the encoder of a rendered frame, in the source picture's
// format: the source picture itself (a new reference to its samples,
// without the decoder's frame properties) when the module changed no
// block, else the source's samples with every changed block converted
// from the frame in the colour space and range given, which is the whole
// frame's conversion (convert()'s) with every unchanged block given the
// source's samples. The frame is the picture's size.
AvFrame mergeWithSource(const Frame &rendered, const SourceSamples &source, AVColorSpace space,
                        AVColorRange range, const std::function<AvFrame()> &convert);

} // namespace standin

#endif
