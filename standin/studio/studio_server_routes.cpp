/*
 * Turns a request's method and path into a reply, through a table the constructor fills with the
 * handlers and then the page's files. The server calls find() and then the route's handler; for an
 * event stream it goes on to call nextEvent() for each message. Handlers read from the session
 * channel and the preview scheduler, or pass the page's input on to them. A reply does not hold
 * its bytes but points at them, so whatever owns them travels along in keep until they are sent.
 */
#include "standin/studio/studio_server_routes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

#include "standin/studio/studio_page.h"

namespace standin {

namespace {

RouteReply json(int status, const nlohmann::json &value)
{
    return RouteReply::text(status, value.dump(), "application/json");
}

RouteReply badRequest(const std::string &why)
{
    return json(400, {{"error", why}});
}

std::optional<PageAction::Kind> actionKind(const std::string &name)
{
    static const std::pair<const char *, PageAction::Kind> kinds[] = {
        {"edit", PageAction::Kind::Edit},     {"press", PageAction::Kind::Press},
        {"ok", PageAction::Kind::Ok},         {"cancel", PageAction::Kind::Cancel},
        {"reopen", PageAction::Kind::Reopen}, {"undo", PageAction::Kind::Undo},
        {"redo", PageAction::Kind::Redo},     {"saveAs", PageAction::Kind::SaveAs},
        {"reload", PageAction::Kind::Reload}};
    for (const auto &[word, kind] : kinds)
        if (name == word)
            return kind;
    return std::nullopt;
}

// The number a query gives the name ("base=12"); 0 when it gives none.
uint64_t queryNumber(std::string_view query, std::string_view name)
{
    // Takes one pair a round: "a=1&base=12" first loses "a=1&", then "base=12" matches and gives
    // 12. A longer name such as "basement=3" fails the test for '='. The first match decides, and
    // "12x", an empty value or an overflowing number gives 0.
    while (!query.empty()) {
        const std::string_view pair = query.substr(0, query.find('&'));
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            uint64_t value = 0;
            const std::string_view digits = pair.substr(name.size() + 1);
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
        }
    }
    return 0;
}

// Header values stay ASCII: texts go as JSON strings.
std::string headerText(const std::string &value)
{
    return nlohmann::json(value).dump(-1, ' ', true);
}

} // namespace

RouteReply RouteReply::text(int status, std::string body, std::string type)
{
    RouteReply reply;
    reply.status = status;
    reply.type = std::move(type);
    // The string moves into shared storage before bytes points at it. Moving the shared_ptr into
    // keep afterwards leaves the characters where they are, and copies of the reply share them.
    auto owned = std::make_shared<const std::string>(std::move(body));
    reply.bytes = {reinterpret_cast<const unsigned char *>(owned->data()), owned->size()};
    reply.keep = std::move(owned);
    return reply;
}

StudioRoutes::StudioRoutes(SessionChannel &channel, PreviewScheduler &preview, std::string exportName)
    : channel_(channel), preview_(preview), exportName_(std::move(exportName))
{
    // The handlers capture this, so the table works only for the object it was built in: a copied
    // or moved StudioRoutes would still call the old one.
    auto bind = [this](RouteReply (StudioRoutes::*handler)(const RouteRequest &) const) {
        return [this, handler](const RouteRequest &request) { return (this->*handler)(request); };
    };
    routes_ = {
        {"GET", "session", bind(&StudioRoutes::session)},
        {"GET", "events", bind(&StudioRoutes::events)},
        {"GET", "preview", bind(&StudioRoutes::preview)},
        {"GET", "export", bind(&StudioRoutes::exportScript)},
        {"POST", "action", bind(&StudioRoutes::action)},
        {"POST", "frame", bind(&StudioRoutes::frame)},
    };
    // index.html gets the empty path, so "/TOKEN/" itself serves the page and "index.html" is not
    // a path of its own. The lambda copies the PageFile, which copies the view but not the bytes;
    // they are compiled in, so the reply needs no keep.
    for (const PageFile &file : pageFiles())
        routes_.push_back({"GET", file.name == std::string_view("index.html") ? "" : file.name,
                           [file](const RouteRequest &) {
                               RouteReply reply;
                               reply.type = file.type;
                               reply.bytes = {reinterpret_cast<const unsigned char *>(file.bytes.data()),
                                              file.bytes.size()};
                               return reply;
                           }});
}

const StudioRoutes::Route *StudioRoutes::find(std::string_view method, std::string_view path,
                                              bool *pathKnown) const
{
    *pathKnown = false;
    // A path found under another method does not end the search, as a later entry may have the
    // right one. GET action thus ends with nullptr and *pathKnown true.
    for (const Route &route : routes_) {
        if (route.path != path)
            continue;
        *pathKnown = true;
        if (route.method == method)
            return &route;
    }
    return nullptr;
}

RouteReply StudioRoutes::session(const RouteRequest &) const
{
    return json(200, channel_.session());
}

RouteReply StudioRoutes::events(const RouteRequest &) const
{
    // The server takes only the type from this reply; the messages come from nextEvent().
    RouteReply reply;
    reply.type = "text/event-stream";
    reply.eventStream = true;
    return reply;
}

std::string StudioRoutes::nextEvent(std::string &lastSent) const
{
    auto latest = preview_.latest();
    std::string now = nlohmann::json{{"session", channel_.version()},
                                     {"preview", latest ? latest->number : 0}}
                          .dump();
    // lastSent starts empty, so a new stream's first message always carries data, such as
    // {"preview":0,"session":5} before there is a preview. A line that starts with a colon is a
    // comment, which the browser's EventSource skips.
    if (now == lastSent)
        return ": \n\n";
    lastSent = now;
    return "data: " + now + "\n\n";
}

RouteReply StudioRoutes::preview(const RouteRequest &request) const
{
    auto latest = preview_.latest();
    if (!latest) {
        RouteReply reply = RouteReply::text(503, "the first preview is not ready yet\n", "text/plain");
        reply.headers.emplace_back("Retry-After", "1");
        return reply;
    }
    const PreviewResult &r = *latest;
    RouteReply reply;
    std::size_t baseBytes = 0;
    if (!r.image.error.empty() || !r.image.base)
        reply = RouteReply::text(500, (r.image.error.empty() ? "the preview is empty" : r.image.error) + "\n",
                                 "text/plain; charset=utf-8");
    else if (queryNumber(request.query, "base") == r.baseNumber) {
        reply.type = "application/octet-stream";
        reply.bytes = r.image.changes;
        reply.keep = latest; // alive while its bytes are sent
    } else {
        // A page new to this base gets it in the same answer, so that the
        // changes never arrive without what they change.
        auto both = std::make_shared<std::vector<uint8_t>>(r.image.base->rgba);
        // With 16 bytes of base and 5 of changes the body has 21, and X-Base-Bytes says 16, which
        // is where the changes start. In the branch above it stays 0.
        both->insert(both->end(), r.image.changes.begin(), r.image.changes.end());
        baseBytes = r.image.base->rgba.size();
        reply.type = "application/octet-stream";
        reply.bytes = *both;
        reply.keep = std::move(both);
    }
    // A failed preview carries these too, with its 500, so X-Error and X-Number can be read there
    // as well.
    reply.headers = {{"X-Width", std::to_string(r.image.width)},
                     {"X-Height", std::to_string(r.image.height)},
                     {"X-Base", std::to_string(r.baseNumber)},
                     {"X-Base-Bytes", std::to_string(baseBytes)},
                     {"X-Sequence", std::to_string(r.sequence)},
                     {"X-Frame", std::to_string(r.frame)},
                     {"X-Number", std::to_string(r.number)},
                     {"X-Milliseconds", std::to_string(r.milliseconds)},
                     {"X-Error", headerText(r.image.error)},
                     {"X-Notice", headerText(r.notice)},
                     {"X-Fields", r.image.fields}};
    return reply;
}

RouteReply StudioRoutes::exportScript(const RouteRequest &) const
{
    RouteReply reply = RouteReply::text(200, channel_.script(), "text/plain; charset=utf-8");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + exportName_ + "\"");
    return reply;
}

RouteReply StudioRoutes::action(const RouteRequest &request) const
{
    PageAction action;
    try {
        // Text that is not JSON, a missing kind or a field of the wrong type throws and ends as a
        // 400. The other fields may be left out, and then take the default given to value().
        nlohmann::json j = nlohmann::json::parse(request.body);
        auto kind = actionKind(j.at("kind").get<std::string>());
        if (!kind)
            return badRequest("unknown action");
        action.kind = *kind;
        action.depth = j.value("depth", std::size_t{0});
        action.title = j.value("title", std::string());
        action.control = j.value("control", std::size_t{0});
        action.value = j.value("value", std::string());
        action.group = j.value("group", uint64_t{0});
    } catch (const std::exception &e) {
        return badRequest(std::string("not an action: ") + e.what());
    }
    // Outside the try, so that a failure in post() is not reported as a malformed request. A
    // sequence of 0 means the action was not taken, and the page is told to send it again.
    const uint64_t sequence = channel_.post(std::move(action));
    if (sequence == 0) {
        RouteReply busy = json(503, {{"error", "the studio is still playing the edits sent before; "
                                               "send this one again in a moment"}});
        busy.headers.emplace_back("Retry-After", "1");
        return busy;
    }
    return json(200, {{"sequence", sequence}});
}

RouteReply StudioRoutes::frame(const RouteRequest &request) const
{
    try {
        const nlohmann::json body = nlohmann::json::parse(request.body);
        // alpha is optional: without it the overlay stays as it is.
        if (body.contains("alpha"))
            preview_.setOverlay(body.at("alpha").get<bool>());
        preview_.setFrame(body.at("frame").get<int32_t>());
    } catch (const std::exception &e) {
        return badRequest(std::string("not a frame: ") + e.what());
    }
    return json(200, nlohmann::json::object());
}

} // namespace standin
