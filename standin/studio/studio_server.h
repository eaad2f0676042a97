// The studio's HTTP server, on 127.0.0.1 only. Every request must carry the
// run's token as the first part of its path (http://127.0.0.1:PORT/TOKEN/),
// name 127.0.0.1:PORT as its Host, and, when it has an Origin, come from
// that same origin; anything else is answered 403 before it reaches a
// route. The server's threads never call the module: they read what the
// module's thread published and queue the page's actions for it.
//
//   GET  TOKEN/            the page (and TOKEN/studio.css, TOKEN/studio.js)
//   GET  TOKEN/session     the open panels, messages and status, as JSON
//   GET  TOKEN/events      server-sent events: {"session": V, "preview": N}
//   GET  TOKEN/preview     the latest preview, RGBA bytes (X-Width, ...)
//   GET  TOKEN/export      the session as an edit script
//   POST TOKEN/action      {"kind", "depth", "title", "control", "value"}
//   POST TOKEN/frame       {"frame"}
#ifndef STANDIN_STUDIO_STUDIO_SERVER_H
#define STANDIN_STUDIO_STUDIO_SERVER_H

#include <memory>
#include <string>
#include <thread>

#include "standin/studio/preview_scheduler.h"
#include "standin/studio/session_channel.h"

namespace httplib {
class Server;
}

namespace standin {

// 32 hexadecimal digits from std::random_device (128 bits).
std::string makeToken();

class StudioServer {
public:
    StudioServer(SessionChannel &channel, PreviewScheduler &preview, std::string token,
                 std::string exportName);
    ~StudioServer(); // stops and joins
    StudioServer(const StudioServer &) = delete;
    StudioServer &operator=(const StudioServer &) = delete;

    // Binds 127.0.0.1:port (0: a free port) and starts serving on a thread
    // of its own; the port bound. HostError when it cannot bind.
    int start(int port);
    void stop();

    std::string url() const;

private:
    void routes();

    SessionChannel &channel_;
    PreviewScheduler &preview_;
    std::string token_;
    std::string exportName_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

} // namespace standin

#endif
