/*
 * Plays the host's side of the module's panel interface: C entry points look up the current host,
 * check the handles they get, then act on panels and controls that the host owns. A breach of the
 * contract becomes a text in the host's fault list. Opening a panel hands control to the driver,
 * which edits values and operates controls; a handler run that way may call back into these same
 * entry points, even to open another panel, before the first open returns. Values cross between
 * control and module through one shared get and set path that checks the record's type before
 * touching it.
 */
#include "standin/panels/panel_services.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace standin {

namespace {

// Set by the PanelHost constructor and cleared by its destructor, so null means that no host
// exists.
PanelHost *currentHost = nullptr;

// A choice list longer than this is taken for a missing terminator.
constexpr std::size_t maxChoiceItems = 256;

int32_t textWidth(std::string_view text)
{
    // Counts bytes, 8 units each: "Plane" gives 40. The cap of 1000 comes before the
    // multiplication, so the result is at most 8000 and the cast cannot overflow.
    return static_cast<int32_t>(8 * std::min<std::size_t>(text.size(), 1000));
}

// Names a control in fault and exception texts. The PanelControl constructor calls it too, so it
// may read only members set in the initialiser list: the panel, the kind and the label.
std::string who(const PanelControl &c)
{
    return std::string(className(c.kind())) + " " + quote(c.label()) + " of " +
           quote(c.panel().title());
}

} // namespace

std::string_view className(ControlClass kind)
{
    return traitsOf(kind).name;
}

std::optional<ControlClass> classFromName(std::string_view name)
{
    // A name without a traits entry gives nullopt here, which addControl turns into a fault.
    const ControlTraits *t = traitsNamed(name);
    return t ? std::optional(t->kind) : std::nullopt;
}

// The C side of the record: every entry point catches, since nothing may
// unwind into the module.
struct Trampolines {
    static PanelView *view(Panel *panel) { return panel ? panel->view : nullptr; }

    static bool live(PanelHost &host, Panel *panel, const char *operation)
    {
        PanelView *v = view(panel);
        // Compares addresses with the panels the host owns. A null handle gives a null view, which
        // matches no entry, so it is reported like a destroyed panel.
        bool found = std::any_of(host.panels_.begin(), host.panels_.end(),
                                 [&](const auto &p) { return p.get() == v; });
        if (!found)
            host.fault(std::string(operation) + " on a panel that does not exist");
        return found;
    }

    // Every entry point goes through here. The module may keep the record
    // past the panel host's life, so the host is looked for first, and a
    // call with none is said on standard error: there is nobody to record
    // its fault.
    static void guarded(const char *operation, const std::function<void(PanelHost &)> &body)
    {
        PanelHost *host = currentHost;
        if (!host) {
            std::fprintf(stderr, "hud: the module called %s with no panels to serve it\n",
                         operation);
            return;
        }
        // An exception thrown while the driver plays a panel also ends here. For a nested panel
        // the inner call catches it: the handler sees panelOpen return 0, as after Cancel, and the
        // outer panel plays on with the fault recorded.
        try {
            body(*host);
        } catch (const std::exception &e) {
            host->fault(std::string(operation) + ": " + e.what());
        } catch (...) {
            host->fault(std::string(operation) + ": unknown failure");
        }
    }

    // The control behind a record, found among the live panels' controls
    // rather than read through the record, which may be gone.
    static PanelControl *liveControl(PanelHost &host, Control *control, const char *operation)
    {
        if (!control) {
            host.fault(std::string(operation) + " of a null control");
            return nullptr;
        }
        // Searches every live panel, not just one, so that nextControl can tell a control of
        // another panel from a control that is gone.
        for (const auto &panel : host.panels_)
            for (const auto &c : panel->controls_)
                if (c->record() == control)
                    return c.get();
        host.fault(std::string(operation) + " of a control that does not exist");
        return nullptr;
    }

    static Panel *create(const char *title, void *)
    {
        Panel *result = nullptr;
        guarded("panelCreate", [&](PanelHost &host) {
            // The view is allocated on its own, so the handle inside it keeps its address when the
            // vector grows. A null title becomes an empty one.
            host.panels_.push_back(std::make_unique<PanelView>(host, title ? title : ""));
            result = host.panels_.back()->handle();
            host.events_.push_back("create " + host.panels_.back()->title());
        });
        return result;
    }

    static void destroy(Panel *panel)
    {
        guarded("panelDestroy", [&](PanelHost &host) {
            if (!live(host, panel, "panelDestroy"))
                return;
            PanelView *v = view(panel);
            if (v->open_)
                host.fault("panelDestroy of the open panel " + quote(v->title()));
            host.events_.push_back("destroy " + v->title());
            // Erasing frees the view and its controls, so the event that needs the title is
            // recorded before this. live() has already found the panel, so the search cannot come
            // back empty.
            host.panels_.erase(std::find_if(host.panels_.begin(), host.panels_.end(),
                                            [&](const auto &p) { return p.get() == v; }));
        });
    }

    // Plays the panel to its end on the caller's thread. The result is 1 for OK and 0 for Cancel,
    // and also 0 when the open is refused or the driver throws.
    static int32_t open(Panel *panel, int32_t flags)
    {
        int32_t result = 0;
        guarded("panelOpen", [&](PanelHost &host) {
            if (!live(host, panel, "panelOpen"))
                return;
            PanelView *v = view(panel);
            // Other flags are recorded as a fault, but the panel still opens modally.
            if (flags != PANEL_OPEN_MODAL)
                host.fault("panelOpen of " + quote(v->title()) + " with flags " +
                           std::to_string(flags));
            // A handler could ask for the panel it is running on; that call is refused and returns
            // 0, while the outer open goes on.
            if (v->open_) {
                host.fault("panelOpen of the already open panel " + quote(v->title()));
                return;
            }
            host.events_.push_back("open " + v->title());
            // Marked before the driver runs, because calls made by handlers during the play test
            // this flag.
            v->open_ = true;
            bool ok = false;
            try {
                ok = host.driver_.runModal(*v);
            } catch (...) {
                // Clears the mark before the exception goes on to guarded(), so the panel can be
                // opened again. No close event is recorded on this path.
                v->open_ = false;
                throw;
            }
            v->open_ = false;
            host.events_.push_back("close " + v->title() + (ok ? " ok" : " cancel"));
            result = ok ? 1 : 0;
        });
        return result;
    }

    static void draw(Panel *panel, int32_t mode)
    {
        guarded("panelDraw", [&](PanelHost &host) {
            if (!live(host, panel, "panelDraw"))
                return;
            PanelView *v = view(panel);
            if (mode != PANEL_DRAW_REFRESH)
                host.fault("panelDraw of " + quote(v->title()) + " with mode " +
                           std::to_string(mode));
            // Nothing is painted: a redraw is only counted and logged, and one with an unexpected
            // mode counts as well.
            ++v->draws_;
            host.events_.push_back("draw " + v->title());
        });
    }

    static void set(Panel *panel, int32_t attribute, void *value)
    {
        guarded("panelSet", [&](PanelHost &host) {
            if (!live(host, panel, "panelSet"))
                return;
            PanelView *v = view(panel);
            // The height is the one attribute taken. For another attribute, or a null value, the
            // earlier height stays as it was.
            if (attribute != PANEL_HEIGHT || !value) {
                host.fault("panelSet of " + quote(v->title()) + " with attribute " +
                           std::to_string(attribute));
                return;
            }
            int32_t height;
            // The module passes the address of an integer, not the integer itself; copying the
            // bytes asks nothing of its alignment.
            std::memcpy(&height, value, sizeof height);
            v->height_ = height;
        });
    }

    static Control *addControl(Panel *panel, const char *className, ControlDesc *desc,
                               const char *label)
    {
        Control *result = nullptr;
        guarded("panelAddControl", [&](PanelHost &host) {
            if (!live(host, panel, "panelAddControl"))
                return;
            PanelView *v = view(panel);
            std::string name = className ? className : "";
            std::string text = label ? label : "";
            auto kind = classFromName(name);
            if (!kind) {
                host.fault("panelAddControl of the unknown class " + quote(name));
                return;
            }
            if (!desc) {
                host.fault("panelAddControl of " + quote(text) + " without a description");
                return;
            }
            // The size is read before the control is added, so it serves as the new index: 0 for
            // the first control, 1 for the second. If the constructor throws, the list is
            // unchanged and the module gets null.
            v->controls_.push_back(std::make_unique<PanelControl>(*v, *kind, text, *desc,
                                                                  host.objects_, v->size()));
            result = v->controls_.back()->record();
        });
        return result;
    }

    // Lets the module walk a panel in creation order: a null start gives the first control, and a
    // null result ends the walk. Null also comes back after a fault or from an empty panel.
    static Control *nextControl(Panel *panel, Control *after)
    {
        Control *result = nullptr;
        guarded("panelNextControl", [&](PanelHost &host) {
            if (!live(host, panel, "panelNextControl"))
                return;
            PanelView *v = view(panel);
            if (!after) {
                if (v->size() > 0)
                    result = v->control(0).record();
                return;
            }
            PanelControl *c = liveControl(host, after, "panelNextControl");
            if (!c)
                return;
            if (&c->panel() != v) {
                host.fault("panelNextControl of " + quote(v->title()) +
                           " after a control of another panel");
                return;
            }
            // With three controls, index 1 leads to control 2, while index 2 fails the test (3 <
            // 3) and ends the walk.
            if (c->index() + 1 < v->size())
                result = v->control(c->index() + 1).record();
        });
        return result;
    }

    // Part of the record the module expects, but controls are not shown here, so the call leaves
    // no event and no fault.
    static void controlDraw(Control *, int32_t) {}

    // If the control is not found, the fault is recorded and the module's value record is left
    // untouched.
    static void controlGet(Control *control, int32_t tag, ControlValue *value)
    {
        guarded("controlGet", [&](PanelHost &host) {
            if (PanelControl *c = liveControl(host, control, "controlGet"))
                c->get(tag, value);
        });
    }

    static void controlSet(Control *control, int32_t tag, ControlValue *value)
    {
        guarded("controlSet", [&](PanelHost &host) {
            if (PanelControl *c = liveControl(host, control, "controlSet"))
                c->set(tag, value);
        });
    }
};

// ---------------------------------------------------------------------------

PanelControl::PanelControl(PanelView &panel, ControlClass kind, std::string label,
                           const ControlDesc &desc, const std::vector<SceneObject> &objects,
                           std::size_t index)
    : record_{Trampolines::controlDraw, Trampolines::controlGet, Trampolines::controlSet},
      panel_(panel), kind_(kind), label_(std::move(label)), index_(index)
{
    PanelHost &host = panel.host();
    const int32_t expected = traitsOf(kind).descType;
    // A mismatch is recorded and the control is still made, with the class the module named.
    if (desc.type != expected)
        host.fault(who(*this) + " described with type " + std::to_string(desc.type) +
                   " instead of " + std::to_string(expected));
    switch (kind) {
    case ControlClass::Choice:
    case ControlClass::Popup:
        items_ = desc.u.choice.items;
        layout_ = desc.u.choice.layout;
        // A missing list is a fault but not fatal: items() then returns an empty list.
        if (!items_)
            host.fault(who(*this) + " without an item list");
        break;
    // An item type other than objects leaves the list empty without a fault.
    case ControlClass::ItemList:
        // The real list control walks the scene through the lookup it is
        // given; ours is handed the scene's objects, but insists on the
        // lookup all the same.
        if (!desc.u.item.global)
            host.fault(who(*this) + " without a global lookup");
        else if (desc.u.item.itemType == ITEM_TYPE_OBJECT)
            objects_ = objects;
        break;
    default:
        break;
    }
    // A placement set on the host replaces the default entirely; it does not receive the
    // description, which only the default uses to size fields. Either one runs while the panel
    // does not yet hold this control.
    const Placement &placement = host.placement();
    geometry_ = placement ? placement(panel, kind, label_, index)
                          : PanelHost::defaultPlacement(panel, kind, label_, index, desc);
}

std::vector<std::string> PanelControl::items() const
{
    std::vector<std::string> out;
    if (kind_ == ControlClass::ItemList) {
        for (const auto &o : objects_)
            out.push_back(o.name);
        return out;
    }
    if (!items_)
        return out;
    // Stops at the null terminator or after 256 entries. The count is tested first, so an entry
    // past the limit is not read.
    for (std::size_t i = 0; i < maxChoiceItems && items_[i]; ++i)
        out.emplace_back(items_[i]);
    return out;
}

void PanelControl::requireKind(bool ok, const char *what) const
{
    // The error is meant for the driver making the edit. If the driver lets it pass while a panel
    // is open, guarded() records it as a fault of panelOpen.
    if (!ok)
        throw std::logic_error(who(*this) + " does not take " + what);
}

void PanelControl::setInt(int32_t value)
{
    // The traits decide this rather than a list of classes, so a class whose value travels as an
    // integer is accepted without a change here.
    requireKind(traitsOf(kind_).valueRecord == VALUE_INTEGER, "an integer");
    intValue_ = value;
}

void PanelControl::setFloat(double value)
{
    requireKind(kind_ == ControlClass::Float, "a number with a fraction");
    floatValue_ = value;
}

void PanelControl::setTriple(const std::array<int32_t, 3> &value)
{
    requireKind(kind_ == ControlClass::MiniRgb, "a colour");
    triple_ = value;
}

void PanelControl::setText(std::string value)
{
    requireKind(kind_ == ControlClass::FileButton, "a file name");
    text_ = std::move(value);
}

bool PanelControl::operate()
{
    if (!handler_)
        return false;
    // The handler may come back through the entry points to change values or open a nested panel
    // before it returns. The true below says that it ran, not that it succeeded.
    handler_(record(), userData_); // its result means nothing to the host
    return true;
}

bool PanelControl::expectRecord(int32_t tag, const ControlValue *value, int32_t type)
{
    // Null is tested first because the type is read through the pointer.
    if (!value) {
        panel_.host().fault(who(*this) + ": tag " + std::to_string(tag) + " without a value record");
        return false;
    }
    // The module must fill in the type for a get as well, since it tells which member of the
    // record the answer goes into.
    if (value->type != type) {
        panel_.host().fault(who(*this) + ": tag " + std::to_string(tag) +
                            " with a value record of type " + std::to_string(value->type) +
                            " instead of " + std::to_string(type));
        return false;
    }
    return true;
}

// Returns a pointer into this control, so the same tag table serves reading and writing. The
// pointer's type then selects the conversion in exchangeValue.
std::optional<PanelControl::AttributeField> PanelControl::attribute(int32_t tag)
{
    switch (tag) {
    case TAG_X: return &geometry_.x;
    case TAG_Y: return &geometry_.y;
    case TAG_WIDTH: return &geometry_.width;
    case TAG_HEIGHT: return &geometry_.height;
    case TAG_LABEL_WIDTH: return &geometry_.labelWidth;
    case TAG_EVENT: return &handler_;
    case TAG_USER_DATA: return &userData_;
    default: return std::nullopt;
    }
}

namespace {

// Pointers travel in the module's integer records as integers.
template <typename To, typename From>
To converted(From value)
{
    // The branch not taken must be dropped at compile time: static_cast cannot make a pointer from
    // an integer, and reinterpret_cast cannot turn one number type into another.
    if constexpr (std::is_pointer_v<To> || std::is_pointer_v<From>)
        return reinterpret_cast<To>(value);
    else
        return static_cast<To>(value);
}

// One value between what the control keeps and the module's record: into
// the record for a get, out of it for a set (whose record is const).
template <bool Get, typename Kept, typename Wire>
void exchangeValue(Kept &kept, Wire &wire)
{
    // For a set the record is const, so the assignment to it would not compile if this branch were
    // kept.
    if constexpr (Get)
        wire = converted<std::remove_cv_t<Wire>>(kept);
    else
        kept = converted<Kept>(wire);
}

} // namespace

template <bool Get, typename Record>
void PanelControl::exchange(int32_t tag, Record *value)
{
    const std::string call = Get ? "controlGet" : "controlSet";
    // Attributes travel as integers whatever the control's class, so the record is checked before
    // the tag is looked up. An unknown tag with a wrong record therefore gives only the record's
    // fault.
    if (tag != TAG_VALUE) {
        if (!expectRecord(tag, value, VALUE_INTEGER))
            return;
        if (std::optional<AttributeField> field = attribute(tag))
            std::visit([&](auto *kept) { exchangeValue<Get>(*kept, value->intv.value); }, *field);
        else
            panel_.host().fault(who(*this) + ": " + call + " of the unknown tag " +
                                std::to_string(tag));
        return;
    }
    if (!expectRecord(tag, value, traitsOf(kind_).valueRecord))
        return;
    switch (kind_) {
    case ControlClass::FileButton: {
        const ControlStringValue &s = value->string;
        // Refusing sizes of zero or less also protects the subtraction below, where a size of 0
        // would wrap round to a huge unsigned count.
        if (!s.buffer || s.bufferSize <= 0) {
            panel_.host().fault(who(*this) + ": " + call + (Get ? " into" : " from") +
                                " a buffer of " + std::to_string(s.bufferSize) + " bytes");
            return;
        }
        if constexpr (Get) {
            // Never more than the module's size, zero included: a longer name
            // arrives cut to size - 1 characters.
            std::size_t n = std::min(text_.size(), static_cast<std::size_t>(s.bufferSize) - 1);
            // With a size of 8, "horizon.hud" is copied as the 7 characters "horizon" and the
            // terminator goes to index 7.
            std::memcpy(s.buffer, text_.data(), n);
            s.buffer[n] = '\0';
        } else {
            // Reads up to the first terminator, or the whole buffer when it has none, so a missing
            // terminator does not lead past the given size.
            text_.assign(s.buffer, std::find(s.buffer, s.buffer + s.bufferSize, '\0'));
        }
        return;
    }
    case ControlClass::Float: exchangeValue<Get>(floatValue_, value->floatv.value); return;
    case ControlClass::MiniRgb:
        for (std::size_t k = 0; k < triple_.size(); ++k)
            exchangeValue<Get>(triple_[k], value->triple.value[k]);
        return;
    // The remaining classes keep their value in intValue_. A new class whose traits name another
    // record type needs a case of its own above.
    default: exchangeValue<Get>(intValue_, value->intv.value); return;
    }
}

void PanelControl::get(int32_t tag, ControlValue *value)
{
    exchange<true>(tag, value);
}

void PanelControl::set(int32_t tag, const ControlValue *value)
{
    exchange<false>(tag, value);
}

// ---------------------------------------------------------------------------

PanelView::PanelView(PanelHost &host, std::string title)
    : host_(host), title_(std::move(title)), handle_{this}
{
}

// The pointers stay valid while further controls are added, since each control is allocated on its
// own, and end with the panel.
std::vector<PanelControl *> PanelView::findAll(std::string_view label) const
{
    std::vector<PanelControl *> out;
    for (const auto &c : controls_)
        if (c->label() == label)
            out.push_back(c.get());
    return out;
}

PanelControl &PanelView::find(std::string_view label) const
{
    auto all = findAll(label);
    if (all.size() != 1)
        throw std::logic_error("panel " + quote(title_) + " has " + std::to_string(all.size()) +
                               " controls labelled " + quote(label));
    return *all.front();
}

int32_t PanelView::defaultHeight() const
{
    int32_t bottom = 0;
    for (const auto &c : controls_)
        bottom = std::max(bottom, c->geometry().y + c->geometry().height);
    // Three controls in default places end at 28, 52 and 76, so the height is 84. A panel without
    // controls gets 8.
    return bottom + 8;
}

// ---------------------------------------------------------------------------

PanelHost::PanelHost(PanelDriver &driver, std::vector<SceneObject> objects)
    : driver_(driver), objects_(std::move(objects))
{
    // Tested before the pointer is written, so a refused second host leaves the first one serving.
    // Its destructor does not run after the throw, so the pointer is not cleared either.
    if (currentHost)
        throw std::logic_error("only one PanelHost may exist at a time");
    currentHost = this;
    services_.create = Trampolines::create;
    services_.destroy = Trampolines::destroy;
    services_.open = Trampolines::open;
    services_.draw = Trampolines::draw;
    services_.set = Trampolines::set;
    services_.addControl = Trampolines::addControl;
    services_.nextControl = Trampolines::nextControl;
}

PanelHost::~PanelHost()
{
    // Runs before the members are destroyed, so a call from the module after this point finds no
    // host rather than one half gone.
    currentHost = nullptr;
}

Geometry PanelHost::defaultPlacement(const PanelView &, ControlClass kind, const std::string &label,
                                     std::size_t index, const ControlDesc &desc)
{
    Geometry g;
    g.x = 10;
    // Index 2 gives 8 + 48 = 56. The cap on the index keeps y at 240008 or less, well inside
    // int32_t.
    g.y = static_cast<int32_t>(8 + 24 * std::min<std::size_t>(index, 10000));
    g.height = 20;
    g.labelWidth = kind == ControlClass::BoolButton ? 0 : textWidth(label);
    int32_t field = 0;
    switch (kind) {
    case ControlClass::FileButton:
        // The width asked for is held between 1 and 200 characters, so the field is 32 to 1624
        // units wide; 30 characters give 264.
        field = 8 * std::clamp(desc.u.string.width, 1, 200) + 24;
        break;
    case ControlClass::Number: field = 64; break;
    case ControlClass::Float: field = 96; break;
    case ControlClass::MiniRgb: field = 144; break;
    case ControlClass::BoolButton: field = textWidth(label) + 24; break;
    case ControlClass::ItemList: field = 160; break;
    case ControlClass::Choice:
    case ControlClass::Popup: {
        const char **items = desc.u.choice.items;
        // Uses the same limit and terminator as items(); a null list leaves the field at 0.
        for (std::size_t i = 0; items && i < maxChoiceItems && items[i]; ++i) {
            int32_t w = textWidth(items[i]) + 8;
            // A choice lays its items side by side and adds their widths, while a pop-up needs
            // only its widest item. "On" and "Off" measure 24 and 32, which makes 56 for a choice
            // and 48 for a pop-up.
            field = kind == ControlClass::Choice ? field + w : std::max(field, w + 16);
        }
        break;
    }
    }
    // A number labelled "Size" gets 32 + 64 = 96. A bool button's text is counted in the field
    // alone, as its label width is 0.
    g.width = g.labelWidth + field;
    return g;
}

// ---------------------------------------------------------------------------

std::string describeValue(const PanelControl &c)
{
    // The text for each class comes from its traits entry, so this function needs no cases of its
    // own.
    return traitsOf(c.kind()).show(c);
}

void printPanel(std::ostream &out, const PanelView &panel)
{
    out << "panel " << quote(panel.title()) << " height=";
    // Shows whether the module chose the height: a set one prints as a plain number, a computed
    // one as default(84).
    if (panel.height())
        out << *panel.height();
    else
        out << "default(" << panel.defaultHeight() << ")";
    out << "\n";
    for (std::size_t i = 0; i < panel.size(); ++i) {
        const PanelControl &c = panel.control(i);
        const Geometry &g = c.geometry();
        out << "  " << (i + 1) << " " << className(c.kind()) << " " << quote(c.label())
            << " x=" << g.x << " y=" << g.y << " w=" << g.width << " h=" << g.height
            << " label=" << g.labelWidth << " value=" << describeValue(c);
        // Marks the controls on which operate() would call into the module.
        if (c.hasHandler())
            out << " handler";
        out << "\n";
    }
}

} // namespace standin
