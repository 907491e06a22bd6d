#include "platform/ads/house_ad_screens.h"

#include "platform/ui/button.h"
#include "platform/ui/focus_navigator.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace engine {
namespace {

// Opaque: a full-screen advertisement hides the game (a settings panel
// under it would show its labels through the text).
const Vector4 kPanel(0.06f, 0.07f, 0.08f, 1.0f);
const Vector4 kStrip(0.12f, 0.10f, 0.08f, 0.92f);
const Vector4 kAccent(0.85f, 0.55f, 0.15f, 1.0f);
const Vector4 kText(1.0f);
const Vector4 kNote(0.8f, 0.8f, 0.8f, 1.0f);

// Reference px of the banner strip.
constexpr float kBannerWidth = 320, kBannerHeight = 50;

RectLayout& Layout(SceneObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position,
                   Vector2 size) {
    RectLayout& r = o.AddComponent<RectLayout>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

// An element that fills its parent.
RectLayout& Fill(SceneObject& o) { return Layout(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}); }

UiImage& Image(SceneObject& o, const Vector4& colour, bool catchesPointer) {
    UiImage& i = o.AddComponent<UiImage>();
    i.colour = colour;
    i.raycastTarget = catchesPointer;
    return i;
}

UiText& Text(SceneObject& parent, const char* name, std::string text, float size, const Vector4& colour,
             Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 sizeDelta) {
    SceneObject& o = parent.CreateChild(name);
    Layout(o, anchorMin, anchorMax, {0.5f, 0.5f}, position, sizeDelta);
    UiText& t = o.AddComponent<UiText>();
    t.text = std::move(text);
    t.fontSize = size;
    t.colour = colour;
    return t;
}

Button& MakeButton(SceneObject& parent, const char* name, const char* label, Vector2 anchor, Vector2 position,
                   Vector2 size, const std::function<void()>& action) {
    SceneObject& o = parent.CreateChild(name);
    Layout(o, anchor, anchor, anchor, position, size);
    Image(o, kAccent, true);
    Button& b = o.AddComponent<Button>();
    Text(o, "Label", label, 26, kText, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    b.OnClick.Subscribe(action);
    return b;
}

// Anchor and pivot of the banner for a position: the corner or edge it
// sticks to.
Vector2 BannerAnchor(BannerPosition p) {
    switch (p) {
        case BannerPosition::TopLeft: return {0, 1};
        case BannerPosition::TopCenter: return {0.5f, 1};
        case BannerPosition::TopRight: return {1, 1};
        case BannerPosition::BottomLeft: return {0, 0};
        case BannerPosition::BottomCenter: return {0.5f, 0};
        case BannerPosition::BottomRight: return {1, 0};
        case BannerPosition::Center: break;
    }
    return {0.5f, 0.5f};
}

// Added to the screen once it is down, so that building it hands no
// navigator below the gamepad for a moment.
void Navigator(SceneObject& screen, Button& wayOut) {
    FocusNavigator& n = screen.AddComponent<FocusNavigator>();
    n.backButton = &wayOut;
    n.startGoesBack = true;
}

const char* TestNote(bool testMode) { return testMode ? "Test advertisement" : ""; }

}  // namespace

void HouseAdScreens::Build() {
    SceneObject& root = engine_.CreateObject("HouseAds");
    engine_.KeepAcrossScenes(&root);
    Canvas& canvas = root.AddComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    Fill(root);
    root_ = &root;

    // The banner catches presses over its own strip only.
    SceneObject& banner = root.CreateChild("Banner");
    Layout(banner, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {kBannerWidth, kBannerHeight});
    Image(banner, kStrip, true);
    bannerText_ = &Text(banner, "Label", "", 20, kText, {0, 0}, {1, 1}, {0, 0}, {-12, 0});
    banner.SetActive(false);
    banner_ = &banner;

    // Full-screen: the body catches every press, so nothing reaches the game
    // beneath while it is up; a press on it is a click on the advertisement.
    // Its navigator has the gamepad and the keys while it is up (the
    // canvas is above every other), so the focus of a panel below waits:
    // B, Start or Escape press the way out (the close button once it shows,
    // Skip), and the d-pad reaches it for A; the body is no stop of the
    // focus, or A would click the advertisement.
    auto fullScreen = [&](const char* name, const char* title, const char* line) -> SceneObject& {
        SceneObject& s = root.CreateChild(name);
        Fill(s);
        Image(s, kPanel, true);
        Button& body = s.AddComponent<Button>();
        body.focusable = false;
        body.OnClick.Subscribe(actions_.click);
        Text(s, "Title", title, 56, kAccent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 90}, {900, 80});
        Text(s, "Line", line, 30, kText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {900, 50});
        return s;
    };

    SceneObject& inter = fullScreen("Interstitial", "GORVANE", "New levels. Same hunger. Play on.");
    interstitialNote_ = &Text(inter, "Note", "", 20, kNote, {0.5f, 0}, {0.5f, 0}, {0, 40}, {600, 30});
    Button& close = MakeButton(inter, "Close", "X", {1, 1}, {-24, -24}, {64, 64}, actions_.close);
    close_ = &close.Object();
    inter.SetActive(false);
    Navigator(inter, close);
    interstitial_ = &inter;

    SceneObject& rew = fullScreen("Rewarded", "GORVANE", "Watch to the end for your reward.");
    countdown_ = &Text(rew, "Countdown", "", 32, kText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {600, 50});
    rewardedNote_ = &Text(rew, "Note", "", 20, kNote, {0.5f, 0}, {0.5f, 0}, {0, 40}, {600, 30});
    Button& skip = MakeButton(rew, "Skip", "Skip", {1, 0}, {-24, 24}, {160, 64}, actions_.skip);
    rew.SetActive(false);
    Navigator(rew, skip);
    rewarded_ = &rew;
}

void HouseAdScreens::SetBanner(bool visible, BannerPosition position, bool testMode) {
    if (!visible && !root_) return;
    Ensure();
    SceneObject& banner = *banner_.Get();
    if (visible) {
        RectLayout& r = *banner.GetComponent<RectLayout>();
        const Vector2 a = BannerAnchor(position);
        r.anchorMin = r.anchorMax = r.pivot = a;
        bannerText_->SetText(testMode ? "Gorvane: the hunt goes on (test)" : "Gorvane: the hunt goes on");
    }
    banner.SetActive(visible);
}

void HouseAdScreens::OpenInterstitial(bool testMode) {
    Ensure();
    interstitialNote_->SetText(TestNote(testMode));
    close_->SetActive(false);
    interstitial_->SetActive(true);
    interstitial_->SetAsLastSibling();
}

void HouseAdScreens::OpenRewarded(bool testMode) {
    Ensure();
    rewardedNote_->SetText(TestNote(testMode));
    countdownShown_ = -1;
    rewarded_->SetActive(true);
    rewarded_->SetAsLastSibling();
}

void HouseAdScreens::ShowCloseButton() {
    if (SceneObject* c = close_.Get()) c->SetActive(true);
}

void HouseAdScreens::SetCountdown(int seconds) {
    UiText* t = countdown_.Get();
    if (!t || seconds == countdownShown_) return;  // the text changes once a second, not every frame
    countdownShown_ = seconds;
    t->SetText("Reward in " + std::to_string(seconds) + " s");
}

void HouseAdScreens::CloseFullScreen() {
    if (SceneObject* s = interstitial_.Get()) s->SetActive(false);
    if (SceneObject* s = rewarded_.Get()) s->SetActive(false);
}

bool HouseAdScreens::BannerShown() const {
    const SceneObject* b = banner_.Get();
    return b && b->ActiveInHierarchy();
}

Button* HouseAdScreens::Close() const {
    SceneObject* c = close_.Get();
    return c && c->ActiveInHierarchy() ? c->GetComponent<Button>() : nullptr;
}

Button* HouseAdScreens::Skip() const {
    SceneObject* s = rewarded_.Get();
    if (!s || !s->ActiveInHierarchy()) return nullptr;
    SceneObject* b = s->FindChild("Skip");
    return b ? b->GetComponent<Button>() : nullptr;
}

UiText* HouseAdScreens::Countdown() const { return countdown_.Get(); }

Button* HouseAdScreens::Body() const {
    for (const Ref<SceneObject>* s : {&interstitial_, &rewarded_})
        if (SceneObject* o = s->Get(); o && o->ActiveInHierarchy()) return o->GetComponent<Button>();
    return nullptr;
}

}  // namespace engine
