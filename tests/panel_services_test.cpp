// The host's "LWPanelServices" driven directly through its C record, as a
// module would: tags, value records, the string size contract, nested
// modal panels and the faults it records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sstream>

#include "panel_fixture.h"

using namespace paneltest;

namespace {

// Sets the type as well as the value because the services check it on a get too: a record of the
// wrong kind comes back untouched. The value is an intptr_t so that handler and data pointers fit
// in it.
ControlValue intRecord(intptr_t v = 0)
{
    ControlValue r{};
    r.type = VALUE_INTEGER;
    r.intv.value = v;
    return r;
}

// Members are built in declaration order: host needs driver, and ps comes from host. Each test
// gets a fresh host, so its faults and events start empty.
struct Services : ::testing::Test {
    QueueDriver driver;
    standin::PanelHost host{driver, {{7, "Plane"}}};
    PanelServices *ps = host.services();
    // Keeps the description of the last add(), which a later direct addControl call can pass
    // again.
    ControlDesc desc{};

    // Clears desc first so that no union member of an earlier description leaks into this one.
    // Only the type is filled in, so a choice gets no item list and a scene item no lookup.
    Control *add(Panel *p, const char *cls, int32_t type, const char *label)
    {
        desc = {};
        desc.type = type;
        return ps->addControl(p, cls, &desc, label);
    }
};

TEST_F(Services, StringValueNeverExceedsTheModulesSize)
{
    Panel *p = ps->create("files", nullptr);
    desc = {};
    desc.type = VALUE_STRING;
    desc.u.string.width = 30;
    Control *c = ps->addControl(p, "FileButtonControl", &desc, "Save HUD");
    standin::PanelView &view = *p->view;
    view.control(0).setText("abcdefgh");

    // The size counts the terminating zero, so at most size - 1 characters arrive: 8 cuts
    // "abcdefgh" to seven letters and 9 is the first size that holds it whole.
    const struct {
        int32_t size;
        const char *expected;
    } rows[] = {{1, ""}, {2, "a"}, {8, "abcdefg"}, {9, "abcdefgh"}, {64, "abcdefgh"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.size);
        char buffer[80];
        // The filler makes a stray write visible. The buffer is larger than the biggest size
        // tried, so even the row of 64 leaves 16 bytes to watch.
        std::memset(buffer, '#', sizeof buffer);
        ControlValue v{};
        v.type = VALUE_STRING;
        v.string.buffer = buffer;
        v.string.bufferSize = row.size;
        c->get(c, TAG_VALUE, &v);
        EXPECT_STREQ(buffer, row.expected);
        // nothing past the size the module gave
        for (std::size_t k = static_cast<std::size_t>(row.size); k < sizeof buffer; ++k)
            ASSERT_EQ(buffer[k], '#') << "byte " << k;
    }
    EXPECT_TRUE(host.faults().empty());

    // With size 0 there is no room even for the terminating zero, so the get must write nothing
    // and record a fault. Since no fault was there before, the count is exactly 1.
    ControlValue empty{};
    empty.type = VALUE_STRING;
    char one = 'z';
    empty.string.buffer = &one;
    empty.string.bufferSize = 0;
    c->get(c, TAG_VALUE, &empty);
    EXPECT_EQ(one, 'z');
    EXPECT_EQ(host.faults().size(), 1u);
    ps->destroy(p);
}

TEST_F(Services, TagsMoveGeometryAndValues)
{
    Panel *p = ps->create("tags", nullptr);
    Control *n = add(p, "NumControl", VALUE_INTEGER, "X :");
    const int32_t tags[] = {TAG_X, TAG_Y, TAG_WIDTH, TAG_HEIGHT, TAG_VALUE, TAG_LABEL_WIDTH};
    for (int32_t tag : tags) {
        SCOPED_TRACE(tag);
        // Each tag gets its own value, so two tags sharing one field would show. The values are
        // negative to prove that nothing is clamped on the way.
        ControlValue in = intRecord(-1000 - tag);
        n->set(n, tag, &in);
        ControlValue out = intRecord(0);
        n->get(n, tag, &out);
        EXPECT_EQ(out.intv.value, -1000 - tag);
    }
    // A set and get that agree could still both use the wrong field, so the view is checked as
    // well. The label width tag is 9, hence -1000 - 9 = -1009.
    const standin::Geometry &g = p->view->control(0).geometry();
    EXPECT_EQ(g.x, -1000);
    EXPECT_EQ(g.y, -1001);
    EXPECT_EQ(g.width, -1002);
    EXPECT_EQ(g.height, -1003);
    EXPECT_EQ(g.labelWidth, -1009);
    EXPECT_EQ(p->view->control(0).intValue(), -1004);
    EXPECT_TRUE(host.faults().empty());
    ps->destroy(p);
}

TEST_F(Services, ValuesTravelInTheRecordOfTheirKind)
{
    Panel *p = ps->create("kinds", nullptr);
    Control *f = add(p, "FloatControl", VALUE_FLOAT, "Divide by :");
    Control *rgb = add(p, "MiniRGBControl", VALUE_INT_TRIPLE, "RGB :");
    ControlValue dv{};
    dv.type = VALUE_FLOAT;
    // A binary fraction held exactly by a double, so the comparison below can be exact.
    dv.floatv.value = -0.375;
    f->set(f, TAG_VALUE, &dv);
    ControlValue tv{};
    tv.type = VALUE_INT_TRIPLE;
    tv.triple.value[0] = 1;
    // The triple holds -2 and 300 to show that components pass through without being limited to
    // 0..255.
    tv.triple.value[1] = -2;
    tv.triple.value[2] = 300;
    rgb->set(rgb, TAG_VALUE, &tv);
    EXPECT_EQ(p->view->control(0).floatValue(), -0.375);
    EXPECT_EQ(p->view->control(1).triple(), (std::array<int32_t, 3>{1, -2, 300}));
    EXPECT_TRUE(host.faults().empty());

    // the wrong record is refused and recorded, the value kept
    ControlValue wrong = intRecord(5);
    // Three refusals follow: an integer record set on a float control, an integer record for an
    // RGB get, and an unknown tag. The refused get must leave the 5 in the record.
    f->set(f, TAG_VALUE, &wrong);
    rgb->get(rgb, TAG_VALUE, &wrong);
    EXPECT_EQ(wrong.intv.value, 5);
    EXPECT_EQ(p->view->control(0).floatValue(), -0.375);
    ControlValue unknownTag = intRecord(1);
    f->set(f, 7, &unknownTag);
    EXPECT_EQ(host.faults().size(), 3u);
    ps->destroy(p);
}

// Only its address matters, as a handler value to store and read back; the test that uses it never
// operates the button.
int32_t ignoreEvent(Control *, void *)
{
    return 0;
}

TEST_F(Services, EveryValueReadsBackAsItWasSet)
{
    Panel *p = ps->create("back", nullptr);
    Control *button = add(p, "BoolButtonControl", VALUE_BOOLEAN, "On");
    int marker = 0;
    // The handler, its data and the value all travel in the same integer record. A pointer cut to
    // 32 bits would fail the comparison on a 64-bit build.
    const struct {
        int32_t tag;
        intptr_t value;
    } rows[] = {
        {TAG_EVENT, reinterpret_cast<intptr_t>(&ignoreEvent)},
        {TAG_USER_DATA, reinterpret_cast<intptr_t>(&marker)},
        {TAG_VALUE, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.tag);
        ControlValue in = intRecord(row.value);
        button->set(button, row.tag, &in);
        ControlValue out = intRecord(0);
        button->get(button, row.tag, &out);
        EXPECT_EQ(out.intv.value, row.value);
    }
    EXPECT_TRUE(p->view->control(0).hasHandler());

    Control *f = add(p, "FloatControl", VALUE_FLOAT, "Divide by :");
    Control *rgb = add(p, "MiniRGBControl", VALUE_INT_TRIPLE, "RGB :");
    Control *file = add(p, "FileButtonControl", VALUE_STRING, "Load HUD");
    // Here the values are set from the user's side and read through the C record, the reverse of
    // the path above. Indexes follow creation order: button 0, float 1, RGB 2, file 3.
    p->view->control(1).setFloat(2.5);
    p->view->control(2).setTriple({7, -8, 900});
    ControlValue dv{};
    dv.type = VALUE_FLOAT;
    f->get(f, TAG_VALUE, &dv);
    EXPECT_EQ(dv.floatv.value, 2.5);
    ControlValue tv{};
    tv.type = VALUE_INT_TRIPLE;
    rgb->get(rgb, TAG_VALUE, &tv);
    EXPECT_EQ(tv.triple.value[0], 7);
    EXPECT_EQ(tv.triple.value[1], -8);
    EXPECT_EQ(tv.triple.value[2], 900);

    // a set reads the module's buffer up to its zero byte or its size
    char name[] = {'a', '.', 'h', 'u', 'd', '\0', 'x'};
    // With the full size of 7, reading stops at the zero at index 5 and the 'x' behind it is
    // ignored.
    ControlValue sv{};
    sv.type = VALUE_STRING;
    sv.string.buffer = name;
    sv.string.bufferSize = sizeof name;
    file->set(file, TAG_VALUE, &sv);
    EXPECT_EQ(p->view->control(3).text(), "a.hud");
    // There is no zero byte among the first three characters, so the size alone ends the string at
    // "a.h".
    sv.string.bufferSize = 3;
    file->set(file, TAG_VALUE, &sv);
    EXPECT_EQ(p->view->control(3).text(), "a.h");
    // Comparing with an empty list rather than calling empty() makes a failure print the faults
    // themselves.
    EXPECT_EQ(host.faults(), std::vector<std::string>{});
    ps->destroy(p);
}

TEST_F(Services, GetAndSetFaultsNameTheCallAndTheControl)
{
    Panel *p = ps->create("faults", nullptr);
    Control *n = add(p, "NumControl", VALUE_INTEGER, "X :");
    Control *file = add(p, "FileButtonControl", VALUE_STRING, "Save HUD");
    ControlValue unknownTag = intRecord(1);
    ControlValue noBuffer{};
    noBuffer.type = VALUE_STRING;
    noBuffer.string.bufferSize = 8;
    // A copy with the same contents and function pointers as the real control, differing only in
    // its address. The host must therefore recognise its controls by identity, not by what they
    // contain.
    Control forged = *n;
    const struct {
        std::function<void()> call;
        std::string fault;
    } rows[] = {
        {[&] { n->get(n, 7, &unknownTag); },
         "NumControl \"X :\" of \"faults\": controlGet of the unknown tag 7"},
        {[&] { n->set(n, 99, &unknownTag); },
         "NumControl \"X :\" of \"faults\": controlSet of the unknown tag 99"},
        {[&] { file->get(file, TAG_VALUE, &noBuffer); },
         "FileButtonControl \"Save HUD\" of \"faults\": controlGet into a buffer of 8 bytes"},
        {[&] { file->set(file, TAG_VALUE, &noBuffer); },
         "FileButtonControl \"Save HUD\" of \"faults\": controlSet from a buffer of 8 bytes"},
        // A record the host never made is not read as one of its controls.
        {[&] { forged.get(&forged, TAG_VALUE, &unknownTag); },
         "controlGet of a control that does not exist"},
        {[&] { forged.set(&forged, TAG_VALUE, &unknownTag); },
         "controlSet of a control that does not exist"},
        {[&] { n->get(nullptr, TAG_VALUE, &unknownTag); }, "controlGet of a null control"},
        {[&] { ps->nextControl(p, &forged); },
         "panelNextControl of a control that does not exist"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fault);
        // Counting around each call shows that it adds exactly one fault. The ASSERT stops the
        // test before back() could compare a message left by an earlier row.
        const std::size_t before = host.faults().size();
        row.call();
        ASSERT_EQ(host.faults().size(), before + 1);
        EXPECT_EQ(host.faults().back(), row.fault);
    }
    // The refused calls had no side effects: the record keeps its 1, even after the forged get
    // with a valid tag, and the file control's text stays empty.
    EXPECT_EQ(unknownTag.intv.value, 1);
    EXPECT_EQ(p->view->control(1).text(), "");
    ps->destroy(p);
}

// Does not use the Services fixture, whose host would still be alive during the calls and would
// serve them.
TEST(PanelServicesWithoutAHost, EveryCallIsRefusedAndSaid)
{
    // The module may keep the record after the panels it was given for.
    PanelServices kept;
    // Held by value because destroying the panel ends the original control; the copy keeps the get
    // and set pointers callable afterwards.
    Control control;
    {
        QueueDriver driver;
        standin::PanelHost host(driver, {});
        // Copies the function pointers out of the host's record, so the calls below never read
        // that record after the host is gone.
        kept = *host.services();
        PanelServices *ps = host.services();
        ControlDesc desc{};
        desc.type = VALUE_INTEGER;
        Panel *p = ps->create("gone", nullptr);
        control = *ps->addControl(p, "NumControl", &desc, "X :");
        ps->destroy(p);
    }
    ControlValue value = intRecord(5);
    // Null arguments will do, since each call must be refused for want of a host. Calls without a
    // result return true, leaving the message as their check; controlGet must also keep the 5.
    const struct {
        const char *operation;
        std::function<bool()> call; // true when the result is the empty one
    } rows[] = {
        {"panelCreate", [&] { return kept.create("late", nullptr) == nullptr; }},
        {"panelDestroy", [&] { kept.destroy(nullptr); return true; }},
        {"panelOpen", [&] { return kept.open(nullptr, PANEL_OPEN_MODAL) == 0; }},
        {"panelDraw", [&] { kept.draw(nullptr, PANEL_DRAW_REFRESH); return true; }},
        {"panelSet", [&] { kept.set(nullptr, PANEL_HEIGHT, nullptr); return true; }},
        {"panelAddControl",
         [&] { return kept.addControl(nullptr, "NumControl", nullptr, "a") == nullptr; }},
        {"panelNextControl", [&] { return kept.nextControl(nullptr, nullptr) == nullptr; }},
        {"controlGet", [&] { control.get(&control, TAG_VALUE, &value); return value.intv.value == 5; }},
        {"controlSet", [&] { control.set(&control, TAG_VALUE, &value); return true; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.operation);
        // No host is left to record a fault, so the complaint goes to stderr. Capturing it per row
        // ties each message to its own call.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(row.call());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("hud: the module called ") + row.operation +
                      " with no panels to serve it\n");
    }
}

TEST_F(Services, DescriptionsMustMatchTheirClass)
{
    Panel *p = ps->create("descs", nullptr);
    // A mismatched description is recorded as a fault, but the control is still added.
    add(p, "NumControl", VALUE_FLOAT, "a");
    add(p, "ChoiceControl", VALUE_CHOICE, "b"); // no item list
    add(p, "LWListControl", VALUE_SCENE_ITEM, "c"); // no lookup
    // Passes the desc left by the last add(). An unknown class is the one case here that yields no
    // control, which is why four faults go with only three controls.
    EXPECT_EQ(ps->addControl(p, "SliderControl", &desc, "d"), nullptr);
    EXPECT_EQ(host.faults().size(), 4u);
    EXPECT_EQ(p->view->size(), 3u);
    // The host does have the object Plane, but a scene item control described without a lookup
    // offers none.
    EXPECT_TRUE(p->view->control(2).objects().empty());
    ps->destroy(p);
}

TEST_F(Services, NextControlWalksInCreationOrder)
{
    Panel *p = ps->create("walk", nullptr);
    Panel *q = ps->create("other", nullptr);
    // A null control asks for the first one, so an empty panel answers null, and this is not a
    // fault.
    EXPECT_EQ(ps->nextControl(p, nullptr), nullptr);
    Control *a = add(p, "NumControl", VALUE_INTEGER, "a");
    Control *b = add(p, "BoolButtonControl", VALUE_BOOLEAN, "b");
    Control *c = add(p, "NumControl", VALUE_INTEGER, "c");
    Control *foreign = add(q, "NumControl", VALUE_INTEGER, "x");
    EXPECT_EQ(ps->nextControl(p, nullptr), a);
    EXPECT_EQ(ps->nextControl(p, a), b);
    EXPECT_EQ(ps->nextControl(p, b), c);
    EXPECT_EQ(ps->nextControl(p, c), nullptr);
    EXPECT_TRUE(host.faults().empty());
    // Reaching the end and passing another panel's control both return null; only the fault tells
    // them apart, so the list is checked as empty just before.
    EXPECT_EQ(ps->nextControl(p, foreign), nullptr);
    EXPECT_EQ(host.faults().size(), 1u);
    ps->destroy(q);
    ps->destroy(p);
}

TEST_F(Services, DefaultPlacementIsOneControlARow)
{
    Panel *p = ps->create("placed", nullptr);
    add(p, "NumControl", VALUE_INTEGER, "Horizon Height :");
    add(p, "BoolButtonControl", VALUE_BOOLEAN, "HUD to Alpha");
    add(p, "NumControl", VALUE_INTEGER, "X :");
    const standin::PanelView &v = *p->view;
    // Rows start at y = 8 and are 24 apart, giving 8, 32 and 56.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(v.control(i).geometry().x, 10);
        EXPECT_EQ(v.control(i).geometry().y, 8 + 24 * static_cast<int32_t>(i));
        EXPECT_EQ(v.control(i).geometry().height, 20);
    }
    // Eight units per label character: "Horizon Height :" has 16 and gets 128, "X :" has 3 and
    // gets 24.
    EXPECT_EQ(v.control(0).geometry().labelWidth, 8 * 16);
    EXPECT_EQ(v.control(1).geometry().labelWidth, 0); // its label is on the button
    EXPECT_EQ(v.control(2).geometry().labelWidth, 8 * 3);
    // The width includes the label, so subtracting it shows that both number controls have an
    // entry part of the same size whatever their labels.
    EXPECT_EQ(v.control(0).geometry().width - v.control(0).geometry().labelWidth,
              v.control(2).geometry().width - v.control(2).geometry().labelWidth);
    // The height stays empty until the module sets one through a pointer to an int32_t.
    EXPECT_FALSE(v.height());
    int32_t height = 333;
    ps->set(p, PANEL_HEIGHT, &height);
    EXPECT_EQ(v.height(), 333);
    ps->destroy(p);
}

// Gives a scene item description the lookup it must have, though the lookup finds nothing. The
// "Plane" in the dump therefore comes from the host's own object list.
void *noServices(const char *, int32_t) { return nullptr; }

// Reaches the handler through TAG_USER_DATA. innerResult starts at -1, which is neither cancel (0)
// nor ok (1), so a handler that never ran is noticed.
struct Nested {
    PanelServices *ps;
    int opened = 0;
    int32_t innerResult = -1;
};

// Runs the inner panel's whole life inside the outer panel's event. open returns only once the
// inner panel has been answered, so destroying it straight after is in order.
int32_t openInner(Control *, void *data)
{
    auto *n = static_cast<Nested *>(data);
    Panel *inner = n->ps->create("inner", nullptr);
    n->innerResult = n->ps->open(inner, PANEL_OPEN_MODAL);
    n->ps->destroy(inner);
    ++n->opened;
    return 0;
}

TEST_F(Services, AHandlerOpensANestedModalPanel)
{
    Panel *outer = ps->create("outer", nullptr);
    Control *button = add(outer, "NumControl", VALUE_INTEGER, "go");
    Nested nested{ps};
    ControlValue handler = intRecord(reinterpret_cast<intptr_t>(&openInner));
    ControlValue data = intRecord(reinterpret_cast<intptr_t>(&nested));
    button->set(button, TAG_EVENT, &handler);
    button->set(button, TAG_USER_DATA, &data);

    bool outerOpenDuringInner = false;
    // QueueDriver removes a step from the queue before running it, so the inner panel opened
    // during this step takes the next one. Returning false cancels the outer panel, hence the 0
    // from open.
    driver.steps.push_back([&](PanelView &v) {
        EXPECT_EQ(v.title(), "outer");
        // operate() calls the handler directly: the inner panel has been opened, answered and
        // destroyed by the time it returns.
        EXPECT_TRUE(v.find("go").operate());
        return false;
    });
    driver.steps.push_back([&](PanelView &v) {
        EXPECT_EQ(v.title(), "inner");
        outerOpenDuringInner = outer->view->isOpen();
        return true;
    });
    EXPECT_EQ(ps->open(outer, PANEL_OPEN_MODAL), 0);
    EXPECT_EQ(nested.opened, 1);
    EXPECT_EQ(nested.innerResult, 1);
    EXPECT_TRUE(outerOpenDuringInner);
    EXPECT_FALSE(outer->view->isOpen());
    // The inner panel's events must all lie between the opening and closing of the outer one.
    // There is no "destroy outer" yet because the list is compared before that call.
    const std::vector<std::string> events = {"create outer", "open outer", "create inner",
                                             "open inner", "close inner ok", "destroy inner",
                                             "close outer cancel"};
    EXPECT_EQ(host.events(), events);
    EXPECT_TRUE(host.faults().empty());
    ps->destroy(outer);
    EXPECT_EQ(host.livePanels(), 0u);
}

TEST_F(Services, ADriverFailureCancelsWithoutUnwindingIntoTheCaller)
{
    Panel *p = ps->create("throws", nullptr);
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // which does not convert to a Step.
    driver.steps.push_back([](PanelView &) -> bool { throw std::runtime_error("driver broke"); });
    // The exception must stop at the host, as the caller is a module using a C interface. It sees
    // an ordinary cancel, while the exception's text is kept in the fault.
    EXPECT_EQ(ps->open(p, PANEL_OPEN_MODAL), 0);
    ASSERT_EQ(host.faults().size(), 1u);
    EXPECT_NE(host.faults()[0].find("driver broke"), std::string::npos);
    EXPECT_FALSE(p->view->isOpen());
    ps->destroy(p);
}

TEST_F(Services, OnlyOneHostAtATime)
{
    // The fixture's own host is already alive, so constructing a second one must throw, even with
    // a driver of its own.
    QueueDriver other;
    EXPECT_THROW(standin::PanelHost second(other), std::logic_error);
}

TEST_F(Services, DumpShowsEachControlAsTheModuleLeftIt)
{
    Panel *p = ps->create("Dump \"me\"", nullptr);
    // The null pointer ends the list, as no count is passed.
    const char *items[] = {" A ", " B ", nullptr};
    desc = {};
    desc.type = VALUE_CHOICE;
    desc.u.choice.items = items;
    ps->addControl(p, "ChoiceControl", &desc, "Pick :");
    desc = {};
    desc.type = VALUE_SCENE_ITEM;
    desc.u.item.global = noServices;
    ps->addControl(p, "LWListControl", &desc, "Obj :");
    add(p, "MiniRGBControl", VALUE_INT_TRIPLE, "RGB :");
    standin::PanelView &v = *p->view;
    // Items count from 0, so 1 selects " B ", while the scene item control holds an object's id: 7
    // is Plane.
    v.control(0).setInt(1);
    v.control(1).setInt(7);
    v.control(2).setTriple({1, 2, 3});
    std::ostringstream out;
    // The expected text also fixes the escaping of quotes in the title, the spaces kept around
    // item names, and a height marked as default because none was set.
    standin::printPanel(out, v);
    EXPECT_EQ(out.str(),
              "panel \"Dump \\\"me\\\"\" height=default(84)\n"
              "  1 ChoiceControl \"Pick :\" x=10 y=8 w=112 h=20 label=48 value=1 \" B \"\n"
              "  2 LWListControl \"Obj :\" x=10 y=32 w=200 h=20 label=40 value=7 \"Plane\"\n"
              "  3 MiniRGBControl \"RGB :\" x=10 y=56 w=184 h=20 label=40 value=1 2 3\n");
    // Neither value selects anything: the list has only items 0 and 1, and no object has id 0. The
    // controls keep the numbers as given, and the description says what is amiss.
    v.control(0).setInt(5);
    v.control(1).setInt(0);
    EXPECT_EQ(standin::describeValue(v.control(0)), "5 (no such item)");
    EXPECT_EQ(standin::describeValue(v.control(1)), "0 (none)");
    ps->destroy(p);
}

} // namespace
