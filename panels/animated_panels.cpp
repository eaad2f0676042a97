/* The four live item families, each edited in one sub-panel: a table of
 * controls bound to their settings, and a row layout of its own.
 *
 * Every layout takes the row height h and the first row's y from the
 * panel's first control as the host placed it; a row's controls all get
 * the row's y, and a group side by side puts each control at the previous
 * one's x plus its width. */
#include "panels/control_records.h"
#include "panels/main_panel.h"

enum { ANIMATED_MAX_CONTROLS = 30 };

enum { BLINKER_CONTROLS = 6, METER_CONTROLS = 10, RADAR_CONTROLS = 18, COORD_CONTROLS = 13 };

struct AnimatedPanel {
    const char *title;
    HudField fields[ANIMATED_MAX_CONTROLS];
    int count;
};

/* Places controls[first, first + count) side by side from x on row y and
 * returns the x after the last. */
static int32_t placeFrom(Control **controls, int first, int count, int32_t x, int32_t y)
{
    for (int k = first; k < first + count; ++k) {
        hudSetInt(controls[k], TAG_X, x);
        hudSetInt(controls[k], TAG_Y, y);
        x = hudAddWrap(x, hudGetInt(controls[k], TAG_WIDTH));
    }
    return x;
}

/* Keeps the control at the x the host gave it, moves it to row y, and
 * returns its right edge. */
static int32_t placeKept(Control *control, int32_t y)
{
    int32_t x = hudGetInt(control, TAG_X);
    return placeFrom(&control, 0, 1, x, y);
}

static int32_t layOutBlinkers(Control **c)
{
    int32_t h = hudGetInt(c[0], TAG_HEIGHT);
    int32_t y = hudGetInt(c[0], TAG_Y);
    for (int i = 0; i < HUD_ITEMS; ++i, y = hudAddWrap(y, h)) {
        Control **row = c + i * BLINKER_CONTROLS;
        placeFrom(row, 1, 4, placeKept(row[0], y), y);
        y = hudAddWrap(y, h);
        // under the blinker's "X :", wherever the host let it land
        placeFrom(row, 5, 1, hudGetInt(row[1], TAG_X), y);
    }
    return hudTruncate(10.5 * h);
}

static int32_t layOutMeters(Control **c)
{
    int32_t firstH = hudGetInt(c[0], TAG_HEIGHT);
    int32_t y = hudGetInt(c[0], TAG_Y);
    for (int m = 0; m < HUD_METERS; ++m) {
        Control **row = c + m * METER_CONTROLS;
        int32_t h = hudGetInt(row[0], TAG_HEIGHT); // each meter's switch sets its own step
        if (m > 0)
            y = hudAddWrap(y, h);
        placeFrom(row, 1, 5, placeKept(row[0], y), y);
        y = hudAddWrap(y, h);
        placeFrom(row, 6, 1, 0, y);
        y = hudAddWrap(y, h);
        placeFrom(row, 7, 3, 0, y);
    }
    return hudTruncate(12.0 * firstH);
}

static int32_t layOutRadar(Control **c)
{
    int32_t h = hudGetInt(c[0], TAG_HEIGHT);
    int32_t y = hudGetInt(c[0], TAG_Y);
    placeFrom(c, 1, 5, placeKept(c[0], y), y);
    y = hudAddWrap(y, h);
    placeFrom(c, 6, 1, 0, y);
    y = hudAddWrap(y, h);
    placeFrom(c, 7, 2, 0, y);
    for (int pair = 0; pair < HUD_SCANS / 2; ++pair) {
        y = hudAddWrap(y, h);
        placeFrom(c, 9 + 2 * pair, 2, 0, y);
    }
    y = hudAddWrap(y, h);
    placeFrom(c, 17, 1, 0, y);
    return hudTruncate(11.0 * h);
}

static int32_t layOutCoords(Control **c)
{
    int32_t h = hudGetInt(c[0], TAG_HEIGHT);
    int32_t y = hudGetInt(c[0], TAG_Y);
    placeFrom(c, 1, 1, placeKept(c[0], y), y);
    y = hudAddWrap(y, h);
    placeFrom(c, 2, 1, 0, y);
    y = hudAddWrap(y, h);
    placeFrom(c, 3, 1, 0, y);
    for (int n = 0; n < HUD_COORDS; ++n) {
        y = hudAddWrap(y, h);
        placeFrom(c, 4 + 3 * n, 3, 0, y);
    }
    return hudTruncate(9.0 * h);
}

typedef int32_t LayOutFunc(Control **controls);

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
static LayOutFunc *bindPanel(int32_t choice, HudSettings *s, ChoiceLists *lists, AnimatedPanel *p)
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
        return layOutBlinkers;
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
        return layOutMeters;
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
        return layOutRadar;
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
        return layOutCoords;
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
    LayOutFunc *layOut = bindPanel(hudGetInt(control, TAG_VALUE), context->settings, &lists, &table);
    if (layOut) {
        Panel *panel = services->create(table.title, nullptr);
        hudAddFields(services, panel, table.fields, table.count);

        Control *controls[ANIMATED_MAX_CONTROLS];
        int found = 0;
        for (Control *c = services->nextControl(panel, nullptr); c && found < table.count;
             c = services->nextControl(panel, c))
            controls[found++] = c;
        int32_t height = 0;
        if (found == table.count) // a host that refused an add gets no layout
            height = layOut(controls);
        hudPushFields(services, panel, table.fields, table.count, nullptr);
        services->set(panel, PANEL_HEIGHT, &height);
        if (services->open(panel, PANEL_OPEN_MODAL))
            hudPullFields(services, panel, table.fields, table.count);
        services->destroy(panel);
    }
    services->draw(context->mainPanel, PANEL_DRAW_REFRESH);
    return 0;
}
