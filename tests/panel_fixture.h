// The built module loaded by the stand-in host as the renderer loads it,
// with the host's panel services and a driver that answers each panel with
// the next queued step. The scene has the objects Plane (7), Tower (12) and
// Radar dish (3), and a camera that no item list offers.
//
//   PanelFixture f;
//   HudSettings *s = f.create();
//   f.answer([](PanelView &main) { main.find("Horizon Height :").setInt(40); return true; });
//   EXPECT_EQ(f.openOptions(s), 0);
//   EXPECT_EQ(f.opened[0].title, "Kelvra Head-Up-Display (v2.5)");
//
// Each opened panel is recorded as it looked when it opened (after the
// module's layout and values), before its step runs. A panel that opens with
// no step queued fails the test and is cancelled.
#ifndef TESTS_PANEL_FIXTURE_H
#define TESTS_PANEL_FIXTURE_H

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/lw_panels.h"
#include "host/lw_plugin.h"
#include "shell/hud_settings.h"
#include "shell/hud_settings_fields.h"
#include "standin/panels/panel_services.h"
#include "standin/core/standin.h"
#include "temp_dir.h"
#include "tests/test_support.h"

namespace paneltest {

using standin::ControlClass;
using standin::Geometry;
using standin::PanelControl;
using standin::PanelView;

struct ControlShot {
    ControlClass kind;
    std::string label;
    Geometry geometry;
    int32_t intValue;
    double floatValue;
    std::array<int32_t, 3> triple;
    std::string text;
    bool handler;
    std::vector<std::string> items;
};

struct PanelShot {
    std::string title;
    std::optional<int32_t> height;
    std::vector<ControlShot> controls;

    // The n-th (from 1) control with this label.
    const ControlShot &find(const std::string &label, int occurrence = 1) const
    {
        int seen = 0;
        for (const auto &c : controls)
            if (c.label == label && ++seen == occurrence)
                return c;
        throw std::logic_error("no control " + label + " #" + std::to_string(occurrence) +
                               " in " + title);
    }
};

inline PanelShot snapshot(const PanelView &panel)
{
    PanelShot shot{panel.title(), panel.height(), {}};
    for (std::size_t i = 0; i < panel.size(); ++i) {
        const PanelControl &c = panel.control(i);
        shot.controls.push_back({c.kind(), c.label(), c.geometry(), c.intValue(), c.floatValue(),
                                 c.triple(), c.text(), c.hasHandler(), c.items()});
    }
    return shot;
}

using Step = std::function<bool(PanelView &)>;

class QueueDriver : public standin::PanelDriver {
public:
    std::deque<Step> steps;
    std::vector<PanelShot> opened;
    // When set, answers every panel instead of the steps.
    standin::PanelDriver *delegate = nullptr;

    bool runModal(PanelView &panel) override
    {
        opened.push_back(snapshot(panel));
        if (delegate)
            return delegate->runModal(panel);
        if (steps.empty()) {
            ADD_FAILURE() << "panel \"" << panel.title() << "\" opened with no step queued";
            return false;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(panel);
    }
};

inline bool ok(PanelView &) { return true; }
inline bool cancel(PanelView &) { return false; }

class PanelFixture {
public:
    // The services named are withheld from the module's lookup.
    explicit PanelFixture(std::vector<std::string> withheld = {})
        : host(testsupport::quietHost(std::move(withheld)))
    {
        using standin::ItemType;
        host.scene().items = {{7, ItemType::Object, "Plane", {}, {}, {}},
                              {5, ItemType::Camera, "Cam", {}, {}, {}},
                              {12, ItemType::Object, "Tower", {}, {}, {}},
                              {3, ItemType::Object, "Radar dish", {}, {}, {}}};
        std::vector<standin::SceneObject> objects;
        for (const auto &item : host.scene().items)
            if (item.type == ItemType::Object)
                objects.push_back({item.id, item.name});
        panels.setObjects(objects);
        host.provide(standin::kPanelServices, panels.services());
    }

    PanelFixture(const PanelFixture &) = delete;
    PanelFixture &operator=(const PanelFixture &) = delete;

    standin::Host host;
    QueueDriver driver;
    standin::PanelHost panels{driver};

    // A new instance with the defaults; destroyed with the fixture.
    HudSettings *create()
    {
        instances_.emplace_back(host);
        return static_cast<HudSettings *>(instances_.back().raw());
    }

    standin::FilterInstance &instance(std::size_t i) { return instances_.at(i); }

    void answer(Step step) { driver.steps.push_back(std::move(step)); }

    // The user opens the filter's options on the instance.
    int32_t openOptions(HudSettings *instance, int32_t version = 2)
    {
        return host.activate(standin::kInterfaceClass, version, instance);
    }

    // The main panel snapshot, which every flow opens first.
    const PanelShot &mainShot() const { return driver.opened.at(0); }

    const std::vector<standin::HostMessage> &messages() const { return host.errors(); }

    int panelLookups() const
    {
        return static_cast<int>(std::count(host.lookups().begin(), host.lookups().end(),
                                           std::string(standin::kPanelServices)));
    }

private:
    std::deque<standin::FilterInstance> instances_; // before the host goes
};

// The bytes of HudSettings that belong to no field: alignment before the
// doubles and at the end.
inline bool isPadding(std::size_t byte)
{
    auto within = [byte](std::size_t from, std::size_t to) { return byte >= from && byte < to; };
    return within(offsetof(HudSettings, radarDot) + sizeof(int32_t), offsetof(HudSettings, radarRange)) ||
           within(offsetof(HudSettings, meterAxis) + sizeof(HudSettings::meterAxis),
                  offsetof(HudSettings, meterDivide)) ||
           within(offsetof(HudSettings, horizonWidth) + sizeof(int32_t), sizeof(HudSettings));
}

// Every field of two records, word by word: panels and files must change
// exactly the fields they own. Failures name the fields that differ.
inline ::testing::AssertionResult sameRecord(const HudSettings &expected, const HudSettings &actual)
{
    const auto *a = reinterpret_cast<const unsigned char *>(&expected);
    const auto *b = reinterpret_cast<const unsigned char *>(&actual);
    bool differ = false;
    for (std::size_t i = 0; i < sizeof(HudSettings); i += 4)
        differ = differ || (!isPadding(i) && std::memcmp(a + i, b + i, 4) != 0);
    if (!differ)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "records differ:";
    for (const std::string &name : hudFieldNames()) {
        std::string want, got;
        hudGetField(expected, name, &want);
        hudGetField(actual, name, &got);
        if (want != got)
            failure << " " << name << " expected " << want << ", got " << got << ";";
    }
    return failure;
}

// Gives every int32_t word of the record a distinct value (doubles get
// distinct values too), so that a field written from the wrong control shows.
inline void fillDistinct(HudSettings *s, int32_t base)
{
    hudSettingsDefaults(s);
    auto *words = reinterpret_cast<unsigned char *>(s);
    for (std::size_t i = 0; i + 4 <= sizeof(HudSettings); i += 4) {
        int32_t v = isPadding(i) ? 0 : base + static_cast<int32_t>(i / 4);
        std::memcpy(words + i, &v, 4);
    }
    s->radarRange = base + 0.25;
    for (int m = 0; m < HUD_METERS; ++m)
        s->meterDivide[m] = base + 1.5 + m;
    s->coordDivide = base + 0.125;
}

inline void writeBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A setting as a test names it: one int32_t, colour or double of a record.
struct FieldRef {
    int32_t *integer = nullptr;
    HudColour *colour = nullptr;
    double *real = nullptr;
};

inline FieldRef ref(int32_t &v) { return {&v, nullptr, nullptr}; }
inline FieldRef ref(HudColour &v) { return {nullptr, &v, nullptr}; }
inline FieldRef ref(double &v) { return {nullptr, nullptr, &v}; }

// One control of a panel as the description lists it, with its setting.
struct Bound {
    ControlClass kind;
    std::string label;
    FieldRef field;
};

// The control shows its setting's value.
inline ::testing::AssertionResult shows(const ControlShot &c, const FieldRef &f)
{
    if (f.colour) {
        std::array<int32_t, 3> want{f.colour->red, f.colour->green, f.colour->blue};
        if (c.triple == want)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << c.label << " shows " << c.triple[0] << " "
                                             << c.triple[1] << " " << c.triple[2];
    }
    if (f.real) {
        if (c.floatValue == *f.real)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << c.label << " shows " << c.floatValue
                                             << " instead of " << *f.real;
    }
    if (c.intValue == *f.integer)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.label << " shows " << c.intValue << " instead of "
                                         << *f.integer;
}

// A value of the control's kind derived from seed, set both in the control
// (as the user would) and in the expected record.
inline void edit(PanelControl &c, const FieldRef &expected, int32_t seed)
{
    if (expected.colour) {
        std::array<int32_t, 3> rgb{seed, seed + 1, seed + 2};
        c.setTriple(rgb);
        *expected.colour = {rgb[0], rgb[1], rgb[2]};
    } else if (expected.real) {
        c.setFloat(seed + 0.75);
        *expected.real = seed + 0.75;
    } else {
        c.setInt(seed);
        *expected.integer = seed;
    }
}

// Checks a panel's controls against the description's table: class, label
// and the value shown, row by row.
inline void expectPanel(const PanelShot &shot, const std::vector<Bound> &table)
{
    ASSERT_EQ(shot.controls.size(), table.size()) << shot.title;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(shot.title + ", control " + std::to_string(i + 1) + " " + table[i].label);
        EXPECT_EQ(shot.controls[i].kind, table[i].kind);
        EXPECT_EQ(shot.controls[i].label, table[i].label);
        EXPECT_TRUE(shows(shot.controls[i], table[i].field));
    }
}

inline void expectNoFaults(const standin::PanelHost &host)
{
    for (const auto &f : host.faults())
        ADD_FAILURE() << "panel services fault: " << f;
    EXPECT_EQ(host.livePanels(), 0u) << "a panel was not destroyed";
}

} // namespace paneltest

#endif
