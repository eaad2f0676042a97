/*
 * Collects what libav logs as errors and turns it into the reason of an exception, and hands out
 * libav objects under owning pointers. The log callback joins pieces into lines and puts them in
 * one process-wide store under a mutex; taking the complaints empties it again. The store is
 * shared between threads, so a reason can include lines caused by another thread's work. The
 * callback is installed by whichever call first takes complaints or reads the count, so
 * openVideoFile, which begins by taking them, needs no setup.
 */
#include "standin/video/libav.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "standin/core/host_error.h"

namespace standin {

namespace {

constexpr size_t kMaxComplaints = 3;

struct Complaints {
    std::mutex mutex;
    std::vector<std::string> lines;
    size_t dropped = 0;
    std::string partial; // a line libav writes in several calls
};

// Goes up before pieces are joined and duplicates dropped, so a repeated error still moves the
// count although its text is kept once.
std::atomic<int64_t> errorsLogged{0};

Complaints &complaints()
{
    static Complaints c;
    return c;
}

// Errors are kept for the message that follows them; libav's warnings and
// notes say nothing a user of hud needs.
void keepComplaint(void *context, int level, const char *format, va_list args)
{
    // libav's level numbers grow as severity falls, so a greater number is a milder message.
    if (level > AV_LOG_ERROR)
        return;
    ++errorsLogged;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    Complaints &c = complaints();
    std::lock_guard lock(c.mutex);
    c.partial += text;
    if (c.partial.empty() || c.partial.back() != '\n')
        return;
    std::string line = std::move(c.partial);
    c.partial.clear();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.empty())
        return;
    // An object that logs has a pointer to its AVClass as its first member, hence the cast to a
    // pointer to a pointer.
    if (context) {
        const AVClass *cls = *static_cast<AVClass **>(context);
        if (cls && cls->item_name)
            line = std::string(cls->item_name(context)) + ": " + line;
    }
    if (std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end())
        return;
    // A decoder can complain of every frame: the first few say why.
    if (c.lines.size() == kMaxComplaints)
        ++c.dropped;
    else
        c.lines.push_back(line);
}

void routeLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(keepComplaint); });
}

} // namespace

AvFrame newFrame()
{
    AvFrame f(av_frame_alloc());
    if (!f)
        throw HostError("out of memory for a video frame");
    return f;
}

AvPacket newPacket()
{
    AvPacket p(av_packet_alloc());
    if (!p)
        throw HostError("out of memory for a video packet");
    return p;
}

std::string libavFileName(const std::filesystem::path &path)
{
    return "file:" + path.string();
}

std::string libavErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string takeLibavComplaints()
{
    routeLog();
    Complaints &c = complaints();
    std::lock_guard lock(c.mutex);
    std::string reason;
    for (const std::string &line : c.lines)
        reason += (reason.empty() ? "" : "; ") + line;
    if (c.dropped > 0)
        reason += "; ...";
    c.lines.clear();
    c.dropped = 0;
    return reason;
}

int64_t libavErrorCount()
{
    routeLog();
    return errorsLogged.load();
}

std::string libavReason(int code)
{
    std::string said = takeLibavComplaints();
    return said.empty() ? libavErrorText(code) : said;
}

FormatInput openVideoFile(const std::filesystem::path &path)
{
    // Discards what earlier work left behind, which would otherwise be blamed on this file.
    takeLibavComplaints();
    AVFormatContext *raw = nullptr;
    const std::string name = libavFileName(path);
    const auto fail = [&](int code) {
        // What libav said, then what the failure was.
        std::string reason = takeLibavComplaints();
        const std::string text = libavErrorText(code);
        if (reason.find(text) == std::string::npos)
            reason += (reason.empty() ? "" : "; ") + text;
        // libav names the file as it was opened.
        for (size_t at; (at = reason.find(name)) != std::string::npos;)
            reason.replace(at, name.size(), path.string());
        throw HostError("cannot read video " + path.string() + ": " + reason);
    };
    // On failure libav has already freed the context and left raw null; after success, input owns
    // it and closes it when fail throws.
    if (int err = avformat_open_input(&raw, name.c_str(), nullptr, nullptr); err < 0)
        fail(err);
    FormatInput input(raw);
    if (int err = avformat_find_stream_info(input.get(), nullptr); err < 0)
        fail(err);
    return input;
}

} // namespace standin
