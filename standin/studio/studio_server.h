// The studio's HTTP server, on the loopback addresses only: 127.0.0.1 and,
// where the machine has it, ::1, on the same port. Every request must carry
// the run's token as the first part of its path (http://127.0.0.1:PORT/TOKEN/),
// name the studio's own address as its Host (127.0.0.1:PORT, localhost:PORT
// or [::1]:PORT) and, when it has an Origin, come from one of those; anything
// else is answered 403 before its body is read. What each path answers is in
// studio_server_routes.h.
//
// No local process can stall or swell it: requests are read asynchronously
// on one thread, so an idle or slow connection holds no thread; a request's
// head and body must arrive within a few seconds, the head within 8 KiB and
// the body within 64 KiB whatever its transfer encoding (refused as soon as
// either is passed); open connections and event streams are capped.
#ifndef STANDIN_STUDIO_STUDIO_SERVER_H
#define STANDIN_STUDIO_STUDIO_SERVER_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "standin/studio/preview_scheduler.h"
#include "standin/studio/session_channel.h"

namespace standin {

// 32 hexadecimal digits from std::random_device (128 bits).
std::string makeToken();

struct ServerLimits {
    std::size_t head = 8 * 1024;
    std::size_t body = 64 * 1024;
    std::chrono::milliseconds request{4000}; // from the first wait to the last byte of the body
    std::chrono::milliseconds write{10000};  // each answer, and each event
    int connections = 512;                   // beyond them a connection is closed at once
    int eventStreams = 16;
};

class StudioServer {
public:
    StudioServer(SessionChannel &channel, PreviewScheduler &preview, std::string token,
                 std::string exportName, ServerLimits limits = {});
    ~StudioServer(); // stops and joins
    StudioServer(const StudioServer &) = delete;
    StudioServer &operator=(const StudioServer &) = delete;

    // Listens on 127.0.0.1:port and [::1]:port (0: a port free on both) and
    // serves on a thread of its own; the port. HostError when it cannot.
    int start(int port);
    void stop();

    std::string url() const;

    struct Impl; // the connections' machinery, kept out of this header

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace standin

#endif
