// What the studio's server answers, as a table of small named handlers,
// apart from how requests arrive (studio_server.h). Paths are taken after
// the token:
//
//   GET  ""  and page files  the page (index.html, studio.css, studio.js)
//   GET  session             the open panels, messages and status, as JSON
//   GET  events              server-sent events: {"session": V, "preview": N}
//   GET  preview?base=N      the latest preview: the RGBA bytes of its base
//                            frame (X-Base-Bytes of them, none when the
//                            page holds base N already) then its changes
//                            (preview_changes.h), with X-Base, X-Width, ...;
//                            500 with the reason when it failed
//   GET  export              the session as an edit script
//   POST action              {"kind", "depth", "title", "control", "value"}
//   POST frame               {"frame"}
//
// Handlers run on the server's thread: they read what the module's thread
// published and queue the page's actions for it, never call the module.
#ifndef STANDIN_STUDIO_STUDIO_SERVER_ROUTES_H
#define STANDIN_STUDIO_STUDIO_SERVER_ROUTES_H

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/studio/preview_scheduler.h"
#include "standin/studio/session_channel.h"

namespace standin {

struct RouteRequest {
    std::string_view path;  // after "/TOKEN/", without the query
    std::string_view query; // after the "?", if any
    const std::string &body;
};

struct RouteReply {
    int status = 200;
    std::string type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // The body's bytes, alive as long as keep is (static ones need none).
    std::span<const unsigned char> bytes;
    std::shared_ptr<const void> keep;
    bool eventStream = false; // the server goes on with events after it

    static RouteReply text(int status, std::string body, std::string type);
};

class StudioRoutes {
public:
    using Handler = std::function<RouteReply(const RouteRequest &)>;
    struct Route {
        std::string method, path;
        Handler handler;
    };

    StudioRoutes(SessionChannel &channel, PreviewScheduler &preview, std::string exportName);

    // The route for the method and path; nullptr when none, and *pathKnown
    // tells a wrong method from an unknown path.
    const Route *find(std::string_view method, std::string_view path, bool *pathKnown) const;

    // For an open event stream: the next message, given the last one sent
    // (a comment line when nothing changed, to find out whether the page is
    // still there).
    std::string nextEvent(std::string &lastSent) const;

private:
    RouteReply session(const RouteRequest &) const;
    RouteReply events(const RouteRequest &) const;
    RouteReply preview(const RouteRequest &) const;
    RouteReply exportScript(const RouteRequest &) const;
    RouteReply action(const RouteRequest &) const;
    RouteReply frame(const RouteRequest &) const;

    SessionChannel &channel_;
    PreviewScheduler &preview_;
    std::string exportName_;
    std::vector<Route> routes_;
};

} // namespace standin

#endif
