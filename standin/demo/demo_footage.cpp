/*
 * Draws a frame pixel by pixel: each position is turned into the horizon's own axes, and its
 * signed distance from the horizon picks sky or furrowed ground. A frame depends on its number and
 * on what the constructor was given, not on frames read before it.
 */
#include "standin/demo/demo_footage.h"

#include <cmath>

namespace standin::demo {

// The scene is held by reference and must outlive this source.
DemoFrameSource::DemoFrameSource(const Scene &scene, ItemId banking, int32_t width,
                                 int32_t height, double fps)
    : scene_(scene), banking_(banking), width_(width), height_(height), fps_(fps)
{
}

std::optional<Frame> DemoFrameSource::read(int32_t number)
{
    const double time = number / fps_;
    // The same angle the HUD's horizon symbol turns by, so the two agree.
    const double bank = banking_ ? scene_.param(banking_, ITEM_PARAM_ROTATION, time)[2] : 0.0;
    const double c = std::cos(bank), s = std::sin(bank);
    const double cx = width_ / 2.0, cy = height_ / 2.0;
    const double scale = height_ / 2.0;
    Frame frame(width_, height_);
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            double along = (x - cx) * c + (y - cy) * s;  // along the horizon
            double depth = (y - cy) * c - (x - cx) * s;  // below it when positive
            double d = depth / scale;
            Rgba p;
            if (d < 0) {
                // The cap matters in banked corners: at 640 x 480 and 30 degrees d reaches about
                // -1.53, and red would come out near -19, outside uint8_t.
                double t = std::fmin(1.0, -d);
                p = {static_cast<uint8_t>(150 - 110 * t), static_cast<uint8_t>(190 - 110 * t),
                     static_cast<uint8_t>(235 - 60 * t), 255};
            } else {
                // Furrows that run toward the viewer and slide with time.
                double u = along / (d + 0.05) + number * 4.0;
                // The 0.05 added above keeps u finite at d = 0. Stripes are 40 wide and repeat
                // every 80.
                bool furrow = std::fmod(std::fabs(u), 80.0) < 40.0;
                double t = std::fmin(1.0, d);
                p = {static_cast<uint8_t>((furrow ? 96 : 84) - 40 * t),
                     static_cast<uint8_t>((furrow ? 84 : 74) - 30 * t),
                     static_cast<uint8_t>(52 - 24 * t), 255};
            }
            frame.setPixel(x, y, p);
        }
    }
    return frame;
}

} // namespace standin::demo
