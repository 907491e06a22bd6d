/*
 * Answers text queries dropped in a folder while the game runs. Each FrameBegin samples the
 * player's height and looks for a file named query; when one is there, it is read and removed, and
 * its commands go line by line through Run. Look then appends a snapshot of scene, input, player
 * and active UI, and restarts the height peak after printing it. The reply is written under a side
 * name and renamed to answer, so a reader waiting for that name does not see half a reply.
 */
#include "replay/debug_query.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "ads/ads_system.h"
#include "ads/rewarded_controller.h"
#include "life/player_life_controller.h"
#include "localization/localization_controller.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/input/input_manager.h"
#include "platform/input/virtual_input.h"
#include "platform/render/input_devices.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_pointer.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"
#include "replay/game_state_summary.h"

namespace {

std::string PathOf(const engine::SceneObject& o) {
    std::string path = o.Name();
    // Builds from the leaf up, putting each parent in front: Play under Menu under Canvas becomes
    // Canvas/Menu/Play.
    for (const engine::SceneObject* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// Appends one formatted line, cut to 255 characters. snprintf returns the length it wanted, so a
// result of 300 appends 255 and leaves out the terminator. The newline comes afterwards, so a cut
// line still ends properly.
void Line(std::string& out, const char* format, auto... values) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    if (n > 0) out.append(buf, std::size_t(n) < sizeof buf ? std::size_t(n) : sizeof buf - 1);
    out += '\n';
}

const char* DeviceName(engine::InputDeviceKind kind) {
    switch (kind) {
        case engine::InputDeviceKind::Keyboard: return "keyboard";
        case engine::InputDeviceKind::Mouse: return "mouse";
        case engine::InputDeviceKind::Gamepad: return "gamepad";
        case engine::InputDeviceKind::Touch: return "touch";
        case engine::InputDeviceKind::None: break;
    }
    return "none";
}

// Every active object under the roots, depth first.
template <class F> void Walk(engine::SceneObject& o, F&& f) {
    // An inactive object ends the descent here, so its whole subtree is skipped.
    if (!o.ActiveInHierarchy()) return;
    f(o);
    for (const auto& c : o.Children()) Walk(*c, f);
}

}  // namespace

DebugQuery::DebugQuery(engine::Engine& engine, std::string folder)
    : engine_(engine), folder_(std::move(folder)), peakY_(std::numeric_limits<float>::quiet_NaN()) {}

void DebugQuery::TrackPeak() {
    if (engine::SceneObject* player = engine_.FindWithTag("Player")) {
        const float y = player->GetTransform().Position().y;
        // Comparisons with NaN are false, so the negated test lets the first sample in where a
        // plain y > peakY_ would not. With a peak of 1.5, a y of 1.2 changes nothing and 1.8
        // replaces it.
        if (!(peakY_ >= y)) peakY_ = y;  // NaN: the first frame since the answer
    }
}

void DebugQuery::InstallFromEnvironment(engine::Engine& engine) {
    const char* folder = std::getenv("GORVANE_DEBUG_QUERY");
    if (!folder || !*folder) return;
    engine::LogInfo("debug query: answering in ", folder);
    engine.AddService(std::make_unique<DebugQuery>(engine, folder));
}

void DebugQuery::FrameBegin() {
    TrackPeak();
    const std::string query = folder_ + "/query";
    struct stat st {};
    if (::stat(query.c_str(), &st) != 0) return;  // the usual case: one stat a frame
    std::ifstream in(query, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::error_code ec;
    // Taking the query away keeps its commands from running again next frame. The error_code form
    // reports a failure from the system without throwing.
    std::filesystem::remove(query, ec);
    const std::string answer = Answer(text.str());
    const std::string aside = folder_ + "/answer.part";
    {
        // The inner scope closes and flushes the stream before the rename, so the text is written
        // out before the name changes.
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << answer;
    }
    std::filesystem::rename(aside, folder_ + "/answer", ec);
}

std::string DebugQuery::Answer(std::string_view query) {
    std::string out;
    std::istringstream lines{std::string(query)};
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // An id line counts only as the first non-empty line and is echoed ahead of the results.
        // Anywhere later it goes to Run and comes back as an error.
        if (first && line.rfind("id ", 0) == 0) {
            out += line + "\n";
        } else if (line != "look") {
            out += Run(line);
        }
        first = false;
    }
    // Taken after the commands, so it shows whatever they changed at once. An empty query gets the
    // snapshot alone.
    return out + Look();
}

// The first word picks the branch and the rest are its arguments. Success returns an empty string;
// an unknown verb, unreadable arguments or a missing target returns one error line quoting the
// command.
std::string DebugQuery::Run(std::string_view command) {
    std::istringstream in{std::string(command)};
    std::string verb;
    in >> verb;
    engine::InputDevices& devices = engine::InputDevices::Of(engine_);
    bool ok = true;
    if (verb == "pad-attach") {
        ok = devices.AttachVirtualPad();
    } else if (verb == "pad-button" || verb == "pad-axis") {
        int which = 0, value = 0;
        ok = bool(in >> which >> value);
        if (ok) ok = verb == "pad-button" ? devices.SetVirtualPadButton(which, value != 0) : devices.SetVirtualPadAxis(which, value);
    } else if (verb == "finger") {
        std::string kind;
        long long id = 0;
        float x = 0, y = 0;
        ok = bool(in >> kind >> id >> x >> y);
        // Any other word gives -1, which the next line refuses before PushFinger is reached.
        // "finger down 1 200 300" pushes type 0 with id 1 at (200, 300).
        const int type = kind == "down" ? 0 : kind == "move" ? 1 : kind == "up" ? 2 : -1;
        ok = ok && type >= 0 && devices.PushFinger(type, id, {x, y});
    } else if (verb == "goto") {
        std::string path;
        std::getline(in >> std::ws, path);
        engine::SceneObject* target = engine_.Find(path);
        engine::SceneObject* player = engine_.FindWithTag("Player");
        auto* controller = player ? player->GetComponent<Kestrum::Player>() : nullptr;
        ok = target && controller;
        if (ok) {
            engine::Vector3 at = target->GetTransform().Position();
            // Only x and z come from the target; the player keeps its own height. A target at (4,
            // 9, 2) and a player at y 1 give (4, 1, 2).
            at.y = player->GetTransform().Position().y;
            controller->TeleportTo(at, true);
        }
    } else if (verb == "screenshot") {
        std::string path;
        std::getline(in >> std::ws, path);
        engine::Renderer* renderer = engine_.GetService<engine::Renderer>();
        ok = renderer && !path.empty();
        if (ok) renderer->RequestScreenshot(path);
    } else if (verb == "damage") {
        float amount = 0;
        PlayerLifeController* life = PlayerLifeController::_instance.Get();
        ok = bool(in >> amount) && life;
        if (ok) life->SetDamage(amount);
    } else if (verb == "advertisement") {
        std::string kind;
        in >> kind;
        ADS_System* ads = ADS_System::_instance.Get();
        RewardedController* rewards = engine_.FindObjectOfType<RewardedController>();
        // The rewarded kind also needs a RewardedController to be found; an interstitial needs the
        // ads system alone.
        ok = ads && (kind == "interstitial" || (kind == "rewarded" && rewards));
        if (ok && kind == "interstitial") ads->OnShow_Interstitial();
        if (ok && kind == "rewarded") rewards->CallMedkitADS();
    } else {
        ok = false;
    }
    std::string out;
    if (!ok) Line(out, "error\t%s", std::string(command).c_str());
    return out;
}

std::string DebugQuery::Look() {
    std::string out;
    const engine::VirtualInput& input = engine::VirtualInput::Of(engine_);
    engine::InputDevices& devices = engine::InputDevices::Of(engine_);
    Line(out, "scene\t%s", engine_.Scenes().ActiveSceneName().c_str());
    Line(out, "frame\t%lld", static_cast<long long>(engine_.Time().frameCount));
    Line(out, "paused\t%d", input.GamePaused() ? 1 : 0);
    Line(out, "cursor\t%s", input.CursorLocked() ? "locked" : "free");
    Line(out, "device\t%s", DeviceName(devices.LastDevice()));
    Line(out, "quality\t%d", engine::Application::QualityLevel());
    Line(out, "language\t%s", LocalizationController::Language().c_str());
    Line(out, "touch\t%d", engine::TouchControls::TouchInUse() ? 1 : 0);
    if (engine::SceneObject* player = engine_.FindWithTag("Player")) {
        const engine::Vector3 p = player->GetTransform().Position();
        // Defaults for a tagged object without a Player component or camera: zero angles, and the
        // object's own height as the camera's.
        float yaw = 0, pitch = 0, cameraY = p.y;
        int grounded = 0;
        if (auto* controller = player->GetComponent<Kestrum::Player>()) {
            grounded = controller->IsGrounded() ? 1 : 0;
            yaw = controller->LookAngles().x;
            pitch = controller->LookAngles().y;
            if (engine::SceneObject* camera = controller->Main().Camera()) cameraY = camera->GetTransform().Position().y;
        }
        // FrameBegin sampled before the commands ran, so this second sample takes in any height
        // they changed and keeps the peak from lying below the y printed beside it.
        TrackPeak();
        Line(out, "player\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.3f\t%d\t%.3f", double(p.x), double(p.y), double(p.z),
             double(yaw), double(pitch), double(cameraY), grounded, double(peakY_));
        peakY_ = std::numeric_limits<float>::quiet_NaN();
    }
    for (const engine::ButtonBinding& b : engine::InputManager::Of(engine_).Buttons()) {
        std::string keys;
        for (engine::KeyCode k : b.keys) keys += "\t" + std::to_string(int(k));
        Line(out, "button\t%s\t%d%s", b.name.c_str(), engine::InputManager::Of(engine_).GetButton(b.name) ? 1 : 0,
             keys.c_str());
    }
    if (const PlayerLifeController* life = PlayerLifeController::_instance.Get())
        Line(out, "life\t%.1f", double(life->currentLife));

    engine::UiPointer& pointer = engine::UiPointer::Of(engine_);
    std::vector<engine::SceneObject*> roots;
    for (const auto& r : engine_.Roots()) roots.push_back(r.get());
    for (engine::SceneObject* root : roots)
        Walk(*root, [&](engine::SceneObject& o) {
            const auto* layout = o.GetComponent<engine::RectLayout>();
            if (!layout) return;
            const engine::ScreenRect r = layout->Rect();
            if (const auto* s = o.GetComponent<engine::Selectable>(); s && s->Usable()) {
                const engine::Vector2 centre(r.x + r.width / 2, r.y + r.height / 2);
                const engine::Vector2 at = devices.ToWindow(centre);
                // Sizes are differences between two converted points, which cancels any offset in
                // ToWindow. The y difference is reversed because it expects window y to fall as
                // layout y rises: if 0 maps to 720 and 50 to 670, the height is 50.
                const engine::Vector2 origin = devices.ToWindow({0, 0});
                const engine::Vector2 size(devices.ToWindow({r.width, 0}).x - origin.x,
                                           origin.y - devices.ToWindow({0, r.height}).y);
                std::string value = "-";
                if (const auto* t = dynamic_cast<const engine::Toggle*>(s)) value = t->IsOn() ? "1" : "0";
                if (const auto* sl = dynamic_cast<const engine::Slider*>(s)) value = std::to_string(sl->Value());
                // Reachable means the object hit at the centre leads up to this same Selectable. A
                // label inside a button counts; an unrelated panel covering it does not.
                engine::SceneObject* hit = pointer.HitTest(centre);
                const bool reachable = hit && hit->GetComponentInParent<engine::Selectable>() == s;
                Line(out, "control\t%s\t%.0f\t%.0f\t%.0f\t%.0f\t%s\t%d\t%d", PathOf(o).c_str(), double(at.x),
                     double(at.y), double(size.x), double(size.y), value.c_str(), reachable ? 1 : 0, s->Focused() ? 1 : 0);
            }
            if (const auto* t = o.GetComponent<engine::UiText>(); t && t->IsActiveAndEnabled() && !t->Text().empty()) {
                // Tabs separate fields and newlines separate records, so both become spaces in
                // this copy. The result is appended directly, since Line would cut a long text.
                std::string shown = t->Text();
                for (char& c : shown)
                    if (c == '\n' || c == '\t') c = ' ';
                out += "text\t" + PathOf(o) + "\t" + shown + "\n";
            }
        });
    if (engine::TouchControls::TouchInUse())
        for (const engine::TouchControls* t : engine::TouchControls::Enabled())
            for (std::size_t i = 0; i < t->buttons.size(); ++i) {
                const engine::Vector2 at = devices.ToWindow(t->ButtonCentre(i));
                // The diameter is converted, not the radius: 40 becomes a span of 80 before
                // scaling. It is printed as both width and height.
                const float size = devices.ToWindow({2 * t->ButtonRadiusPx(i), 0}).x - devices.ToWindow({0, 0}).x;
                // Same columns as the control lines above, with fixed entries for no value,
                // reachable and not focused.
                Line(out, "control\ttouch/%s\t%.0f\t%.0f\t%.0f\t%.0f\t-\t1\t0", t->buttons[i].name.c_str(), double(at.x),
                     double(at.y), double(size), double(size));
            }
    out += GameStateSummary(engine_) + "\n";
    return out;
}
