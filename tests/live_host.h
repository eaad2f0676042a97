// Render-level test support over the stand-in host core: one quiet host
// with the built module, one filter instance, black frames, and the pixel
// and query views the live-item and horizon tests compare.
#ifndef TESTS_LIVE_HOST_H
#define TESTS_LIVE_HOST_H

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/hud_settings.h"
#include "standin/core/standin.h"
#include "tests/test_canvas.h"
#include "tests/test_support.h"

namespace livehost {

using testsupport::settingsOf;

inline bool lit(const standin::Frame &frame, int32_t x, int32_t y)
{
    standin::Rgba p = frame.pixel(x, y);
    return p.r || p.g || p.b;
}

inline PixelSet litPixels(const standin::Frame &frame)
{
    return litPixelsWhere(frame.width(), frame.height(),
                          [&frame](int32_t x, int32_t y) { return lit(frame, x, y); });
}

// Interleaved red, green, blue, row by row, as TestCanvas::rgb() gives it.
inline std::vector<uint8_t> rgbOf(const standin::Frame &frame)
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            standin::Rgba p = frame.pixel(x, y);
            out.insert(out.end(), {p.r, p.g, p.b});
        }
    return out;
}

// "first 2 under 0" or "param 8 of 7 at 0.125": readable in a failed compare.
inline std::string describe(const standin::ItemQuery &q)
{
    std::ostringstream out;
    if (q.kind == standin::ItemQuery::FirstItem)
        out << "first " << q.code << " under " << q.item;
    else
        out << "param " << q.code << " of " << q.item << " at " << q.time;
    return out.str();
}

inline std::vector<std::string> describe(const std::vector<standin::ItemQuery> &queries)
{
    std::vector<std::string> out;
    for (const standin::ItemQuery &q : queries)
        out.push_back(describe(q));
    return out;
}

// A fresh host and instance per test, and per table row by calling reset().
// frame() processes one black frame and keeps its report.
struct HostFixture : ::testing::Test {
    std::unique_ptr<standin::Host> host;
    std::unique_ptr<standin::FilterInstance> hud;
    standin::ProcessReport report;

    void SetUp() override { reset(); }
    // Fixtures that start from other settings extend this.
    virtual void reset()
    {
        hud.reset(); // the instance goes before its host; one host at a time
        host.reset();
        host = std::make_unique<standin::Host>(testsupport::quietHost());
        hud = std::make_unique<standin::FilterInstance>(*host);
    }
    void TearDown() override
    {
        hud.reset();
        host.reset();
    }

    HudSettings &settings() { return settingsOf(*hud); }
    standin::Scene &scene() { return host->scene(); }

    // The item with this id, added as an object when the scene has none.
    standin::SceneItem &item(ItemId id, standin::ItemType type = standin::ItemType::Object)
    {
        for (standin::SceneItem &i : scene().items)
            if (i.id == id)
                return i;
        scene().items.push_back({id, type, "item " + std::to_string(id), {}, {}, {}});
        return scene().items.back();
    }
    void place(ItemId id, double x, double y, double z) { item(id).position = {{0, {x, y, z}}}; }
    void scaleOf(ItemId id, double x, double y, double z) { item(id).scale = {{0, {x, y, z}}}; }

    standin::Frame frame(int32_t number, double time = 0.0, int32_t width = 320,
                         int32_t height = 240)
    {
        standin::Frame out(width, height);
        report = hud->process(out, number, time);
        return out;
    }
};

} // namespace livehost

#endif
