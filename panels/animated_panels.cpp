/* The four live item families, each edited in one sub-panel: a table of
 * controls bound to their settings, and a row of the layout table.
 *
 * Every layout takes the row height h and the first row's y from the
 * panel's first control as the host placed it; a row's controls all get
 * the row's y, and a group side by side puts each control at the previous
 * one's x plus its width. */
#include "panels/control_records.h"
#include "panels/main_panel.h"
#include "render/scale.h"

enum { ANIMATED_MAX_CONTROLS = 30 };

enum { BLINKER_CONTROLS = 6, METER_CONTROLS = 10, RADAR_CONTROLS = 18, COORD_CONTROLS = 13 };

struct AnimatedPanel {
    const char *title;
    HudField fields[ANIMATED_MAX_CONTROLS];
    int count;
};

/* Places controls[first, first + count) side by side from x on row y. */
static void placeFrom(Control **controls, int first, int count, int32_t x, int32_t y)
{
    for (int k = first; k < first + count; ++k) {
        hudSetInt(controls[k], TAG_X, x);
        hudSetInt(controls[k], TAG_Y, y);
        x = hudAddWrap(x, hudGetInt(controls[k], TAG_WIDTH));
    }
}

/* One row of a group: `count` controls from `first`, side by side from the
 * x that control `xFrom` reports at that moment (the row's own first control
 * keeps the x the host gave it), or from x = 0 when xFrom is -1. */
struct LayoutRow {
    int first, count, xFrom;
};

enum { LAYOUT_MAX_ROWS = 8 };

/* A panel's rows: its controls fall into `groups` groups of `groupControls`
 * (one per blinker or meter), each laid out by the same rows, every row h
 * below the one before. The panel is trunc(heightInRows * h) high, h of the
 * first control. */
struct PanelLayout {
    int groups, groupControls;
    bool heightPerGroup; // each group's first control sets the step into and through it
    double heightInRows;
    LayoutRow rows[LAYOUT_MAX_ROWS];
};

static const PanelLayout blinkersLayout = {
    HUD_ITEMS, BLINKER_CONTROLS, false, 10.5, {{0, 5, 0}, {5, 1, 1}}};
static const PanelLayout metersLayout = {
    HUD_METERS, METER_CONTROLS, true, 12.0, {{0, 6, 0}, {6, 1, -1}, {7, 3, -1}}};
static const PanelLayout radarLayout = {
    1, RADAR_CONTROLS, false, 11.0,
    {{0, 6, 0}, {6, 1, -1}, {7, 2, -1}, {9, 2, -1}, {11, 2, -1}, {13, 2, -1}, {15, 2, -1},
     {17, 1, -1}}};
static const PanelLayout coordsLayout = {
    1, COORD_CONTROLS, false, 9.0, {{0, 2, 0}, {2, 1, -1}, {3, 1, -1}, {4, 3, -1}, {7, 3, -1},
                                    {10, 3, -1}}};

/* Lays the controls out and returns the panel height. */
static int32_t layOut(const PanelLayout *layout, Control **c)
{
    const int32_t firstH = hudGetInt(c[0], TAG_HEIGHT);
    int32_t h = firstH;
    int32_t y = hudGetInt(c[0], TAG_Y);
    bool firstRow = true;
    for (int g = 0; g < layout->groups; ++g) {
        Control **group = c + g * layout->groupControls;
        if (layout->heightPerGroup)
            h = hudGetInt(group[0], TAG_HEIGHT);
        for (const LayoutRow &row : layout->rows) {
            if (row.count == 0)
                break;
            if (!firstRow)
                y = hudAddWrap(y, h);
            firstRow = false;
            int32_t x = row.xFrom < 0 ? 0 : hudGetInt(group[row.xFrom], TAG_X);
            placeFrom(group, row.first, row.count, x, y);
        }
    }
    return hudTruncToInt(layout->heightInRows * firstH);
}

static const char *const toggleLabels[] = {"Blinker 1", "Blinker 2", "Blinker 3", "Blinker 4",
                                           "Meter 1",   "Meter 2",   "Meter 3"};
static const char *const scanLabels[HUD_SCANS] = {"Scan 1:", "Scan 2:", "Scan 3:", "Scan 4:",
                                                  "Scan 5:", "Scan 6:", "Scan 7:", "Scan 8:"};
static const char *const coordLabels[HUD_COORDS] = {"X Coord", "Y Coord", "Z Coord"};

static void add(AnimatedPanel *p, HudControlKind kind, const char *label, void *field,
                const char **items = nullptr)
{
    p->fields[p->count++] = {kind, label, items, field, nullptr};
}

struct ChoiceLists {
    const char *direction[3] = {" H ", " V ", nullptr};
    const char *axis[4] = {" X ", " Y ", " Z ", nullptr};
    const char *scanPlane[4] = {" X/Z ", " X/Y ", " Y/Z ", nullptr};
    const char *digits[4] = {" 0000 ", " 000000 ", " 00000000 ", nullptr};
};

/* The panel table of family `choice`, bound to s; its layout, or null for
 * a choice outside 0 to 3. */
static const PanelLayout *bindPanel(int32_t choice, HudSettings *s, ChoiceLists *lists, AnimatedPanel *p)
{
    p->count = 0;
    switch (choice) {
    case 0:
        p->title = "H.U.D Animated Blinkers";
        for (int i = 0; i < HUD_ITEMS; ++i) {
            add(p, HUD_CTL_BOOL, toggleLabels[i], &s->blinkerOn[i]);
            add(p, HUD_CTL_NUM, "X :", &s->blinker[i].x);
            add(p, HUD_CTL_NUM, "Y :", &s->blinker[i].y);
            add(p, HUD_CTL_NUM, "S :", &s->blinker[i].s);
            add(p, HUD_CTL_NUM, "Blink Rate :", &s->blinker[i].rate);
            add(p, HUD_CTL_RGB, "RGB :", &s->blinkerRgb[i]);
        }
        return &blinkersLayout;
    case 1:
        p->title = "H.U.D Meters";
        for (int m = 0; m < HUD_METERS; ++m) {
            add(p, HUD_CTL_BOOL, toggleLabels[HUD_ITEMS + m], &s->meterOn[m]);
            add(p, HUD_CTL_NUM, "X :", &s->meter[m].x);
            add(p, HUD_CTL_NUM, "Y :", &s->meter[m].y);
            add(p, HUD_CTL_NUM, "M :", &s->meter[m].length);
            add(p, HUD_CTL_NUM, "T :", &s->meter[m].thickness);
            add(p, HUD_CTL_CHOICE, "D :", &s->meter[m].direction, lists->direction);
            add(p, HUD_CTL_RGB, "RGB :", &s->meterRgb[m]);
            add(p, HUD_CTL_ITEM, "Meter Control :", &s->meterItem[m]);
            add(p, HUD_CTL_CHOICE, "Axis :", &s->meterAxis[m], lists->axis);
            add(p, HUD_CTL_FLOAT, "Divide by :", &s->meterDivide[m]);
        }
        return &metersLayout;
    case 2:
        p->title = "H.U.D Radar";
        add(p, HUD_CTL_BOOL, "Activate Radar", &s->radarOn);
        add(p, HUD_CTL_NUM, "CX :", &s->radarCx);
        add(p, HUD_CTL_NUM, "CY :", &s->radarCy);
        add(p, HUD_CTL_NUM, "R :", &s->radarR);
        add(p, HUD_CTL_NUM, "SA :", &s->radarSa);
        add(p, HUD_CTL_NUM, "TL :", &s->radarTl);
        add(p, HUD_CTL_RGB, "RGB :", &s->radarRgb);
        add(p, HUD_CTL_CHOICE, "Scan Axis :", &s->radarAxis, lists->scanPlane);
        add(p, HUD_CTL_FLOAT, "Scan Range (Unit Divide) :", &s->radarRange);
        for (int k = 0; k < HUD_SCANS; ++k)
            add(p, HUD_CTL_ITEM, scanLabels[k], &s->radarScan[k]);
        add(p, HUD_CTL_NUM, "Scan Dot Size:", &s->radarDot);
        return &radarLayout;
    case 3:
        p->title = "H.U.D Coordinate display";
        add(p, HUD_CTL_ITEM, "Control Obj :", &s->coordItem);
        add(p, HUD_CTL_FLOAT, "Divide by :", &s->coordDivide);
        add(p, HUD_CTL_CHOICE, "Decimal Places :", &s->coordDigits, lists->digits);
        add(p, HUD_CTL_RGB, "RGB :", &s->coordRgb);
        for (int n = 0; n < HUD_COORDS; ++n) {
            add(p, HUD_CTL_BOOL, coordLabels[n], &s->coordOn[n]);
            add(p, HUD_CTL_NUM, "X :", &s->coordX[n]);
            add(p, HUD_CTL_NUM, "Y :", &s->coordY[n]);
        }
        return &coordsLayout;
    default:
        return nullptr;
    }
}

int32_t hudAnimatedItemsEvent(Control *control, void *data)
{
    PanelContext *context = static_cast<PanelContext *>(data);
    PanelServices *services = context->services;
    ChoiceLists lists; // the host may keep these until the sub-panel is destroyed
    AnimatedPanel table;
    const PanelLayout *layout =
        bindPanel(hudGetInt(control, TAG_VALUE), context->settings, &lists, &table);
    if (layout) {
        Panel *panel = services->create(table.title, nullptr);
        hudAddFields(services, panel, table.fields, table.count);

        Control *controls[ANIMATED_MAX_CONTROLS];
        int found = 0;
        for (Control *c = services->nextControl(panel, nullptr); c && found < table.count;
             c = services->nextControl(panel, c))
            controls[found++] = c;
        int32_t height = 0;
        if (found == table.count) // a host that refused an add gets no layout
            height = layOut(layout, controls);
        hudPushFields(services, panel, table.fields, table.count, nullptr);
        services->set(panel, PANEL_HEIGHT, &height);
        if (services->open(panel, PANEL_OPEN_MODAL))
            hudPullFields(services, panel, table.fields, table.count);
        services->destroy(panel);
    }
    services->draw(context->mainPanel, PANEL_DRAW_REFRESH);
    return 0;
}
