/*
 * Builds the menu's level list from the catalogue, then serves the buttons from that list.
 * Creation joins a catalogue entry to the scene fields named after it or makes a button for it,
 * and start adds what depends on the preference store: the unlocked levels and the chosen-level
 * box. A click stores the level's name and the start button reads it back, so the choice passes
 * between them through the preferences alone. Creation has to run before start, which walks the
 * list it fills.
 */
#include "game/main_menu_controller.h"

#include <cctype>
#include <type_traits>

#include "content/world/level_catalogue.h"
#include "game/game_settings.h"
#include "game/scene_loading.h"
#include "game/store_page.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace {

constexpr const char* kLevelToLoad = "LevelToLoad";
// Px between neighbouring level buttons of the row.
constexpr float kButtonGap = 20;

// What the menu's per-level fields are named after: the level's name in
// lower camel case ("Habitable Zone": "habitableZone").
std::string FieldStem(const std::string& level) {
    // Spaces go and only the first letter is lowered: "Pipe Dreams" becomes "PipeDreams", then
    // "pipeDreams".
    std::string stem;
    for (char c : level)
        if (c != ' ') stem += c;
    // std::tolower is undefined for a negative char, hence the cast to unsigned char.
    if (!stem.empty()) stem[0] = char(std::tolower(static_cast<unsigned char>(stem[0])));
    return stem;
}

// The field of type T named `name` in a describe() walk.
template <class T> struct FieldNamed {
    std::string_view name;
    T* found = nullptr;
    template <class F> void field(std::string_view n, F& v) {
        // For a field of another type the assignment is not compiled at all, since its address
        // would not convert to T*. This lets one finder walk fields of mixed types.
        if constexpr (std::is_same_v<F, T>)
            if (n == name) found = &v;
    }
    template <class F> void ref(std::string_view n, F& v) { field(n, v); }
    // Does nothing, but describe() calls it for the menu's methods and would not compile without
    // it.
    template <class M> void action(std::string_view, M) {}
};

}  // namespace

// Passes a finder to describe() as its visitor and returns a pointer to the menu's own member, not
// a copy. Null means that no field has both this name and exactly the type T.
template <class T> static T* FieldOf(MainMenuController& menu, const std::string& name) {
    FieldNamed<T> finder{name};
    menu.describe(finder);
    return finder.found;
}

void MainMenuController::OnCreate() {
    levels_.clear();
    // MakeButton() stands on the left of the || below, so a button made earlier does not keep the
    // next one from being made.
    bool made = false;
    for (const level_catalogue::Level& l : level_catalogue::MenuLevels()) {
        Level level{l.name, l.picture, l.locked, {}, {}};
        const std::string stem = FieldStem(l.name);
        // Null means the menu has no sprite field for this level, and a button is made for it
        // below. A field that is present but empty keeps the catalogue's picture and makes no
        // button.
        const std::string* sprite = FieldOf<std::string>(*this, stem + "_Sprite");
        if (sprite && !sprite->empty()) level.picture = *sprite;
        if (auto* button = FieldOf<engine::Ref<engine::Button>>(*this, stem)) level.button = *button;
        if (auto* label = FieldOf<engine::Ref<engine::SceneObject>>(*this, "lockedText_" + stem))
            level.lockedLabel = *label;
        // A level with fields of its own has its button in the scene.
        if (!sprite) made = MakeButton(level) || made;
        // Added only after MakeButton(), which takes the last entry of the list as the level
        // before this one.
        levels_.push_back(std::move(level));
    }
    if (made) CentreRow();
}

engine::SceneObject* MainMenuController::ButtonObject(const std::string& level) const {
    engine::SceneObject* row = levelRow.Get();
    return row ? row->FindChild(level) : nullptr;
}

bool MainMenuController::MakeButton(Level& level) {
    engine::SceneObject* row = levelRow.Get();
    // Without a button the level still enters the list, so it can be chosen by name and started.
    if (!row || !levelButton.Valid()) {
        engine::LogError("menu: no button for the level \"" + level.name + "\" (levelRow or levelButton unset)");
        return false;
    }
    // After the button of the level before, one button width and a gap on.
    engine::SceneObject* before = levels_.empty() ? nullptr : ButtonObject(levels_.back().name);
    engine::SceneObject* o = engine::Engine::Get().Instantiate(levelButton, {}, {}, row);
    if (!o) return false;
    // ButtonObject() finds the button by this name, both to place the next level's button and to
    // centre the row.
    o->SetName(level.name);
    auto* layout = o->GetComponent<engine::RectLayout>();
    if (before && layout)
        if (const auto* previous = before->GetComponent<engine::RectLayout>()) {
            // With the previous button at x = 100 and 160 wide, this one goes to 100 + 160 + 20 =
            // 280, at the same height.
            layout->anchoredPosition = previous->anchoredPosition + engine::Vector2(previous->sizeDelta.x + kButtonGap, 0);
            o->SetSiblingIndex(before->SiblingIndex() + 1);
        }
    if (auto* image = o->GetComponent<engine::UiImage>()) image->sprite = level.picture;
    if (engine::SceneObject* name = o->FindChild("Name"))
        if (auto* text = name->GetComponent<engine::UiText>()) text->SetText(level.name);
    auto* button = o->GetComponent<engine::Button>();
    engine::SceneObject* label = o->FindChild("Locked");
    if (button) {
        // The handler outlives `level`, a local of OnCreate(), so it holds a copy of the name and
        // SelectLevel() looks the level up on each click.
        const std::string chosen = level.name;
        // A handle instead of `this`, so that a click can test whether the menu is still there.
        engine::Ref<MainMenuController> self(this);
        button->onClick.Add([self, chosen] {
            if (MainMenuController* menu = self.Get()) menu->SelectLevel(chosen);
        });
        // As the scene has a locked level's button: disabled, under its label.
        button->SetEnabled(!level.locked);
    }
    if (label) label->SetActive(level.locked);
    level.button = button;
    level.lockedLabel = label;
    return true;
}

void MainMenuController::CentreRow() {
    std::vector<engine::RectLayout*> row;
    for (const Level& level : levels_)
        if (engine::SceneObject* o = ButtonObject(level.name))
            if (auto* layout = o->GetComponent<engine::RectLayout>()) row.push_back(layout);
    if (row.empty()) return;
    // Halfway between the first and last buttons in list order. With buttons at -180, 0, 180 and a
    // new one at 360, the middle is 90 and the row moves to -270, -90, 90, 270.
    const float middle = (row.front()->anchoredPosition.x + row.back()->anchoredPosition.x) * 0.5f;
    for (engine::RectLayout* layout : row) layout->anchoredPosition.x -= middle;
}

void MainMenuController::OnStart() {
    if (engine::UiText* v = version.Get()) v->SetText(std::string(engine::Application::Version()));
    for (const Level& level : levels_) {
        // Only the key's presence counts, not its value. The level's own `locked` flag stays true;
        // just the button and the label change.
        if (!level.locked || !engine::PreferenceStore::Shared().HasKey(level.name)) continue;
        if (engine::Button* b = level.button.Get()) b->SetEnabled(true);
        if (engine::SceneObject* label = level.lockedLabel.Get()) label->SetActive(false);
    }
    // The chosen-level box shows what Start loads from the first frame: the
    // level chosen on an earlier visit (or run), else the first. Shown only,
    // not stored: "LevelToLoad" stays as it was.
    if (const Level* level = LevelToStart()) ShowChosen(*level);
}

const MainMenuController::Level* MainMenuController::Find(const std::string& name) const {
    for (const Level& level : levels_)
        if (level.name == name) return &level;
    // A result that is not null points into levels_, so it must not be kept across a change of the
    // list.
    return nullptr;
}

std::vector<std::string> MainMenuController::LevelNames() const {
    std::vector<std::string> names;
    for (const Level& level : levels_) names.push_back(level.name);
    return names;
}

const MainMenuController::Level* MainMenuController::LevelToStart() const {
    // Nothing (or something unknown) chosen yet: the first level.
    const Level* level = Find(engine::PreferenceStore::Shared().GetString(kLevelToLoad));
    // Reads as (level || levels_.empty()) ? level : first, so null comes back only when there is
    // no first level to fall back on.
    return level || levels_.empty() ? level : &levels_.front();
}

void MainMenuController::ShowChosen(const Level& level) {
    if (engine::UiImage* image = levelImage.Get()) image->sprite = level.picture;
    if (engine::UiText* name = levelName.Get()) name->SetText(level.name);
}

void MainMenuController::SelectLevel(std::string _levelName) {
    if (_levelName.empty()) return;
    const Level* level = Find(_levelName);
    // Checked before anything is shown or written, so an unlisted name never replaces the stored
    // choice.
    if (!level) return;
    ShowChosen(*level);
    engine::PreferenceStore::Shared().SetString(kLevelToLoad, _levelName);
}

void MainMenuController::StartGame() {
    const Level* chosen = LevelToStart();
    // With an empty list the stored text itself is taken as the scene's name.
    const std::string level = chosen ? chosen->name : engine::PreferenceStore::Shared().GetString(kLevelToLoad);
    // Shown before the sequence starts, because the sequence hides the panel again when the load
    // fails.
    if (engine::SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    StartRoutine(LoadSceneSequence(level, loading_Progress_Slider, loadingPanel));
}

void MainMenuController::RateUSButton() { StartRoutine(OpenStorePage()); }

void MainMenuController::QuitButton() {
    engine::LogInfo("menu: quit");
    engine::Application::RequestQuit();
}
