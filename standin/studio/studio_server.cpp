#include "standin/studio/studio_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "standin/core/host_error.h"
#include "standin/studio/studio_page.h"

namespace standin {

namespace {

// Compares without stopping at the first difference, so the time a refusal
// takes says nothing about how much of the token was right.
bool sameSecret(std::string_view a, std::string_view b)
{
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

void forbid(httplib::Response &res, const char *why)
{
    res.status = 403;
    res.set_content(std::string("forbidden: ") + why + "\n", "text/plain");
}

std::optional<PageAction::Kind> actionKind(const std::string &name)
{
    static const std::pair<const char *, PageAction::Kind> kinds[] = {
        {"edit", PageAction::Kind::Edit},     {"press", PageAction::Kind::Press},
        {"ok", PageAction::Kind::Ok},         {"cancel", PageAction::Kind::Cancel},
        {"reopen", PageAction::Kind::Reopen}};
    for (const auto &[word, kind] : kinds)
        if (name == word)
            return kind;
    return std::nullopt;
}

void badRequest(httplib::Response &res, const std::string &why)
{
    res.status = 400;
    res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
}

} // namespace

std::string makeToken()
{
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    return token;
}

StudioServer::StudioServer(SessionChannel &channel, PreviewScheduler &preview, std::string token,
                           std::string exportName)
    : channel_(channel), preview_(preview), token_(std::move(token)),
      exportName_(std::move(exportName)), server_(std::make_unique<httplib::Server>())
{
}

StudioServer::~StudioServer()
{
    stop();
}

std::string StudioServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_ + "/";
}

int StudioServer::start(int port)
{
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ <= 0)
        throw HostError("cannot listen on 127.0.0.1" +
                        (port ? ":" + std::to_string(port) : std::string()));
    routes();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port_;
}

void StudioServer::stop()
{
    if (!thread_.joinable())
        return;
    server_->stop();
    thread_.join();
}

void StudioServer::routes()
{
    httplib::Server &s = *server_;
    s.set_payload_max_length(64 * 1024);
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"Referrer-Policy", "no-referrer"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"X-Frame-Options", "DENY"},
                           {"Content-Security-Policy",
                            "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'"}});

    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    const std::string prefix = "/" + token_ + "/";
    s.set_pre_routing_handler([=](const httplib::Request &req, httplib::Response &res) {
        if (req.get_header_value("Host") != host) {
            forbid(res, "the Host must be the studio's own address");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin") && req.get_header_value("Origin") != origin) {
            forbid(res, "a request from another site");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::string_view path = req.path;
        if (path.size() < prefix.size() || !sameSecret(path.substr(0, prefix.size()), prefix)) {
            forbid(res, "the address needs the studio's token");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    for (const PageFile &file : pageFiles()) {
        std::string route = prefix + (file.name == std::string_view("index.html") ? "" : file.name);
        s.Get(route, [file](const httplib::Request &, httplib::Response &res) {
            res.set_content(file.bytes.data(), file.bytes.size(), file.type);
        });
    }

    s.Get(prefix + "session", [this](const httplib::Request &, httplib::Response &res) {
        nlohmann::json session = channel_.session();
        session.erase("script");
        res.set_content(session.dump(), "application/json");
    });

    s.Get(prefix + "export", [this](const httplib::Request &, httplib::Response &res) {
        nlohmann::json session = channel_.session();
        res.set_header("Content-Disposition", "attachment; filename=\"" + exportName_ + "\"");
        res.set_content(session.value("script", std::string()), "text/plain; charset=utf-8");
    });

    s.Get(prefix + "preview", [this](const httplib::Request &, httplib::Response &res) {
        auto latest = preview_.latest();
        if (!latest) {
            res.status = 503;
            res.set_header("Retry-After", "1");
            res.set_content("the first preview is not ready yet\n", "text/plain");
            return;
        }
        const PreviewResult &r = *latest;
        // Header values stay ASCII: the texts go as JSON strings.
        auto text = [](const std::string &value) { return nlohmann::json(value).dump(-1, ' ', true); };
        res.set_header("X-Width", std::to_string(r.image.width));
        res.set_header("X-Height", std::to_string(r.image.height));
        res.set_header("X-Sequence", std::to_string(r.sequence));
        res.set_header("X-Frame", std::to_string(r.frame));
        res.set_header("X-Number", std::to_string(r.number));
        res.set_header("X-Milliseconds", std::to_string(r.milliseconds));
        res.set_header("X-Error", text(r.image.error));
        res.set_header("X-Notice", text(r.notice));
        if (!r.image.error.empty() || r.image.rgba.empty()) {
            res.status = 500;
            res.set_content(r.image.error.empty() ? "the preview is empty\n" : r.image.error + "\n",
                            "text/plain; charset=utf-8");
            return;
        }
        // The result stays alive while its bytes are sent.
        res.set_content_provider(
            r.image.rgba.size(), "application/octet-stream",
            [latest](size_t offset, size_t length, httplib::DataSink &sink) {
                return sink.write(reinterpret_cast<const char *>(latest->image.rgba.data()) + offset,
                                  length);
            });
    });

    s.Get(prefix + "events", [this](const httplib::Request &, httplib::Response &res) {
        channel_.streamOpened();
        auto seen = std::make_shared<std::string>();
        auto counted = std::make_shared<uint64_t>(~uint64_t{0});
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen, counted](size_t, httplib::DataSink &sink) {
                if (channel_.stopping()) {
                    sink.done();
                    return true;
                }
                *counted = channel_.signal().waitPast(*counted, std::chrono::seconds(1));
                auto latest = preview_.latest();
                std::string now = nlohmann::json{{"session", channel_.session().value("version", 0)},
                                                  {"preview", latest ? latest->number : 0}}
                                      .dump();
                // A comment line when nothing changed keeps finding out
                // whether the page is still there.
                std::string message = now != *seen ? "data: " + now + "\n\n" : ": \n\n";
                *seen = now;
                return sink.write(message.data(), message.size());
            },
            [this](bool) { channel_.streamClosed(); });
    });

    s.Post(prefix + "action", [this](const httplib::Request &req, httplib::Response &res) {
        PageAction action;
        try {
            nlohmann::json j = nlohmann::json::parse(req.body);
            auto kind = actionKind(j.at("kind").get<std::string>());
            if (!kind)
                return badRequest(res, "unknown action");
            action.kind = *kind;
            action.depth = j.value("depth", std::size_t{0});
            action.title = j.value("title", std::string());
            action.control = j.value("control", std::size_t{0});
            action.value = j.value("value", std::string());
        } catch (const std::exception &e) {
            return badRequest(res, std::string("not an action: ") + e.what());
        }
        uint64_t sequence = channel_.post(std::move(action));
        res.set_content(nlohmann::json{{"sequence", sequence}}.dump(), "application/json");
    });

    s.Post(prefix + "frame", [this](const httplib::Request &req, httplib::Response &res) {
        try {
            preview_.setFrame(nlohmann::json::parse(req.body).at("frame").get<int32_t>());
        } catch (const std::exception &e) {
            return badRequest(res, std::string("not a frame: ") + e.what());
        }
        res.set_content("{}", "application/json");
    });
}

} // namespace standin
