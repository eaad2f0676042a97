/* The five static item families, each edited in one sub-panel built from a
 * row of the family table: a colour control, then four rows of a toggle and
 * the item's fields. */
#include <stddef.h>

#include "panels/control_records.h"
#include "panels/main_panel.h"
#include "render/scale.h"

enum { STATIC_FAMILIES = 5, STATIC_MAX_FIELDS = 5 };
enum { STATIC_MAX_CONTROLS = 1 + HUD_ITEMS * (1 + STATIC_MAX_FIELDS) };

/* Where a family lives in HudSettings: its switches, its four item records
 * (whose shown fields are consecutive int32_t from the record's start) and
 * its colour. */
struct StaticFamily {
    const char *title;
    const char *colourLabel;
    const char *toggleLabels[HUD_ITEMS];
    int fieldCount;
    const char *fieldLabels[STATIC_MAX_FIELDS];
    size_t switchOffset;
    size_t itemOffset;
    size_t itemSize;
    size_t colourOffset;
};

static_assert(offsetof(HudLineItem, endY) == 3 * sizeof(int32_t), "line fields in order");
static_assert(offsetof(HudBox, w) == 3 * sizeof(int32_t), "box fields in order");
static_assert(offsetof(HudCircleItem, r) == 2 * sizeof(int32_t), "circle fields in order");
static_assert(offsetof(HudTransparentBoxItem, t) == 4 * sizeof(int32_t), "tbox fields in order");

#define FAMILY(sw, item, colour) \
    offsetof(HudSettings, sw), offsetof(HudSettings, item), sizeof(HudSettings::item[0]), \
        offsetof(HudSettings, colour)

static const StaticFamily families[STATIC_FAMILIES] = {
    {"H.U.D Lines", "Lines RGB :", {"Line 1", "Line 2", "Line 3", "Line 4"},
     4, {"SX :", "SY :", "EX :", "EY :"}, FAMILY(lineOn, line, lineRgb)},
    {"H.U.D Boxes", "Boxes RGB :", {"Box 1", "Box 2", "Box 3", "Box 4"},
     4, {"X :", "Y :", "H :", "W :"}, FAMILY(boxOn, box, boxRgb)},
    // circle[i].spare follows r in the record but is not on the panel
    {"H.U.D Circles", "Circles RGB :", {"Circle 1", "Circle 2", "Circle 3", "Circle 4"},
     3, {"X :", "Y :", "R :"}, FAMILY(circleOn, circle, circleRgb)},
    {"H.U.D Crosses", "Cross RGB :", {"Cross 1", "Cross 2", "Cross 3", "Cross 4"},
     4, {"X :", "Y :", "H :", "W :"}, FAMILY(crossOn, cross, crossRgb)},
    {"H.U.D Transparent Boxes", "T/box RGB :", {"TBox 1", "TBox 2", "TBox 3", "TBox 4"},
     5, {"X :", "Y :", "H :", "W :", "T% :"}, FAMILY(tboxOn, tbox, tboxRgb)},
};

#undef FAMILY

static void *at(HudSettings *s, size_t offset)
{
    return reinterpret_cast<char *>(s) + offset;
}

/* The family's controls in creation order, bound to their settings. */
static int bindFamily(const StaticFamily *f, HudSettings *s, HudField *fields)
{
    int n = 0;
    fields[n++] = {HUD_CTL_RGB, f->colourLabel, nullptr, at(s, f->colourOffset), nullptr};
    for (int i = 0; i < HUD_ITEMS; ++i) {
        fields[n++] = {HUD_CTL_BOOL, f->toggleLabels[i], nullptr,
                       at(s, f->switchOffset + i * sizeof(int32_t)), nullptr};
        for (int j = 0; j < f->fieldCount; ++j)
            fields[n++] = {HUD_CTL_NUM, f->fieldLabels[j], nullptr,
                           at(s, f->itemOffset + i * f->itemSize + j * sizeof(int32_t)), nullptr};
    }
    return n;
}

/* Gives every control its value and lays the rows out: the colour control
 * stays where the host put it and sets the row step H; each toggle keeps its
 * x, one row H below the last, with the fields edge to edge after it.
 * Returns the panel height, trunc(H x 7.5). */
static int32_t layOutFamily(PanelServices *services, Panel *panel, const HudField *fields,
                            int fieldCount)
{
    Control *c = services->nextControl(panel, nullptr);
    if (!c)
        return 0;
    hudSetTriple(c, static_cast<const HudColour *>(fields[0].field));
    int32_t rowStep = hudGetInt(c, TAG_HEIGHT);
    int32_t y = hudGetInt(c, TAG_Y);
    int index = 1;
    for (int i = 0; i < HUD_ITEMS; ++i) {
        y = hudAddWrap(y, rowStep);
        c = services->nextControl(panel, c);
        if (!c)
            break;
        hudSetInt(c, TAG_VALUE, *static_cast<const int32_t *>(fields[index++].field));
        int32_t x = hudGetInt(c, TAG_X);
        int32_t nextX = hudAddWrap(x, hudGetInt(c, TAG_WIDTH));
        hudSetInt(c, TAG_X, x);
        hudSetInt(c, TAG_Y, y);
        for (int j = 0; j < fieldCount; ++j) {
            c = services->nextControl(panel, c);
            if (!c)
                break;
            hudSetInt(c, TAG_VALUE, *static_cast<const int32_t *>(fields[index++].field));
            hudSetInt(c, TAG_X, nextX);
            hudSetInt(c, TAG_Y, y);
            nextX = hudAddWrap(nextX, hudGetInt(c, TAG_WIDTH));
        }
    }
    return hudTruncToInt(rowStep * 7.5);
}

int32_t hudStaticItemsEvent(Control *control, void *data)
{
    PanelContext *context = static_cast<PanelContext *>(data);
    PanelServices *services = context->services;
    int32_t choice = hudGetInt(control, TAG_VALUE);
    if (choice >= 0 && choice < STATIC_FAMILIES) {
        const StaticFamily *family = &families[choice];
        HudField fields[STATIC_MAX_CONTROLS];
        int count = bindFamily(family, context->settings, fields);

        Panel *panel = services->create(family->title, nullptr);
        hudAddFields(services, panel, fields, count);
        int32_t height = layOutFamily(services, panel, fields, family->fieldCount);
        services->set(panel, PANEL_HEIGHT, &height);
        if (services->open(panel, PANEL_OPEN_MODAL))
            hudPullFields(services, panel, fields, count);
        services->destroy(panel);
    }
    services->draw(context->mainPanel, PANEL_DRAW_REFRESH);
    return 0;
}
