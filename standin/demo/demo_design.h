// The built-in demo: a design that shows every item family,
// over the demo scene (examples/demo-scene.json, built into the program).
#ifndef STANDIN_DEMO_DEMO_DESIGN_H
#define STANDIN_DEMO_DEMO_DESIGN_H

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/hud_settings.h"

namespace standin::demo {

// Items of the demo scene, for designs that follow them.
enum : int32_t {
    kCamera = 1,   // moves forward along z
    kSun = 2,      // a light
    kPlane = 7,    // flies across, banking from -30 to 30 degrees
    kWingman = 8,
    kTower = 9,    // stands still
    kThrottle = 10 // its scale rises and falls
};

constexpr int32_t kFirstFrame = 0;
constexpr int32_t kLastFrame = 89;
constexpr const char *kOutput = "hud-demo/frame_%04d.png";

HudSettings settings();
// The settings as the stored block, which the demo's instance loads.
std::string designBlock();
std::string_view sceneText();

} // namespace standin::demo

#endif
