// Frame-numbered file names: "out/f_%04d.png", "f_%d.exr", "f_####.tif".
//
// The first "%d" or "%0Nd" (printf's zero padding, the sign counting in the
// width), or else the first run of N '#' (the same as "%0Nd"), is replaced
// by the frame number; "%%" is a literal '%'. A name with neither is one
// file for every frame.
#ifndef STANDIN_FILES_FRAME_PATTERN_H
#define STANDIN_FILES_FRAME_PATTERN_H

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

class FramePattern {
public:
    explicit FramePattern(std::string text);

    const std::string &text() const { return text_; }
    bool isSequence() const { return width_ >= 0; }
    std::string name(int32_t frame) const;
    // Whether the number is in the last part of the name (not in a folder's),
    // so that one listing of the folder finds every frame.
    bool numberInFileName() const;
    // The frame a file name (the last part alone) stands for, if it is one
    // of the pattern's: the exact name name() gives for that frame.
    std::optional<int32_t> frameOfFileName(const std::string &fileName) const;

private:
    std::string text_;
    std::string before_, after_; // around the number, "%%" already undone
    int width_ = -1;             // -1: no number in the name
};

} // namespace standin

#endif
