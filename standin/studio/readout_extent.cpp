#include "standin/studio/readout_extent.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "render/render_pass.h"
#include "shell/hud_settings_fields.h"
#include "standin/core/filter_instance.h"
#include "standin/core/frame.h"
#include "standin/core/host_error.h"
#include "standin/files/scene_file.h"
#include "standin/settings/hud_families.h"
#include "standin/settings/settings_block.h"

namespace standin {

namespace {

using json = nlohmann::json;

// The "Decimal Places" settings the panel offers, and the digit sizes
// measured (the growth per step comes from the two).
constexpr int kDecimalSettings = 3;
constexpr int kDigitSizes = 2;
// Base units between the rows of the three read-outs drawn at once: far
// more than a digit is tall at the sizes measured.
constexpr int32_t kRow = 40;

// Values whose digits fill every place a read-out shows: each digit
// repeated 4, 5, 7 and 8 times, as the module caps and pads them.
std::vector<double> shownValues()
{
    std::vector<double> values;
    for (int places : {4, 5, 7, 8}) {
        double ones = 0;
        for (int i = 0; i < places; ++i)
            ones = ones * 10 + 1;
        for (int digit = 0; digit < 10; ++digit)
            values.push_back(digit * ones);
    }
    return values;
}

// One object per value, still at that value on every axis.
Scene measuringScene(const std::vector<double> &values)
{
    json items = json::array();
    for (std::size_t i = 0; i < values.size(); ++i)
        items.push_back({{"id", i + 1}, {"type", "object"}, {"name", "value " + std::to_string(i)},
                         {"position", {values[i], values[i], values[i]}}});
    return parseSceneText(json{{"items", items}}.dump(), "the read-out measure", ".").scene;
}

std::string measuringBlock(std::size_t item, int decimals, int digitSize)
{
    HudSettings s = settingsFromBlock("");
    std::vector<std::string> fields = {"baseSize=0", "coordRgb=255,255,255",
                                       "coordItem=" + std::to_string(item),
                                       "coordDigits=" + std::to_string(decimals),
                                       "digitSize=" + std::to_string(digitSize)};
    for (int n = 0; n < HUD_COORDS; ++n) {
        const std::string at = "[" + std::to_string(n) + "]=";
        fields.push_back("coordOn" + at + "1");
        fields.push_back("coordX" + at + "0");
        fields.push_back("coordY" + at + std::to_string(n * kRow));
    }
    std::string error;
    for (const std::string &field : fields)
        if (!hudSetField(s, field, &error))
            throw HostError("the read-out measure: " + error);
    return blockFromSettings(onlyFamily(s, HudFamily::coords));
}

struct Box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    void take(int32_t x, int32_t y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
    }
    json text() const { return left > right ? json() : json{left, top, right, bottom}; }
};

// The host's own scene back whatever happens.
class SceneLent {
public:
    SceneLent(Host &host, Scene lent) : host_(host), own_(std::exchange(host.scene(), std::move(lent))) {}
    ~SceneLent() { host_.scene() = std::move(own_); }
    SceneLent(const SceneLent &) = delete;
    SceneLent &operator=(const SceneLent &) = delete;

private:
    Host &host_;
    Scene own_;
};

} // namespace

json measureReadouts(Host &host)
{
    const std::vector<double> values = shownValues();
    SceneLent lent(host, measuringScene(values));
    // The frame is the base size, so that a base unit is a frame pixel.
    int32_t width, height;
    hudBaseSize(0, &width, &height);
    json byDecimals = json::array();
    for (int decimals = 0; decimals < kDecimalSettings; ++decimals) {
        Box boxes[HUD_COORDS][kDigitSizes];
        for (int size = 0; size < kDigitSizes; ++size)
            for (std::size_t i = 0; i < values.size(); ++i) {
                FilterInstance instance(host);
                instance.load(measuringBlock(i + 1, decimals, size));
                Frame frame(width, height);
                instance.process(frame, 0, 0);
                const uint8_t *r = frame.plane(FRAME_RED), *g = frame.plane(FRAME_GREEN),
                              *b = frame.plane(FRAME_BLUE);
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        const std::size_t p = static_cast<std::size_t>(y) * width + x;
                        const int32_t n = y / kRow;
                        if ((r[p] | g[p] | b[p]) != 0 && n < HUD_COORDS)
                            boxes[n][size].take(x, y - n * kRow);
                    }
            }
        json readouts = json::array();
        for (const auto &sizes : boxes)
            readouts.push_back({sizes[0].text(), sizes[1].text()});
        byDecimals.push_back(std::move(readouts));
    }
    return byDecimals;
}

} // namespace standin
