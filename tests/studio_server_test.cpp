// The studio's server against a local process that means it harm: its own
// addresses taken as Host, any other refused; bodies, heads and floods
// refused early with the studio's memory flat; idle and half-sent
// connections dropped; event streams capped; and the page still answered
// at once through all of it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "studio_process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A plain TCP connection to the studio, for what no well-behaved client sends.
class RawConnection {
public:
    explicit RawConnection(int port, bool v6 = false)
    {
        fd_ = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A studio that stops reading without closing must fail a test, not
        // hang it: a send blocked this long gives up.
        const timeval sendLimit{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        int ok = -1;
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            a.sin6_addr = in6addr_loopback;
            ok = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ok = connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        connected_ = ok == 0;
    }
    ~RawConnection() { close(fd_); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool connected() const { return connected_; }
    // False once the studio stopped taking the bytes (it closed).
    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // The first bytes that arrive, waited for up to the limit; for an
    // answer that stays open, such as an event stream.
    std::string receiveFirst(std::chrono::milliseconds limit)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(limit.count())) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // What arrives until the studio closes or the time is up.
    std::string receive(std::chrono::milliseconds limit, bool *closed = nullptr)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool ended = false;
        while (!ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                ended = true;
            else
                got.append(buffer, static_cast<size_t>(n));
        }
        if (closed)
            *closed = ended;
        return got;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The studio's peak resident memory so far, in KiB.
long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

std::string head(const StudioProcess &studio, const std::string &method, const std::string &what,
                 const std::string &extra = "")
{
    return method + " " + studio.page() + what + " HTTP/1.1\r\nHost: " + studio.host() + "\r\n" + extra +
           "\r\n";
}

// The page asked for as a browser would, on a connection of its own: the
// status, or 0 when nothing came within the time.
int pageStatus(const StudioProcess &studio, std::chrono::milliseconds limit, bool v6 = false,
               const std::string &host = "")
{
    RawConnection c(studio.port(), v6);
    if (!c.connected())
        return 0;
    c.send("GET " + studio.page() + " HTTP/1.1\r\nHost: " + (host.empty() ? studio.host() : host) +
           "\r\nConnection: close\r\n\r\n");
    const std::string answer = c.receive(limit);
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

bool hasIpv6Loopback()
{
    const int s = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

TEST(StudioServerHosts, TheStudiosOwnAddressesAreItsHostAndNoOther)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud");
    ASSERT_GT(studio.port(), 0);
    const std::string port = std::to_string(studio.port());
    const bool v6 = hasIpv6Loopback();
    const struct {
        const char *host;
        bool overV6;
        int status;
    } rows[] = {
        {"127.0.0.1:", false, 200},
        {"localhost:", false, 200},
        {"[::1]:", false, 200},
        {"[::1]:", true, 200},
        {"localhost:", true, 200},
        {"127.0.0.1:", true, 200},
        {"localhost.:", false, 403},
        {"attacker.example:", false, 403},
        {"attacker.example:", true, 403},
        {"127.0.0.2:", false, 403},
        {"[::2]:", true, 403},
        {"", false, 403}, // no port at all
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.host) + (row.overV6 ? " over ::1" : " over 127.0.0.1"));
        if (row.overV6 && !v6)
            continue;
        const std::string host = *row.host ? row.host + port : "localhost";
        EXPECT_EQ(pageStatus(studio, 5s, row.overV6, host), row.status);
    }
    // A page on localhost posts with its own Origin.
    for (const char *origin : {"http://localhost:", "http://[::1]:", "http://127.0.0.1:"}) {
        SCOPED_TRACE(origin);
        RawConnection c(studio.port());
        c.send(head(studio, "POST", "frame",
                    "Origin: " + std::string(origin) + port +
                                 "\r\nContent-Length: 11\r\nConnection: close\r\n") +
               R"({"frame":1})");
        EXPECT_EQ(c.receive(5s).substr(0, 12), "HTTP/1.1 200");
    }
    EXPECT_EQ(studio.stop(), 0);
}

TEST(StudioServerLimits, LargeBodiesAndHeadsAreRefusedAsSoonAsTheyPassTheLimit)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud");
    ASSERT_GT(studio.port(), 0);
    const std::string mib(1 << 20, 'a');
    const struct {
        const char *what;
        std::string start;                 // the head, or the head and the start of a body
        std::string piece;                 // then sent 100 times, or until refused
        const char *status;                // the answer's first line, when one comes
    } rows[] = {
        {"100 MB in 1 MiB chunks",
         head(studio, "POST", "action", "Transfer-Encoding: chunked\r\n"),
         "100000\r\n" + mib + "\r\n", "HTTP/1.1 413"},
        {"100 MB in one chunk",
         head(studio, "POST", "action", "Transfer-Encoding: chunked\r\n") + "6400000\r\n", mib,
         "HTTP/1.1 413"},
        {"100 MB announced by length",
         head(studio, "POST", "action", "Content-Length: 104857600\r\n"), mib, "HTTP/1.1 413"},
        {"a 100 MB header line",
         "GET " + studio.page() + " HTTP/1.1\r\nHost: " + studio.host() + "\r\nX-Long: ", mib,
         "HTTP/1.1 431"},
        {"a 100 MB request line", "GET /" + studio.token() + "/", mib, "HTTP/1.1 431"},
        {"100 MB to a foreign Host",
         "POST " + studio.page() + "action HTTP/1.1\r\nHost: attacker.example\r\n"
         "Transfer-Encoding: chunked\r\n\r\n6400000\r\n", mib, "HTTP/1.1 403"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const long before = peakKiB(studio.pid());
        RawConnection c(studio.port());
        ASSERT_TRUE(c.connected());
        int sent = 0;
        if (c.send(row.start))
            while (sent < 100 && c.send(row.piece))
                ++sent;
        EXPECT_LT(sent, 100); // refused on the way, not read to the end
        const std::string answer = c.receive(2s);
        if (!answer.empty()) {
            EXPECT_EQ(answer.substr(0, 12), row.status) << answer.substr(0, 200);
        }
        EXPECT_LT(peakKiB(studio.pid()) - before, 10 * 1024);
        EXPECT_EQ(pageStatus(studio, kStudioPromise), 200);
    }
    EXPECT_EQ(studio.stop(), 0);
}

TEST(StudioServerLimits, IdleConnectionsAndEventStreamsHoldNothingUp)
{
    TempDir dir;
    StudioProcess studio(dir / "design.hud");
    ASSERT_GT(studio.port(), 0);
    std::vector<std::unique_ptr<RawConnection>> idle, halfSent, streams;
    for (int i = 0; i < 200; ++i)
        idle.push_back(std::make_unique<RawConnection>(studio.port()));
    for (int i = 0; i < 20; ++i) {
        halfSent.push_back(std::make_unique<RawConnection>(studio.port()));
        halfSent.back()->send("GET " + studio.page() + " HTTP/1.1\r\nHost: ");
    }
    int refusedStreams = 0;
    for (int i = 0; i < 64; ++i) {
        streams.push_back(std::make_unique<RawConnection>(studio.port()));
        streams.back()->send(head(studio, "GET", "events"));
        const std::string first = streams.back()->receiveFirst(5s);
        if (first.rfind("HTTP/1.1 429", 0) == 0)
            ++refusedStreams;
        else
            EXPECT_EQ(first.substr(0, 12), "HTTP/1.1 200") << first;
    }
    EXPECT_EQ(refusedStreams, 64 - 16); // the rest were told why
    for (const auto &c : idle)
        ASSERT_TRUE(c->connected());

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(pageStatus(studio, kStudioPromise), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kStudioPromise);

    // The idle and the half-sent ones are dropped within a few seconds: the
    // studio's 4 s for a request, and its closing of 200 at once, which a
    // sanitized build on a busy machine spreads over several seconds more.
    for (auto *group : {&idle, &halfSent}) {
        bool closed = false;
        group->back()->receive(4s + 4 * kStudioPromise, &closed);
        EXPECT_TRUE(closed);
    }
    EXPECT_EQ(studio.stop(), 0);
}

} // namespace
