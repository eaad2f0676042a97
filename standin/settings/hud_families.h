// The families of HUD items, in the order the module draws them, and what
// turns each one on: so that a design can be split into one design per
// family, each drawing that family alone.
#ifndef STANDIN_SETTINGS_HUD_FAMILIES_H
#define STANDIN_SETTINGS_HUD_FAMILIES_H

#include <span>
#include <string_view>

#include "shell/hud_settings.h"

namespace standin {

enum class HudFamily {
    tboxes, horizon, circles, boxes, lines, crosses, blinkers, radar, meters, coords,
};

// Every family, in drawing order.
std::span<const HudFamily> hudFamilies();

// The family's name, as the example designs are named: "tboxes", "radar", ...
std::string_view familyName(HudFamily family);

// Whether the record draws anything of the family.
bool familyOn(const HudSettings &settings, HudFamily family);

// The record with every other family turned off, and nothing else changed.
HudSettings onlyFamily(HudSettings settings, HudFamily family);

} // namespace standin

#endif
