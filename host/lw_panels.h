/* The renderer's panel services ("LWPanelServices"), as far as this module
 * uses them: modal panels, controls added by class name, and values moved
 * in and out through tagged value records.
 *
 * A panel is an opaque host handle. A control is a record whose first slots
 * are the operations below; the host keeps its own data behind them, so the
 * module only ever passes the control back. lw_abi_check.h pins the sizes
 * and offsets the two sides rely on.
 */
#ifndef HOST_LW_PANELS_H
#define HOST_LW_PANELS_H

#include <stdint.h>

#include "host/lw_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Panel Panel;
typedef struct Control Control;

/* Value and description type codes. */
enum {
    VALUE_STRING = 1,
    VALUE_INTEGER = 2,
    VALUE_FLOAT = 3,
    VALUE_INT_TRIPLE = 5,
    VALUE_BOOLEAN = 8,
    VALUE_CHOICE = 9,
    VALUE_SCENE_ITEM = 16
};

/* Control tags. Tag 4 moves the control's value in the record of its kind;
 * every other tag moves an integer (pointer-wide, since tags 14 and 16
 * carry a function and a pointer). */
enum {
    TAG_X = 0,
    TAG_Y = 1,
    TAG_WIDTH = 2,
    TAG_HEIGHT = 3,
    TAG_VALUE = 4,
    TAG_LABEL_WIDTH = 9,
    TAG_EVENT = 14,
    TAG_USER_DATA = 16
};

enum { PANEL_HEIGHT = 3 };          /* panelSet attribute */
enum { PANEL_OPEN_MODAL = 3 };      /* panelOpen flags */
enum { PANEL_DRAW_REFRESH = 3 };    /* panelDraw mode */

typedef struct ControlIntValue {
    int32_t type;       /* VALUE_INTEGER */
    intptr_t value;
} ControlIntValue;

typedef struct ControlFloatValue {
    int32_t type;       /* VALUE_FLOAT */
    double value;
} ControlFloatValue;

typedef struct ControlTripleValue {
    int32_t type;       /* VALUE_INT_TRIPLE */
    int32_t value[3];
} ControlTripleValue;

typedef struct ControlStringValue {
    int32_t type;       /* VALUE_STRING */
    char *buffer;       /* the host writes at most bufferSize bytes, zero included */
    int32_t bufferSize;
} ControlStringValue;

/* Any of the records above; 40 bytes whatever the kind. */
typedef union ControlValue {
    int32_t type;
    ControlIntValue intv;
    ControlFloatValue floatv;
    ControlTripleValue triple;
    ControlStringValue string;
    char size[40];
} ControlValue;

/* What a control is made of. The host copies what it needs while adding
 * the control; a choice's item list must stay valid until the panel is
 * destroyed. */
typedef struct ControlDesc {
    int32_t type;
    union {
        struct { int32_t width; } string;
        struct { const char **items; int32_t layout; } choice;
        struct { GlobalLookup *global; int32_t itemType; int32_t reserved0; int32_t reserved1; } item;
    } u;
} ControlDesc;

enum { CHOICE_LAYOUT_BUTTONS = 0, CHOICE_LAYOUT_POPUP = 2 };

/* Called on the host's thread when the user operates the control. */
typedef int32_t ControlEventFunc(Control *control, void *userData);

struct Control {
    void (*draw)(Control *control, int32_t mode);
    void (*get)(Control *control, int32_t tag, ControlValue *value);
    void (*set)(Control *control, int32_t tag, ControlValue *value);
};

typedef struct PanelServices {
    Panel *(*create)(const char *title, void *reserved);                        /* 0 */
    void (*destroy)(Panel *panel);                                              /* 1 */
    int32_t (*open)(Panel *panel, int32_t flags);                               /* 2: nonzero = OK */
    void (*reserved3)(void);                                                    /* 3 */
    void (*draw)(Panel *panel, int32_t mode);                                   /* 4 */
    void (*reserved5)(void);                                                    /* 5 */
    void (*reserved6)(void);                                                    /* 6 */
    void (*set)(Panel *panel, int32_t attribute, void *value);                  /* 7 */
    Control *(*addControl)(Panel *panel, const char *className, ControlDesc *desc,
                           const char *label);                                  /* 8 */
    Control *(*nextControl)(Panel *panel, Control *after);                      /* 9: null -> first */
} PanelServices;

#ifdef __cplusplus
}
#endif

#endif
