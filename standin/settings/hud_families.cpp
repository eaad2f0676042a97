/*
 * Tells which families of a settings record are switched on and strips a record down to a single
 * family. familyOn() and onlyFamily() each hold a switch over the families and must agree on what
 * turns one on: what onlyFamily() clears has to make familyOn() false.
 */
#include "standin/settings/hud_families.h"

#include <algorithm>
#include <array>

namespace standin {

namespace {

// onlyFamily() walks this list, so a family left out of it would stay on in every split design.
constexpr std::array kFamilies = {
    HudFamily::tboxes, HudFamily::horizon, HudFamily::circles,  HudFamily::boxes,
    HudFamily::lines,  HudFamily::crosses, HudFamily::blinkers, HudFamily::radar,
    HudFamily::meters, HudFamily::coords,
};

// Any nonzero value counts as on, negative ones included.
bool anyOn(const int32_t *switches, int count)
{
    return std::any_of(switches, switches + count, [](int32_t on) { return on != 0; });
}

void turnOff(int32_t *switches, int count)
{
    std::fill(switches, switches + count, 0);
}

} // namespace

std::span<const HudFamily> hudFamilies()
{
    return kFamilies;
}

std::string_view familyName(HudFamily family)
{
    // Without a default case, compilers that check enum switches can report a family added but not
    // handled here; the return below serves values outside the enum.
    switch (family) {
    case HudFamily::tboxes: return "tboxes";
    case HudFamily::horizon: return "horizon";
    case HudFamily::circles: return "circles";
    case HudFamily::boxes: return "boxes";
    case HudFamily::lines: return "lines";
    case HudFamily::crosses: return "crosses";
    case HudFamily::blinkers: return "blinkers";
    case HudFamily::radar: return "radar";
    case HudFamily::meters: return "meters";
    case HudFamily::coords: return "coords";
    }
    return "";
}

bool familyOn(const HudSettings &s, HudFamily family)
{
    switch (family) {
    case HudFamily::tboxes: return anyOn(s.tboxOn, HUD_ITEMS);
    case HudFamily::horizon: return s.horizonItem != 0;
    case HudFamily::circles: return anyOn(s.circleOn, HUD_ITEMS);
    case HudFamily::boxes: return anyOn(s.boxOn, HUD_ITEMS);
    case HudFamily::lines: return anyOn(s.lineOn, HUD_ITEMS);
    case HudFamily::crosses: return anyOn(s.crossOn, HUD_ITEMS);
    case HudFamily::blinkers: return anyOn(s.blinkerOn, HUD_ITEMS);
    case HudFamily::radar: return s.radarOn != 0;
    case HudFamily::meters:
        // Switch and item must belong to the same meter: meter 0 switched on without an item and
        // meter 1 with an item but switched off give false.
        for (int m = 0; m < HUD_METERS; ++m)
            if (s.meterOn[m] != 0 && s.meterItem[m] != 0)
                return true;
        return false;
    case HudFamily::coords: return s.coordItem != 0 && anyOn(s.coordOn, HUD_COORDS);
    }
    return false;
}

// The kept family is left as it was, not turned on, so if it was off the result draws nothing.
HudSettings onlyFamily(HudSettings s, HudFamily keep)
{
    // The switches alone: a blinker turned off keeps its phase, and the
    // others draw nothing and change no state.
    for (HudFamily family : kFamilies) {
        if (family == keep)
            continue;
        switch (family) {
        case HudFamily::tboxes: turnOff(s.tboxOn, HUD_ITEMS); break;
        case HudFamily::horizon: s.horizonItem = 0; break;
        case HudFamily::circles: turnOff(s.circleOn, HUD_ITEMS); break;
        case HudFamily::boxes: turnOff(s.boxOn, HUD_ITEMS); break;
        case HudFamily::lines: turnOff(s.lineOn, HUD_ITEMS); break;
        case HudFamily::crosses: turnOff(s.crossOn, HUD_ITEMS); break;
        case HudFamily::blinkers: turnOff(s.blinkerOn, HUD_ITEMS); break;
        case HudFamily::radar: s.radarOn = 0; break;
        // A meter needs both its switch and its item, so clearing the switches is enough and the
        // items survive.
        case HudFamily::meters: turnOff(s.meterOn, HUD_METERS); break;
        // For the read-outs the item is cleared instead: one field stops all three, and their
        // switches survive.
        case HudFamily::coords: s.coordItem = 0; break;
        }
    }
    return s;
}

} // namespace standin
