/*
 * Serves the studio over HTTP on the loopback addresses, with one io_context thread and one
 * watcher thread. An accepted socket becomes a Connection, which reads a head, has it checked,
 * finds the route, reads the body and answers, then reads the next head or closes. A route that
 * asks for an event stream turns its connection into a loop of chunked events instead. The watcher
 * only posts wake-ups to the io thread, so counters and streams need no locks. start() fills the
 * accepted hosts before that thread runs, and stop() joins the watcher before the io thread.
 */
#include "standin/studio/studio_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cstdio>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/studio/studio_server_routes.h"

namespace standin {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

// Compares without stopping at the first difference, so the time a refusal
// takes says nothing about how much of the token was right.
bool sameSecret(std::string_view a, std::string_view b)
{
    // A difference in length counts from the start: the loop covers only the shorter one, so "ab"
    // and "abc" would otherwise come out equal.
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

const std::pair<const char *, const char *> securityHeaders[] = {
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy", "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'"},
};

std::string_view plain(beast::string_view text)
{
    return {text.data(), text.size()};
}

} // namespace

std::string makeToken()
{
    std::random_device random;
    std::string token;
    // Each round adds 32 bits as exactly eight digits: %08x keeps leading zeros, so 0x2a gives
    // 0000002a. The ninth character of part is for snprintf's terminating zero.
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

// Everything below runs on the server's one thread, but for the watcher.
struct StudioServer::Impl {
    Impl(SessionChannel &sessions, PreviewScheduler &preview, std::string secret,
         std::string exportName, ServerLimits caps)
        : channel(sessions), routes(sessions, preview, std::move(exportName)),
          token(std::move(secret)), limits(caps)
    {
    }

    std::optional<std::string> refusal(const http::request_header<> &head) const;
    void listen(int port);
    void accept(tcp::acceptor &acceptor);
    void wakeStreams();

    // Connections use these while the io_context below destroys them.
    SessionChannel &channel;
    StudioRoutes routes;
    std::string token;
    ServerLimits limits;
    int port = 0;
    std::vector<std::string> hosts, origins;
    // Plain ints are enough for these two counts: connections change them on the server's thread
    // or, for those left at the end, while io is destroyed, after that thread is joined.
    int connections = 0;
    int streams = 0;
    std::vector<std::weak_ptr<class Connection>> waiting; // event streams, to wake on a change
    std::atomic<bool> stopping{false};

    net::io_context io{1};
    std::vector<tcp::acceptor> acceptors;
    std::optional<net::steady_timer> acceptPause;
    std::thread thread, watcher;
};

// One client connection: requests read one after the other, each within the
// time and size limits, then answered; or an event stream once asked for.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(StudioServer::Impl &server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), timer_(server.io)
    {
        ++server_.connections;
    }
    // Runs when the last handler holding the connection lets go of it. Only a stream that got past
    // the cap in startEvents() has streaming_ set, so a refused one gives back nothing it did not
    // take.
    ~Connection()
    {
        --server_.connections;
        if (streaming_) {
            --server_.streams;
            server_.channel.streamClosed();
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Starts one round of request and answer. onHead() does not renew the deadline set here, so it
    // spans the idle wait, the head and the body together: with the default 4000 ms, a head that
    // takes 3 s leaves 1 s for the body.
    void readHead()
    {
        // A Beast parser reads a single message, so each request gets a new one. buffer_ stays,
        // since it may already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.head));
        parser_->body_limit(server_.limits.body);
        stream_.expires_after(server_.limits.request);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->onHead(ec);
                                });
    }

    // Out of a wait between events: something changed.
    void wake() { timer_.cancel(); }

private:
    void onHead(beast::error_code ec)
    {
        if (ec == http::error::header_limit)
            return refuse(431, "the request's head is longer than the studio takes");
        // A Content-Length over the limit fails here already, with the head; a chunked body
        // declares no length and fails in onBody() instead.
        if (ec == http::error::body_limit)
            return refuse(413, "a request body is at most " +
                                   std::to_string(server_.limits.body / 1024) + " KiB");
        if (ec)
            return close(); // idle too long, gone, or not HTTP
        const auto &head = parser_->get();
        if (auto why = server_.refusal(head))
            return refuse(403, "forbidden: " + *why);
        std::string_view target = plain(head.target());
        const std::size_t question = target.find('?');
        // With a token of 32 digits this drops 34 characters: "/TOKEN/preview?base=3" gives the
        // path "preview" and the query "base=3". refusal() must come first, as it makes sure the
        // prefix is there to drop.
        path_ = target.substr(0, question).substr(1 + server_.token.size() + 1);
        query_ = question == std::string_view::npos ? "" : target.substr(question + 1);
        bool known = false;
        route_ = server_.routes.find(plain(head.method_string()), path_, &known);
        if (!route_)
            return known ? refuse(405, "not a method this address takes")
                         : refuse(404, "no such address in the studio");
        if (parser_->is_done())
            return answer();
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code readError, std::size_t) {
                             self->onBody(readError);
                         });
    }

    void onBody(beast::error_code ec)
    {
        if (ec == http::error::body_limit)
            return refuse(413, "a request body is at most " +
                                   std::to_string(server_.limits.body / 1024) + " KiB");
        if (ec)
            return close();
        answer();
    }

    void answer()
    {
        // Read before release() moves the message out of the parser. body has to outlive the
        // handler call, because RouteRequest only refers to it, as it does to path_ and query_.
        const bool keepAlive = parser_->get().keep_alive();
        const std::string body = parser_->release().body();
        RouteReply reply = route_->handler(RouteRequest{path_, query_, body});
        if (reply.eventStream)
            return startEvents(reply);
        send(std::move(reply), keepAlive);
    }

    // The connection closes after a refusal, since part of the body may still be unread and would
    // be taken for the next request.
    void refuse(int status, const std::string &why)
    {
        send(RouteReply::text(status, why + "\n", "text/plain; charset=utf-8"), false);
    }

    void send(RouteReply reply, bool keepAlive)
    {
        response_.emplace(static_cast<http::status>(reply.status), 11);
        for (const auto &[field, value] : securityHeaders)
            response_->set(field, value);
        for (const auto &[name, value] : reply.headers)
            response_->set(name, value);
        response_->set(http::field::content_type, reply.type);
        // response_ only points at the reply's bytes, so keep_ takes over their owner before reply
        // goes out of scope and holds it until the write is done.
        response_->body() = {reply.bytes.data(), reply.bytes.size()};
        response_->keep_alive(keepAlive);
        response_->prepare_payload();
        keep_ = std::move(reply.keep);
        stream_.expires_after(server_.limits.write);
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                              self->response_.reset();
                              self->keep_.reset();
                              if (ec || !keepAlive)
                                  return self->close();
                              self->readHead();
                          });
    }

    void startEvents(const RouteReply &reply)
    {
        // The stream is counted, marked and reported to the channel only past this test, and the
        // destructor undoes all three. With the default of 16, a seventeenth stream gets 429.
        if (server_.streams >= server_.limits.eventStreams)
            return refuse(429, "too many of the studio's pages are open (" +
                                   std::to_string(server_.limits.eventStreams) +
                                   " at most): close some of them");
        ++server_.streams;
        streaming_ = true;
        server_.channel.streamOpened();
        server_.waiting.push_back(weak_from_this());
        eventHead_.emplace(http::status::ok, 11);
        for (const auto &[field, value] : securityHeaders)
            eventHead_->set(field, value);
        eventHead_->set(http::field::content_type, reply.type);
        // The stream's length is unknown, so only the head is written here and each event follows
        // as a chunk. The head and its serializer are members because the write outlasts this
        // method.
        eventHead_->chunked(true);
        eventSerializer_.emplace(*eventHead_);
        stream_.expires_after(server_.limits.write);
        http::async_write_header(stream_, *eventSerializer_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (ec)
                                         return self->close();
                                     self->sendEvent();
                                 });
    }

    void sendEvent()
    {
        if (server_.stopping || server_.channel.stopping())
            return close();
        // The count is taken before the event is made. A change signalled between the two, or
        // during the write, then leaves the count different from seen_, and waitForChange() sends
        // again at once instead of missing it.
        seen_ = server_.channel.signal().count();
        event_ = server_.routes.nextEvent(lastEvent_);
        stream_.expires_after(server_.limits.write);
        net::async_write(stream_, http::make_chunk(net::buffer(event_)),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->close();
                             self->waitForChange();
                         });
    }

    // Until something changes, or a second has passed: an event either way
    // (a comment when nothing changed finds out whether the page is still there).
    void waitForChange()
    {
        if (server_.channel.signal().count() != seen_)
            return sendEvent();
        timer_.expires_after(std::chrono::seconds(1));
        // The error code is ignored on purpose: wake() cancels the timer, and that leads to the
        // next event just as running out does.
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->sendEvent(); });
    }

    void close()
    {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
        timer_.cancel();
    }

    StudioServer::Impl &server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{16 * 1024};
    std::optional<http::request_parser<http::string_body>> parser_;
    const StudioRoutes::Route *route_ = nullptr;
    std::string path_, query_;
    std::optional<http::response<http::span_body<const unsigned char>>> response_;
    std::shared_ptr<const void> keep_;
    // An event stream's state.
    bool streaming_ = false;
    net::steady_timer timer_;
    std::optional<http::response<http::empty_body>> eventHead_;
    std::optional<http::response_serializer<http::empty_body>> eventSerializer_;
    std::string event_, lastEvent_;
    uint64_t seen_ = 0;
};

std::optional<std::string> StudioServer::Impl::refusal(const http::request_header<> &head) const
{
    // The match is exact, port included: with port 8123, "localhost" alone is refused, and so is
    // another domain name that happens to resolve to 127.0.0.1.
    const std::string_view host = plain(head[http::field::host]);
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
        return "the Host must be the studio's own address";
    // Browsers leave Origin out of ordinary navigations, so its absence is accepted. An Origin of
    // "null" is not in the list and is refused.
    const auto origin = head.find(http::field::origin);
    if (origin != head.end() &&
        std::find(origins.begin(), origins.end(), plain(origin->value())) == origins.end())
        return "a request from another site";
    // The slash after the token is compared too, so "/TOKEN" without it is refused. The length
    // test gives sameSecret() two texts of equal size.
    const std::string prefix = "/" + token + "/";
    const std::string_view target = plain(head.target());
    if (target.size() < prefix.size() || !sameSecret(target.substr(0, prefix.size()), prefix))
        return "the address needs the studio's token";
    return std::nullopt;
}

// This only cancels timers. A stream busy writing has none running, and finds the change by the
// count in waitForChange().
void StudioServer::Impl::wakeStreams()
{
    std::erase_if(waiting, [](const std::weak_ptr<Connection> &stream) { return stream.expired(); });
    for (const auto &stream : waiting)
        if (auto open = stream.lock())
            open->wake();
}

void StudioServer::Impl::accept(tcp::acceptor &acceptor)
{
    acceptor.async_accept([this, &acceptor](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        if (ec) {
            // Out of file descriptors, most likely: a pause, not a busy loop.
            acceptPause->expires_after(std::chrono::milliseconds(100));
            acceptPause->async_wait([this, &acceptor](beast::error_code) { accept(acceptor); });
            return;
        }
        if (connections < limits.connections) {
            // Small answers and events go out at once, not held for more.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Connection>(*this, std::move(socket))->readHead();
        }
        accept(acceptor); // a socket over the cap is closed as it goes
    });
}

void StudioServer::Impl::listen(int wanted)
{
    const auto open = [this](const net::ip::address &address, int at) {
        tcp::acceptor acceptor(io);
        tcp::endpoint endpoint(address, static_cast<unsigned short>(at));
        acceptor.open(endpoint.protocol());
        acceptor.set_option(net::socket_base::reuse_address(true));
        if (address.is_v6())
            acceptor.set_option(net::ip::v6_only(true));
        acceptor.bind(endpoint);
        acceptor.listen(net::socket_base::max_listen_connections);
        return acceptor;
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        acceptors.clear();
        try {
            acceptors.push_back(open(net::ip::address_v4::loopback(), wanted));
        } catch (const boost::system::system_error &e) {
            throw HostError("cannot listen on 127.0.0.1" +
                            (wanted ? ":" + std::to_string(wanted) : std::string()) + ": " +
                            e.code().message());
        }
        port = acceptors.front().local_endpoint().port();
        try {
            acceptors.push_back(open(net::ip::address_v6::loopback(), port));
            return;
        } catch (const boost::system::system_error &e) {
            if (e.code() != net::error::address_in_use)
                return; // no IPv6 loopback here: 127.0.0.1 alone
            if (wanted)
                throw HostError("cannot listen on [::1]:" + std::to_string(wanted) + ": " +
                                e.code().message());
        }
    }
    throw HostError("cannot find a port free on both 127.0.0.1 and ::1");
}

StudioServer::StudioServer(SessionChannel &channel, PreviewScheduler &preview, std::string token,
                           std::string exportName, ServerLimits limits)
    : impl_(std::make_unique<Impl>(channel, preview, std::move(token), std::move(exportName), limits))
{
}

StudioServer::~StudioServer()
{
    stop();
}

std::string StudioServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/" + impl_->token + "/";
}

int StudioServer::start(int port)
{
    Impl &s = *impl_;
    s.listen(port);
    const std::string at = ":" + std::to_string(s.port);
    for (const char *name : {"127.0.0.1", "localhost", "[::1]"}) {
        s.hosts.push_back(name + at);
        s.origins.push_back("http://" + s.hosts.back());
    }
    s.acceptPause.emplace(s.io);
    // The handlers keep references into acceptors, so the vector must not change from here on. The
    // pending accepts also give run() work, without which it would return at once.
    for (tcp::acceptor &acceptor : s.acceptors)
        s.accept(acceptor);
    s.thread = std::thread([&s] { s.io.run(); });
    // A thread of its own, because waitPast() blocks. It touches no connection itself:
    // wakeStreams() is posted, and so runs between handlers on the server's thread.
    s.watcher = std::thread([&s] {
        uint64_t seen = s.channel.signal().count();
        while (!s.stopping) {
            seen = s.channel.signal().waitPast(seen, std::chrono::seconds(1));
            net::post(s.io, [&s] { s.wakeStreams(); });
        }
    });
    return s.port;
}

void StudioServer::stop()
{
    Impl &s = *impl_;
    if (!s.thread.joinable())
        return;
    // The flag is set before the notify, so that the watcher finds it on waking. The watcher goes
    // first because it posts to io. Handlers still pending are not run but destroyed with io,
    // which ends their connections.
    s.stopping = true;
    s.channel.signal().notify();
    s.watcher.join();
    s.io.stop();
    s.thread.join();
}

} // namespace standin
