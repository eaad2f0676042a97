// "LWPanelServices" for the stand-in host: modal panels, the eight control
// classes the module adds, tagged values in and out, handlers called on the
// caller's thread, and nested sub-panels opened from a handler.
//
// The host never shows anything itself: every panelOpen hands the panel to a
// PanelDriver, which plays the user (a script now, an interactive editor
// later) and answers OK or Cancel. The module's side never changes with the
// driver.
//
//   struct Answer : standin::PanelDriver {
//       bool runModal(standin::PanelView &panel) override {
//           panel.find("Horizon Height :").setInt(40);
//           return true;                                   // OK
//       }
//   } driver;
//   standin::PanelHost panels(driver, {{7, "Plane"}});      // the scene's objects
//   lookup["LWPanelServices"] = panels.services();
//
// Only one PanelHost may exist at a time in a process: panelCreate takes no
// context, so the services find their host through one current-host pointer.
// Everything the module does against the interface contract (a wrong value
// record for a tag, an unknown tag or class, a control of another panel) is
// recorded in faults() and otherwise ignored, so tests can insist on none.
#ifndef STANDIN_PANELS_PANEL_SERVICES_H
#define STANDIN_PANELS_PANEL_SERVICES_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/lw_panels.h"
#include "standin/core/quote.h"
#include "standin/panels/control_traits.h"

namespace standin {

class PanelControl;
class PanelView;
class PanelHost;

}

// The host's side of the module's opaque handle.
struct Panel {
    standin::PanelView *view;
};

namespace standin {

// "FileButtonControl", "NumControl", ... as the module names them.
std::string_view className(ControlClass kind);

std::optional<ControlClass> classFromName(std::string_view name);

struct SceneObject {
    ItemId id;
    std::string name;
};

// x is the left edge of the label; the field starts labelWidth to the right.
// width includes the label.
struct Geometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t labelWidth = 0;
};

// What the host gives a control before the module moves it.
using Placement = std::function<Geometry(const PanelView &panel, ControlClass kind,
                                         const std::string &label, std::size_t index)>;

class PanelControl {
public:
    PanelControl(PanelView &panel, ControlClass kind, std::string label, const ControlDesc &desc,
                 const std::vector<SceneObject> &objects, std::size_t index);

    ControlClass kind() const { return kind_; }
    const std::string &label() const { return label_; }
    std::size_t index() const { return index_; } // creation order from 0
    const Geometry &geometry() const { return geometry_; }
    Geometry &geometry() { return geometry_; }
    PanelView &panel() const { return panel_; }
    // What the module holds; the host finds the control again by it.
    Control *record() { return &record_; }

    // The value as the module left it or the user set it. Choices and item
    // lists keep any integer, also one outside their items.
    int32_t intValue() const { return intValue_; }
    double floatValue() const { return floatValue_; }
    const std::array<int32_t, 3> &triple() const { return triple_; }
    const std::string &text() const { return text_; }

    // Choice and pop-up texts as the module's list reads now (it must stay
    // valid until the panel is destroyed); for an item list the names of the
    // objects it offers.
    std::vector<std::string> items() const;
    const std::vector<SceneObject> &objects() const { return objects_; }

    // The user's edits; each throws std::logic_error for a control of
    // another kind. None calls the handler: operate() does.
    void setInt(int32_t value);
    void setFloat(double value);
    void setTriple(const std::array<int32_t, 3> &value);
    void setText(std::string value);

    bool hasHandler() const { return handler_ != nullptr; }
    // Calls the module's handler with the control and its user data, as the
    // host does when the user operates the control; false when there is none.
    bool operate();

    // Tag access from the module.
    void get(int32_t tag, ControlValue *value);
    void set(int32_t tag, const ControlValue *value);

private:
    bool expectRecord(int32_t tag, const ControlValue *value, int32_t type);
    // Where the attribute a tag other than TAG_VALUE names is kept, for get
    // and set alike; nothing for an unknown tag.
    using AttributeField = std::variant<int32_t *, ControlEventFunc **, void **>;
    std::optional<AttributeField> attribute(int32_t tag);
    // get and set: the same checks and the same fields, copied into the
    // module's record (Get) or out of it.
    template <bool Get, typename Record>
    void exchange(int32_t tag, Record *value);
    void requireKind(bool ok, const char *what) const;

    Control record_;
    PanelView &panel_;
    ControlClass kind_;
    std::string label_;
    std::size_t index_;
    Geometry geometry_;
    const char **items_ = nullptr;
    int32_t layout_ = 0;
    std::vector<SceneObject> objects_;
    int32_t intValue_ = 0;
    double floatValue_ = 0.0;
    std::array<int32_t, 3> triple_{};
    std::string text_;
    ControlEventFunc *handler_ = nullptr;
    void *userData_ = nullptr;
};

class PanelView {
public:
    PanelView(PanelHost &host, std::string title);
    PanelView(const PanelView &) = delete;
    PanelView &operator=(const PanelView &) = delete;

    const std::string &title() const { return title_; }
    PanelHost &host() const { return host_; }
    Panel *handle() { return &handle_; }

    std::size_t size() const { return controls_.size(); }
    PanelControl &control(std::size_t index) const { return *controls_.at(index); }

    // Controls labelled exactly so, in creation order.
    std::vector<PanelControl *> findAll(std::string_view label) const;
    // The one control with this label; std::logic_error when there is none
    // or more than one.
    PanelControl &find(std::string_view label) const;

    // The height the module set (attribute 3), if it set one.
    std::optional<int32_t> height() const { return height_; }
    // What the host would use without one: below the lowest control.
    int32_t defaultHeight() const;
    int drawCount() const { return draws_; }
    bool isOpen() const { return open_; }

private:
    friend class PanelHost;
    friend struct Trampolines;

    PanelHost &host_;
    std::string title_;
    Panel handle_;
    std::vector<std::unique_ptr<PanelControl>> controls_;
    std::optional<int32_t> height_;
    int draws_ = 0;
    bool open_ = false;
};

class PanelDriver {
public:
    virtual ~PanelDriver() = default;
    // Plays the user on an open panel; true closes it with OK, false with
    // Cancel. A handler operated from here may open a nested panel, which
    // comes back here before this call returns.
    virtual bool runModal(PanelView &panel) = 0;
};

class PanelHost {
public:
    explicit PanelHost(PanelDriver &driver, std::vector<SceneObject> objects = {});
    ~PanelHost();
    PanelHost(const PanelHost &) = delete;
    PanelHost &operator=(const PanelHost &) = delete;

    // The "LWPanelServices" record.
    PanelServices *services() { return &services_; }

    // One control a row, 20 units high, 24 apart from y = 8, at x = 10; the
    // label 8 units a character (none for a bool button, whose label is on
    // the button); the field wide by class.
    static Geometry defaultPlacement(const PanelView &panel, ControlClass kind,
                                     const std::string &label, std::size_t index,
                                     const ControlDesc &desc);
    void setPlacement(Placement placement) { placement_ = std::move(placement); }
    const Placement &placement() const { return placement_; }

    const std::vector<SceneObject> &objects() const { return objects_; }
    void setObjects(std::vector<SceneObject> objects) { objects_ = std::move(objects); }

    // Breaches of the interface contract by the module, in order.
    const std::vector<std::string> &faults() const { return faults_; }
    void fault(std::string message) { faults_.push_back(std::move(message)); }

    // "create T", "open T", "close T ok|cancel", "draw T", "destroy T".
    const std::vector<std::string> &events() const { return events_; }

    // Panels created and not yet destroyed.
    std::size_t livePanels() const { return panels_.size(); }

private:
    friend struct Trampolines;

    PanelDriver &driver_;
    std::vector<SceneObject> objects_;
    Placement placement_;
    PanelServices services_{};
    std::vector<std::unique_ptr<PanelView>> panels_;
    std::vector<std::string> faults_;
    std::vector<std::string> events_;
};

// One line per control: index from 1, class, label, geometry and value, as
// the module left them.
void printPanel(std::ostream &out, const PanelView &panel);

// The value of a control as printPanel shows it: `3`, `1.5`, `255 0 0`,
// `2 " 5x5 "`, `7 "Plane"`, `0 (none)`, `"out.hud"`.
std::string describeValue(const PanelControl &control);

} // namespace standin

#endif
