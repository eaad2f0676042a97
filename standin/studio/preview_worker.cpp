/*
 * Renders previews in a child process and carries requests and pictures over its pipes. In the
 * child, runPreviewWorker() reads one JSON line per request, has Worker draw it and answers with a
 * length line, a JSON head, the base bytes and the change bytes. In the studio,
 * PreviewProcess::render() writes that line and reads the answer in the same order, so the two
 * must change together. Both ends remember the last base, which is sent again when the request
 * needs another one. An ended child or an unreadable answer becomes a HostError, and that
 * PreviewProcess can then serve no further request.
 */
#include "standin/studio/preview_worker.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <span>

#include <nlohmann/json.hpp>

#include "standin/core/filter_instance.h"
#include "standin/core/host_error.h"
#include "standin/core/module_host.h"
#include "standin/core/overlay_alpha.h"
#include "standin/core/render_loop.h"
#include "standin/files/scene_file.h"
#include "standin/images/image_frames.h"
#include "standin/panels/edit_script.h"
#include "standin/panels/edit_session.h"
#include "standin/demo/demo_design.h"
#include "standin/studio/design_folder.h"
#include "standin/studio/preview_changes.h"
#include "standin/studio/preview_footage.h"
#include "shell/hud_settings_fields.h"

namespace standin {

namespace {

// Keeps the host, scene and footage between requests, while the filter instance is made anew for
// each render. Settings from one request therefore do not leak into the next.
class Worker {
public:
    explicit Worker(const PreviewSetup &setup) : setup_(setup), host_(hostOptions(setup))
    {
        // The scene has to be in place before the footage is opened, since the demo footage is
        // drawn from it.
        host_.scene() = setup.scene ? readSceneFile(*setup.scene).scene
                                    : parseSceneText(demo::sceneText(), "the demo scene", ".").scene;
        source_ = previewFootage(setup.in, host_.scene(), {setup.width, setup.height}, setup.fps);
    }

    Frame render(const PreviewRequest &request)
    {
        host_.clearMessages();
        std::vector<FilterInstance> stack;
        stack.emplace_back(host_);
        // An empty block leaves the new instance with its initial settings; the script is replayed
        // on top of whichever settings are there.
        if (!request.block.empty())
            stack.front().load(request.block);
        if (!request.script.empty())
            replay(stack.front(), request.script);
        // Copied out here because the catch-up below may change the instance, and overlay() moves
        // it away.
        fields_ = settingsFields(*static_cast<const HudSettings *>(stack.front().raw()));
        if (request.overlay)
            return overlay(stack.front(), request.frame);
        catchUpFrames(stack, setup_.sequenceStart, request.frame, setup_.fps);
        // input() returns a copy. Drawing into that copy leaves cached_ as the bare footage, which
        // base() then hands out for comparison.
        Frame frame = input(request.frame);
        // The time in seconds comes from the frame number: 75 at 25 frames a second is 3.
        stack.front().process(frame, request.frame, request.frame / setup_.fps);
        return frame;
    }

    // The settings the last render drew, before its blinker catch-up.
    const nlohmann::json &fields() const { return fields_; }

    // What the last render's picture was made on: its footage frame, or
    // for the overlay an empty one.
    const Frame &base(bool overlay)
    {
        // Valid after a successful render without overlay, which fills cached_; the caller
        // therefore renders first.
        if (!overlay)
            return *cached_;
        if (!blank_)
            blank_.emplace(setup_.width, setup_.height);
        return *blank_;
    }

private:
    static nlohmann::json settingsFields(const HudSettings &settings)
    {
        nlohmann::json out = nlohmann::json::object();
        std::string value;
        // A name whose value cannot be fetched is left out of the object.
        for (const std::string &name : hudFieldNames())
            if (hudGetField(settings, name, &value))
                out[name] = value;
        return out;
    }

    static HostOptions hostOptions(const PreviewSetup &setup)
    {
        HostOptions o;
        o.modulePath = setup.modulePath;
        o.echoMessages = false; // the studio shows the module's messages itself
        return o;
    }

    // Plays the recorded panel edits into the instance by activating the module's interface with a
    // scripted panel host. A script that does not parse or does not play to its end throws, and
    // the request is answered with an error instead of a half-edited picture.
    void replay(FilterInstance &instance, const std::string &script)
    {
        std::string error;
        auto commands = parseScript(script, "the session", &error);
        if (!commands)
            throw HostError(error);
        FileStage stage; // the preview's "Save HUD" writes only here
        ScriptPlayer player("the session", std::move(*commands));
        // Typed names are resolved in the design folder and then mapped to the stage; a name that
        // does not resolve becomes an empty string.
        player.setFileNameMap([&](const std::string &typed) {
            std::string why;
            auto path = resolveInFolder(setup_.folder, typed, &why);
            return path ? stage.map(path->string()) : std::string();
        });
        PanelHost panels(player, sceneObjects(host_.scene()));
        // panels lives just for this call, so the host gives up the pointer once activate()
        // returns.
        host_.provide(kPanelServices, panels.services());
        host_.activate(kInterfaceClass, MODULE_INTERFACE_VERSION, instance.raw());
        host_.provide(kPanelServices, nullptr);
        if (!player.finish())
            throw HostError(player.error());
    }

    // The instance rendered over black and a copy of it over white, both
    // caught up alike, and the overlay made of the two.
    Frame overlay(FilterInstance &instance, int32_t number)
    {
        // The instance is moved out of the caller's stack, which is not used afterwards. The copy
        // is taken before either stack catches up, so both start from equal settings.
        std::vector<FilterInstance> overBlack, overWhite;
        overBlack.push_back(std::move(instance));
        overWhite.emplace_back(host_);
        overWhite.front().copyFrom(overBlack.front());
        for (auto *stack : {&overBlack, &overWhite})
            catchUpFrames(*stack, setup_.sequenceStart, number, setup_.fps);
        return renderOverlay(overBlack, overWhite, {setup_.width, setup_.height}, number,
                             number / setup_.fps, false);
    }

    // A sequence is read again for each request; a still is kept by the source.
    Frame input(int32_t number)
    {
        // cachedNumber_ starts at 0 and means nothing until cached_ holds a frame, hence both
        // tests.
        if (!cached_ || cachedNumber_ != number) {
            std::optional<Frame> frame = source_->read(number);
            if (!frame)
                throw HostError("no input frame " + std::to_string(number));
            cached_ = std::move(*frame);
            cachedNumber_ = number;
        }
        return *cached_;
    }

    // A reference: the setup must outlive the worker.
    const PreviewSetup &setup_;
    Host host_;
    std::unique_ptr<FrameSource> source_;
    std::optional<Frame> cached_;
    int32_t cachedNumber_ = 0;
    std::optional<Frame> blank_;
    nlohmann::json fields_;
};

} // namespace

std::vector<std::string> previewArguments(const PreviewSetup &s)
{
    // The rate goes through JSON because dump() writes a double so that it reads back unchanged;
    // std::to_string would cut 30000/1001 to 29.970030.
    std::vector<std::string> a = {"studio-preview",
                                  "--module", s.modulePath,
                                  "--size", std::to_string(s.width) + "x" + std::to_string(s.height),
                                  "--fps", nlohmann::json(s.fps).dump(),
                                  "--start", std::to_string(s.sequenceStart),
                                  "--folder", s.folder.string()};
    if (s.scene) {
        a.push_back("--scene");
        a.push_back(s.scene->string());
    }
    if (s.in) {
        a.push_back("--in");
        a.push_back(*s.in);
    }
    return a;
}

void runPreviewWorker(const PreviewSetup &setup, std::istream &in, std::ostream &out)
{
    // A far frame can take hours to catch up to without reading a line, so
    // the studio's end cannot wait for the pipe to close: the kernel ends
    // the worker with it. Comparing the parent after the call catches a
    // studio that ended just before it.
    const pid_t studio = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != studio)
        return;
    // Built outside the try block: a scene or footage that cannot be read ends the worker instead
    // of producing an answer.
    Worker worker(setup);
    // The base the studio holds: the overlay's, or the footage frame's number.
    std::optional<std::pair<bool, int32_t>> sentBase;
    std::string line;
    while (std::getline(in, line)) {
        // The zeros are what an error answer sends, telling the studio that no bytes follow the
        // head.
        nlohmann::json head = {{"width", 0}, {"height", 0}, {"error", ""}, {"base", 0}, {"changes", 0}};
        std::vector<uint8_t> base, changes;
        try {
            nlohmann::json request = nlohmann::json::parse(line);
            const PreviewRequest wanted{request.at("block").get<std::string>(),
                                        request.at("script").get<std::string>(),
                                        request.at("frame").get<int32_t>(),
                                        request.value("overlay", false)};
            Frame picture = worker.render(wanted);
            // Taken after render(), which may replace the cached frame this refers to.
            const Frame &on = worker.base(wanted.overlay);
            // changesFrom() indexes both frames by the picture's size, so a smaller base would be
            // read past its end.
            if (on.width() != picture.width() || on.height() != picture.height())
                throw HostError("the picture is not the size of the frame it was made on");
            // Overlay requests share one key, as their blank base does not depend on the frame.
            // Footage frames 10, 10, 11 send a base, none, then a base; overlays at 5 and then 9
            // send it once.
            const std::pair key{wanted.overlay, wanted.overlay ? 0 : wanted.frame};
            if (sentBase != key)
                base = on.toRgba8();
            changes = changesFrom(on, picture);
            // Set after the comparison has succeeded. Had that thrown, the base would be dropped
            // below, and the studio must not be assumed to hold it.
            sentBase = key;
            head["width"] = picture.width();
            head["height"] = picture.height();
            head["fields"] = worker.fields();
            head["base"] = base.size();
            head["changes"] = changes.size();
        } catch (const std::exception &e) {
            head["error"] = e.what();
            // Whatever was prepared before the failure is dropped, to agree with the zeros in the
            // head.
            base.clear();
            changes.clear();
        }
        const std::string text = head.dump();
        // The length counts the JSON text alone: 90 bytes of head go out as 90, a line feed, then
        // those bytes. The sizes of the raw data are in the head.
        out << text.size() << '\n' << text;
        for (const std::vector<uint8_t> *bytes : {&base, &changes})
            out.write(reinterpret_cast<const char *>(bytes->data()),
                      static_cast<std::streamsize>(bytes->size()));
        // The studio is waiting for this answer before it sends more, so nothing may stay in the
        // buffer.
        out.flush();
    }
}

PreviewProcess::PreviewProcess(const std::string &program, const std::vector<std::string> &arguments)
    : worker_([&] {
          std::vector<std::string> argv = {program};
          argv.insert(argv.end(), arguments.begin(), arguments.end());
          return argv;
      }(),
              ChildProcess::Pipe::both, ChildProcess::Errors::printed)
{
}

PreviewProcess::~PreviewProcess()
{
    std::lock_guard lock(mutex_);
    worker_.kill();
}

// Called from another thread while render() may be blocked in a read. Killing the child ends that
// read, and render() then collects the status in gone(). Waiting here would hold up the caller.
void PreviewProcess::interrupt()
{
    std::lock_guard lock(mutex_);
    worker_.killWithoutWaiting();
}

bool PreviewProcess::readExactly(char *data, std::size_t size)
{
    // Comes back short when the pipe ends, which callers treat as the child being gone. No lock is
    // held, or interrupt() could not get in during a long render.
    return worker_.read(std::as_writable_bytes(std::span(data, size))) == size;
}

// Does not return. The lock keeps interrupt() from signalling the process while it is being
// collected.
void PreviewProcess::gone()
{
    int status;
    {
        std::lock_guard lock(mutex_);
        status = worker_.wait();
    }
    // Statuses above 128 stand for a signal: 137 is signal 9.
    if (status > 128)
        throw HostError("the preview worker was stopped by signal " + std::to_string(status - 128) +
                        " (" + strsignal(status - 128) + ")");
    throw HostError("the preview worker ended with status " + std::to_string(status));
}

// Does not return. After a malformed answer the place in the stream is unknown, so the child is
// killed rather than asked again.
void PreviewProcess::unreadable()
{
    std::lock_guard lock(mutex_);
    worker_.kill();
    throw HostError("the preview worker's answer could not be read");
}

std::string PreviewProcess::readHead()
{
    std::string length;
    char c = 0;
    while (true) {
        // Read byte by byte, so that nothing of the head behind the line feed is swallowed.
        if (!readExactly(&c, 1))
            gone();
        if (c == '\n')
            break;
        // At most 8 digits are taken, which bounds the head below 100 million bytes and keeps
        // std::stoul from overflowing.
        if (c < '0' || c > '9' || length.size() == 8)
            unreadable();
        length += c;
    }
    // A lone line feed has no number, and std::stoul would throw on it.
    if (length.empty())
        unreadable();
    std::string head(std::stoul(length), '\0');
    if (!readExactly(head.data(), head.size()))
        gone();
    return head;
}

PreviewImage PreviewProcess::render(const PreviewRequest &request)
{
    // JSON escapes line breaks inside the block and script, so the request stays the single line
    // the worker's getline() expects.
    std::string line = nlohmann::json{{"block", request.block},
                                      {"script", request.script},
                                      {"frame", request.frame},
                                      {"overlay", request.overlay}}
                           .dump() +
                       "\n";
    if (!worker_.write(std::as_bytes(std::span(line))))
        gone();
    const std::string headText = readHead();
    PreviewImage image;
    std::size_t baseBytes = 0, changeBytes = 0;
    try {
        nlohmann::json head = nlohmann::json::parse(headText);
        image.width = head.at("width").get<int32_t>();
        image.height = head.at("height").get<int32_t>();
        image.error = head.at("error").get<std::string>();
        image.fields = head.value("fields", nlohmann::json::object()).dump();
        baseBytes = head.at("base").get<std::size_t>();
        changeBytes = head.at("changes").get<std::size_t>();
    } catch (const nlohmann::json::exception &) {
        unreadable();
    }
    // Checked before the sizes are multiplied: the largest allowed picture, 32768 by 32768, takes
    // 4 GiB, which a 64-bit size_t holds.
    if (image.width < 0 || image.height < 0 || image.width > 1 << 15 || image.height > 1 << 15)
        unreadable();
    // For 1920 x 1080 this is 8294400 bytes, so a base must have exactly that size and the changes
    // may take up to 24883200.
    const std::size_t frameBytes =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    // A run of one pixel takes 12 bytes: no answer needs more than that.
    if ((baseBytes != 0 && baseBytes != frameBytes) || changeBytes > frameBytes * 3)
        unreadable();
    if (baseBytes) {
        // A new object rather than the old one overwritten, because images returned earlier may
        // still share the previous base.
        auto base = std::make_shared<PreviewBase>();
        base->width = image.width;
        base->height = image.height;
        base->rgba.resize(baseBytes);
        if (!readExactly(reinterpret_cast<char *>(base->rgba.data()), baseBytes))
            gone();
        base_ = std::move(base);
    }
    // Returned without base or changes; base_ stays for the next picture.
    if (!image.error.empty())
        return image;
    // The first picture must bring its base, and a later one may rely on the held base if the size
    // is the same.
    if (!base_ || base_->width != image.width || base_->height != image.height)
        unreadable();
    image.base = base_;
    image.changes.resize(changeBytes);
    if (!readExactly(reinterpret_cast<char *>(image.changes.data()), changeBytes))
        gone();
    return image;
}

std::vector<uint8_t> PreviewImage::rgba() const
{
    if (!base)
        return {};
    // Works on a copy, since other images may share the base. Changes that do not fit give an
    // empty result, not a partly changed picture.
    std::vector<uint8_t> picture = base->rgba;
    if (!applyChanges(picture, changes))
        return {};
    return picture;
}

} // namespace standin
