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
    pid_t pid;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
        // xdg-open hands the URL on and ends; reaped here so no zombie stays.
        std::thread([pid] {
            int status;
            waitpid(pid, &status, 0);
        }).detach();
    }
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

void runStudio(const StudioOptions &options, std::ostream &out)
{
    // Without --scene the demo's scene, so that every live item has objects
    // to follow on a new design.
    const SceneDocument scene = options.scene
                                    ? readSceneFile(*options.scene)
                                    : parseSceneText(demo::sceneText(), "the demo scene", ".");
    const std::optional<Footage> footage =
        options.in ? std::optional(probeFootage(*options.in)) : std::nullopt;
    const double fps = footage && footage->fps ? *footage->fps : resolveFps(std::nullopt, scene.scene);
    const FrameSpan frames = options.frames.value_or(
        footage && footage->frames ? *footage->frames : sceneKeyRange(scene.scene));

    ImageSize size = options.size.value_or(ImageSize{640, 480});
    if (footage) {
        if (options.size && (options.size->width != footage->size.width ||
                             options.size->height != footage->size.height))
            throw HostError("--in " + *options.in + " is " + std::to_string(footage->size.width) + "x" +
                            std::to_string(footage->size.height) + ", not the size of --size");
        size = footage->size;
    }

    HostOptions hostOptions;
    if (options.modulePath)
        hostOptions.modulePath = *options.modulePath;
    const fs::path design = fs::absolute(options.design);
    const std::string modulePath = fs::absolute(hostOptions.modulePath).string();
    Host host(hostOptions);
    host.scene() = scene.scene;

    PreviewSetup setup;
    setup.modulePath = modulePath;
    if (options.scene)
        setup.scene = fs::absolute(*options.scene);
    if (options.in)
        setup.in = fs::absolute(*options.in).string();
    setup.width = size.width;
    setup.height = size.height;
    setup.fps = fps;
    setup.sequenceStart = frames.first;
    setup.folder = design.parent_path();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> workerArguments = previewArguments(setup);

    ChangeSignal signal;
    SessionChannel channel(signal);
    InterruptWatch watch(channel);
    PreviewScheduler preview([&] { return std::make_unique<PreviewProcess>(self, workerArguments); },
                             signal, frames);
    FileStage stage;
    BrowserDriver driver(channel, host, setup.folder, stage);

    DesignGuard guard(design, options.force);
    // What an undo puts back before the session is played again.
    const std::optional<std::string> initial = guard.known();
    std::optional<std::string> file = initial;
    std::string status = "editing", statusText;
    const nlohmann::json layout = itemLayout();
    // While the module's options run, a moment with no panel open is the
    // main panel just closed, before its file is written: a preview then
    // would show the design as it was, under the closing action's number.
    bool optionsRunning = false;
    auto publish = [&] {
        nlohmann::json session = driver.describe();
        const bool open = driver.openPanels() > 0;
        const std::string script = driver.scriptClosingWithOk();
        session["status"] = status;
        session["statusText"] = statusText;
        session["design"] = design.filename().string();
        session["frames"] = {{"first", frames.first}, {"last", frames.last}};
        session["fps"] = fps;
        session["size"] = {{"width", size.width}, {"height", size.height}};
        session["script"] = driver.sessionScript();
        session["layout"] = layout;
        session["footage"] = options.in ? fs::path(*options.in).filename().string() : "the demo footage";
        if (!options.scene)
            session["sceneNote"] = "No --scene: the item lists offer the demo scene's objects";
        channel.publish(std::move(session));
        if (!open && optionsRunning)
            return;
        preview.setSession(file.value_or(""), open ? script : std::string(), driver.sequence());
    };
    driver.onChange(publish);

    StudioServer server(channel, preview, makeToken(),
                        design.stem().string() + "-session.txt");
    server.start(options.port);
    out << "hud: studio for " << options.design.string() << " at " << server.url()
        << " (Ctrl-C ends it)" << std::endl;
    if (options.open)
        openInBrowser(server.url());

    std::optional<FilterInstance> instance;
    // Writes what the options left, by the one rule, and says so.
    auto closeOptions = [&](int32_t result, bool mainOk) {
        if (result != 0) {
            status = "failed";
            statusText = "The options did not open (result " + std::to_string(result) + ")";
        } else {
            std::optional<std::string> after = designAfterOptions(file, instance->save(), mainOk);
            status = mainOk ? "saved" : "cancelled";
            statusText = closingText(design.filename().string(), mainOk, file.has_value(),
                                     after.has_value());
            if (after)
                if (auto refused = guard.write(after)) {
                    status = "conflict";
                    statusText = *refused;
                }
        }
        file = guard.current();
    };
    // The design as the session found it, before its actions are played
    // again for an undo.
    auto putBack = [&] {
        if (file != initial)
            if (auto refused = guard.write(initial))
                driver.say("error", "The design could not be put back for the undo", *refused);
        file = initial;
    };

    while (!channel.stopping()) {
        instance.emplace(host);
        if (file)
            instance->load(*file);
        driver.beginActivation();
        status = "editing";
        statusText.clear();
        int32_t result;
        {
            PanelHost panels(driver, sceneObjects(host.scene()));
            host.provide(kPanelServices, panels.services());
            optionsRunning = true;
            result = host.activate(kInterfaceClass, MODULE_INTERFACE_VERSION, instance->raw());
            optionsRunning = false;
            host.provide(kPanelServices, nullptr);
            for (const std::string &fault : panels.faults())
                driver.say("error", "The module misused the panel services", fault);
        }
        if (channel.stopping())
            break;
        if (!driver.restarting()) {
            closeOptions(result, driver.mainClosedOk());
            driver.collectMessages();
            publish();
            // Until the page asks for the options again.
            while (std::optional<PageAction> action = driver.nextAction()) {
                if (action->kind == PageAction::Kind::Reopen) {
                    driver.record(*action);
                    break;
                }
                if (action->kind == PageAction::Kind::SaveAs ||
                    action->kind == PageAction::Kind::Reload) {
                    statusText = action->kind == PageAction::Kind::SaveAs
                                     ? guard.saveUnsavedAs(action->value)
                                     : guard.reload();
                    status = guard.hasUnsaved() ? "conflict"
                             : action->kind == PageAction::Kind::SaveAs ? "saved"
                                                                         : "reloaded";
                    file = guard.current();
                    publish();
                    continue;
                }
                driver.say("error", "No panel is open: open the options again first");
                publish();
            }
        }
        if (driver.restarting()) {
            putBack();
            driver.restart();
        }
    }
    server.stop();
    out << "hud: studio ended" << std::endl;
}

} // namespace standin
