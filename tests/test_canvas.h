// A private canvas for drawing-level tests, plus pixel sets to compare.
//
// TestCanvas installs its own zero-filled planes as the module-wide canvas
// of the linked core and puts the previous canvas back when it goes.
#ifndef TESTS_TEST_CANVAS_H
#define TESTS_TEST_CANVAS_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/hud_canvas.h"

using Pixel = std::pair<int32_t, int32_t>; // (x, y)
using PixelSet = std::set<Pixel>;

// Every pixel of the rectangle from (x0, y0) to (x1, y1), both inclusive.
inline PixelSet pixelBlock(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    PixelSet set;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            set.insert({x, y});
    return set;
}

// The pixels of a width x height image for which isLit(x, y) holds; an
// image's pixel is lit when any of its red, green and blue is nonzero.
template <class IsLit>
PixelSet litPixelsWhere(int32_t width, int32_t height, IsLit isLit)
{
    PixelSet set;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (isLit(x, y))
                set.insert({x, y});
    return set;
}

inline void addPixels(PixelSet &to, const PixelSet &from)
{
    to.insert(from.begin(), from.end());
}

// Equal sets, or a message naming the first few missing and extra pixels.
inline ::testing::AssertionResult samePixels(const PixelSet &expected, const PixelSet &actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << expected.size() << " pixels expected, " << actual.size() << " set;";
    int shown = 0;
    for (const Pixel &p : expected)
        if (!actual.count(p) && shown++ < 8)
            out << " missing (" << p.first << "," << p.second << ")";
    shown = 0;
    for (const Pixel &p : actual)
        if (!expected.count(p) && shown++ < 8)
            out << " extra (" << p.first << "," << p.second << ")";
    return ::testing::AssertionFailure() << out.str();
}

class TestCanvas {
public:
    TestCanvas(int32_t width, int32_t height, int32_t digitScale = 1, int32_t expandRadius = 0)
        : saved_(hudCanvas), red_(plane(width, height)), green_(plane(width, height)),
          blue_(plane(width, height))
    {
        hudCanvas.width = width;
        hudCanvas.height = height;
        hudCanvas.red = red_.data();
        hudCanvas.green = green_.data();
        hudCanvas.blue = blue_.data();
        hudCanvas.expandRadius = expandRadius;
        hudCanvas.digitScale = digitScale;
    }
    ~TestCanvas() { hudCanvas = saved_; }
    TestCanvas(const TestCanvas &) = delete;
    TestCanvas &operator=(const TestCanvas &) = delete;

    int32_t width() const { return hudCanvas.width; }
    int32_t height() const { return hudCanvas.height; }
    uint8_t red(int32_t x, int32_t y) const { return red_[index(x, y)]; }
    uint8_t green(int32_t x, int32_t y) const { return green_[index(x, y)]; }
    uint8_t blue(int32_t x, int32_t y) const { return blue_[index(x, y)]; }
    bool lit(int32_t x, int32_t y) const
    {
        size_t i = index(x, y);
        return red_[i] || green_[i] || blue_[i];
    }
    PixelSet litPixels() const
    {
        return litPixelsWhere(width(), height(), [this](int32_t x, int32_t y) { return lit(x, y); });
    }
    // Every pixel, all three channels, row by row.
    std::vector<uint8_t> rgb() const
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < red_.size(); ++i) {
            out.push_back(red_[i]);
            out.push_back(green_[i]);
            out.push_back(blue_[i]);
        }
        return out;
    }

private:
    static std::vector<uint8_t> plane(int32_t width, int32_t height)
    {
        size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
        return std::vector<uint8_t>(bytes ? bytes : 1, 0);
    }
    size_t index(int32_t x, int32_t y) const
    {
        return static_cast<size_t>(y) * static_cast<size_t>(hudCanvas.width) +
               static_cast<size_t>(x);
    }

    HudCanvas saved_;
    std::vector<uint8_t> red_, green_, blue_;
};

#endif
