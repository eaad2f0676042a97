#include "standin/studio/studio.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "standin/core/filter_instance.h"
#include "standin/core/module_host.h"
#include "standin/core/signal_owner.h"
#include "standin/files/design_file.h"
#include "standin/demo/demo_design.h"
#include "standin/files/frame_pattern.h"
#include "standin/files/scene_file.h"
#include "standin/panels/edit_session.h"
#include "standin/studio/browser_driver.h"
#include "standin/studio/design_guard.h"
#include "standin/studio/item_layout.h"
#include "standin/studio/preview_footage.h"
#include "standin/studio/preview_scheduler.h"
#include "standin/studio/readout_extent.h"
#include "standin/studio/session_channel.h"
#include "standin/studio/studio_server.h"

extern char **environ;

namespace fs = std::filesystem;

namespace standin {

namespace {

// Ctrl-C, SIGTERM and SIGHUP end the studio through the channel, on the
// module's terms: every open panel is cancelled and nothing is written.
class InterruptWatch {
public:
    explicit InterruptWatch(SessionChannel &channel)
        : stop_([&channel] { channel.stop(); }),
          // A worker or a page that went away must not end the studio.
          previousPipe_(std::signal(SIGPIPE, SIG_IGN))
    {
    }
    ~InterruptWatch() { std::signal(SIGPIPE, previousPipe_); }
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

private:
    StopOnSignal stop_;
    void (*previousPipe_)(int);
};

void openInBrowser(const std::string &url)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    std::string program = "xdg-open", argument = url;
    char *argv[] = {program.data(), argument.data(), nullptr};
    // The browser it starts may outlive the studio: none of our sockets and
    // files go along.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid;
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) {
        // xdg-open hands the URL on and ends; reaped here so no zombie stays.
        std::thread([pid] {
            int status;
            waitpid(pid, &status, 0);
        }).detach();
    }
}

HostOptions hostOptions(const StudioOptions &options)
{
    HostOptions o;
    if (options.modulePath)
        o.modulePath = *options.modulePath;
    return o;
}

// The page's one line on what closing the options wrote, and what a Cancel
// kept (the sub-panels' OK and "Load HUD" act at once) or dropped.
std::string closingText(const std::string &name, bool mainOk, bool existed, bool written)
{
    if (mainOk)
        return written ? "Saved " + name : "OK: " + name + " already held these settings, nothing written";
    if (written)
        return "Cancelled: " + name + " written with what the sub-panels' OK and Load HUD stored; "
               "the main panel's own edits were dropped";
    if (!existed)
        return "Cancelled: no new " + name + " is made on Cancel; everything was dropped";
    return "Cancelled: " + name + " was not written; nothing but the main panel's own edits had "
           "changed, and those were dropped";
}

} // namespace

FrameSpan sceneKeyRange(const Scene &scene)
{
    std::optional<double> low, high;
    for (const SceneItem &item : scene.items)
        for (const Channel *channel : {&item.position, &item.rotation, &item.scale})
            for (const Key &key : *channel) {
                const double frame = scene.keyFrame(item, key);
                low = std::min(low.value_or(frame), frame);
                high = std::max(high.value_or(frame), frame);
            }
    if (!low || *high - *low < 1 || std::abs(*low) > 1e9 || std::abs(*high) > 1e9)
        return {0, 89};
    return {static_cast<int32_t>(std::floor(*low)), static_cast<int32_t>(std::ceil(*high))};
}

namespace {

// What the studio is opened on, worked out before anything is started: the
// scene (the demo's without --scene, so that every live item has objects to
// follow on a new design), the footage and what follows from it.
struct StudioStart {
    SceneDocument scene;
    double fps = 30;
    FrameSpan frames;
    ImageSize size;
    std::filesystem::path design;
    PreviewSetup preview;
};

StudioStart startFrom(const StudioOptions &options)
{
    StudioStart start;
    start.scene = options.scene ? readSceneFile(*options.scene)
                                : parseSceneText(demo::sceneText(), "the demo scene", ".");
    const std::optional<Footage> footage =
        options.in ? std::optional(probeFootage(*options.in)) : std::nullopt;
    start.fps = footage && footage->fps ? *footage->fps : resolveFps(std::nullopt, start.scene.scene);
    start.frames = options.frames.value_or(
        footage && footage->frames ? *footage->frames : sceneKeyRange(start.scene.scene));

    start.size = options.size.value_or(ImageSize{640, 480});
    if (footage) {
        if (options.size && (options.size->width != footage->size.width ||
                             options.size->height != footage->size.height))
            throw HostError("--in " + *options.in + " is " + std::to_string(footage->size.width) + "x" +
                            std::to_string(footage->size.height) + ", not the size of --size");
        start.size = footage->size;
    }

    start.design = fs::absolute(options.design);
    PreviewSetup &setup = start.preview;
    setup.modulePath = fs::absolute(hostOptions(options).modulePath).string();
    if (options.scene)
        setup.scene = fs::absolute(*options.scene);
    if (options.in)
        setup.in = fs::absolute(*options.in).string();
    setup.width = start.size.width;
    setup.height = start.size.height;
    setup.fps = start.fps;
    setup.sequenceStart = start.frames.first;
    setup.folder = start.design.parent_path();
    return start;
}

// One run of the studio: the module's options opened again and again, each
// time on an instance loaded from the design file as it stands, while the
// page plays the user, until Ctrl-C or the page is gone.
class Studio {
public:
    Studio(const StudioOptions &options, StudioStart start, std::ostream &out)
        : options_(options), start_(std::move(start)), out_(out), host_(hostOptions(options)),
          channel_(signal_), watch_(channel_),
          preview_([this] { return std::make_unique<PreviewProcess>(self_, workerArguments_); },
                   signal_, start_.frames),
          driver_(channel_, host_, start_.preview.folder, stage_), guard_(start_.design, options.force),
          initial_(guard_.known()), file_(initial_),
          server_(channel_, preview_, makeToken(), start_.design.stem().string() + "-session.txt")
    {
        readoutBoxes_ = measureReadouts(host_);
        host_.scene() = start_.scene.scene;
        driver_.onChange([this] { publish(); });
        server_.start(options.port);
        out_ << "hud: studio for " << options.design.string() << " at " << server_.url()
             << " (Ctrl-C ends it)" << std::endl;
        if (options.open)
            openInBrowser(server_.url());
    }

    void run()
    {
        while (!channel_.stopping()) {
            const int32_t result = runOptions();
            if (channel_.stopping())
                break;
            if (!driver_.restarting()) {
                closeOptions(result, driver_.mainClosedOk());
                driver_.collectMessages();
                publish();
                untilReopened();
            }
            if (driver_.restarting()) {
                putBack();
                driver_.restart();
            }
        }
        server_.stop();
        out_ << "hud: studio ended" << std::endl;
    }

private:
    // One opening of the options, on an instance loaded from the file as it
    // stands; the interface server's result.
    int32_t runOptions()
    {
        instance_.emplace(host_);
        if (file_)
            instance_->load(*file_);
        driver_.beginActivation();
        status_ = "editing";
        statusText_.clear();
        PanelHost panels(driver_, sceneObjects(host_.scene()));
        host_.provide(kPanelServices, panels.services());
        optionsRunning_ = true;
        const int32_t result = host_.activate(kInterfaceClass, MODULE_INTERFACE_VERSION, instance_->raw());
        optionsRunning_ = false;
        host_.provide(kPanelServices, nullptr);
        for (const std::string &fault : panels.faults())
            driver_.say("error", "The module misused the panel services", fault);
        return result;
    }

    // Writes what the options left, by the one rule, and says so.
    void closeOptions(int32_t result, bool mainOk)
    {
        if (result != 0) {
            status_ = "failed";
            statusText_ = "The options did not open (result " + std::to_string(result) + ")";
        } else {
            std::optional<std::string> after = designAfterOptions(file_, instance_->save(), mainOk);
            status_ = mainOk ? "saved" : "cancelled";
            statusText_ = closingText(start_.design.filename().string(), mainOk, file_.has_value(),
                                      after.has_value());
            if (after)
                if (auto refused = guard_.write(after)) {
                    status_ = "conflict";
                    statusText_ = *refused;
                }
        }
        file_ = guard_.current();
    }

    // The page's actions while no panel is open, until it asks for the
    // options again (or for an undo, which plays the session again).
    void untilReopened()
    {
        while (std::optional<PageAction> action = driver_.nextAction()) {
            if (action->kind == PageAction::Kind::Reopen) {
                driver_.record(*action);
                return;
            }
            if (action->kind == PageAction::Kind::SaveAs || action->kind == PageAction::Kind::Reload)
                fileAction(*action);
            else
                driver_.say("error", "No panel is open: open the options again first");
            publish();
        }
    }

    // "Save as" of a result the disk refused, or the file taken as it is now.
    void fileAction(const PageAction &action)
    {
        const bool saveAs = action.kind == PageAction::Kind::SaveAs;
        statusText_ = saveAs ? guard_.saveUnsavedAs(action.value) : guard_.reload();
        status_ = guard_.hasUnsaved() ? "conflict" : saveAs ? "saved" : "reloaded";
        file_ = guard_.current();
    }

    // The design as the session found it, before its actions are played
    // again for an undo.
    void putBack()
    {
        if (file_ != initial_)
            if (auto refused = guard_.write(initial_))
                driver_.say("error", "The design could not be put back for the undo", *refused);
        file_ = initial_;
    }

    // The session to the page, and to the preview unless the main panel has
    // just closed: while the options run, a moment with no panel open is
    // that, before its file is written, and a preview then would show the
    // design as it was, under the closing action's number.
    void publish()
    {
        nlohmann::json session = driver_.describe();
        const bool open = driver_.openPanels() > 0;
        const std::string script = driver_.scriptClosingWithOk();
        session["status"] = status_;
        session["statusText"] = statusText_;
        session["design"] = start_.design.filename().string();
        session["frames"] = {{"first", start_.frames.first}, {"last", start_.frames.last}};
        session["fps"] = start_.fps;
        session["size"] = {{"width", start_.size.width}, {"height", start_.size.height}};
        session["script"] = driver_.sessionScript();
        if (!layout_ || (*layout_)["mainTitle"] != driver_.mainTitle())
            layout_ = itemLayout(driver_.mainTitle(), readoutBoxes_);
        session["layout"] = *layout_;
        session["footage"] = options_.in ? fs::path(*options_.in).filename().string() : "the demo footage";
        if (!options_.scene)
            session["sceneNote"] = "No --scene: the item lists offer the demo scene's objects";
        channel_.publish(std::move(session));
        if (!open && optionsRunning_)
            return;
        preview_.setSession(file_.value_or(""), open ? script : std::string(), driver_.sequence());
    }

    const StudioOptions &options_;
    const StudioStart start_;
    std::ostream &out_;
    Host host_;
    const std::string self_ = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> workerArguments_ = previewArguments(start_.preview);

    ChangeSignal signal_;
    SessionChannel channel_;
    InterruptWatch watch_;
    PreviewScheduler preview_;
    FileStage stage_;
    BrowserDriver driver_;
    DesignGuard guard_;
    // What an undo puts back before the session is played again.
    const std::optional<std::string> initial_;
    std::optional<std::string> file_;
    std::string status_ = "editing", statusText_;
    nlohmann::json readoutBoxes_;
    std::optional<nlohmann::json> layout_; // made again if the main panel's title is new
    bool optionsRunning_ = false;
    StudioServer server_;
    std::optional<FilterInstance> instance_;
};

} // namespace

void runStudio(const StudioOptions &options, std::ostream &out)
{
    Studio(options, startFrom(options), out).run();
}

} // namespace standin
