// The interface's code-made pictures and sounds: every picture a scene file
// or a level's interface names is in the sprite library, the pictures are
// anti-aliased shapes of the kind their users expect, and the pick-up (items
// and guns), hurt, healing and click sounds play when those things happen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/interface_sounds.h"
#include "content/interface_pictures.h"
#include "content/weapon_models.h"
#include "content/world/game_setup.h"
#include "items/inventory_system.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/assets.h"
#include "platform/storage/data_paths.h"
#include "platform/storage/json.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_image.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_base.h"

namespace {

const char* kLevels[] = {"The Lobby", "Habitable Zone", "Pipe Dreams"};

// Each test keeps its preferences in a folder of its own.
class InterfaceAssetsTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SetDataDirOverride(std::string(testing::TempDir()) + "/interface-" + std::to_string(::getpid()));
        engine::PreferenceStore::ResetShared();
    }
    void TearDown() override {
        engine::PreferenceStore::ResetShared();
        engine::SetDataDirOverride("");
        engine::Button::clickFeedback = nullptr;
    }
};

// Every picture name in a scene file: "sprite" on images, "defaultSprite" on
// slots, and the menu's "..._Sprite" level pictures.
void CollectSceneSprites(const engine::JsonNode& node, const std::string& file, std::set<std::string>& names) {
    if (node.IsArray())
        for (std::size_t i = 0; i < node.Size(); ++i) CollectSceneSprites(node.At(i), file, names);
    if (!node.IsObject()) return;
    for (const std::string& key : node.Keys()) {
        const engine::JsonNode child = node[key];
        const bool names_picture = key == "sprite" || key == "defaultSprite" ||
                                   (key.size() > 7 && key.compare(key.size() - 7, 7, "_Sprite") == 0);
        if (names_picture && child.IsString() && !child.ToText().empty()) names.insert(child.ToText());
        CollectSceneSprites(child, file, names);
    }
}

// Every picture name a built level shows or may show: its images (also the
// hidden panels), its slots' empty picture, and the icons of the items its
// pick-ups, guns and medical kit add to the inventory.
void CollectLevelSprites(engine::Engine& engine, std::set<std::string>& names) {
    auto add = [&](const std::string& name) {
        if (!name.empty()) names.insert(name);
    };
    for (const auto& root : engine.Roots()) {
        std::vector<engine::UiImage*> images;
        root->GetComponentsInChildren(images, true);
        for (auto* i : images) add(i->sprite);
        std::vector<UISlotItem*> slots;
        root->GetComponentsInChildren(slots, true);
        for (auto* s : slots) add(s->defaultSprite);
        std::vector<Item_Bullets*> ammo;
        root->GetComponentsInChildren(ammo, true);
        for (auto* a : ammo)
            if (a->item) add(a->item->iconItem);
        std::vector<Item_Generic*> generic;
        root->GetComponentsInChildren(generic, true);
        for (auto* g : generic)
            if (g->item) add(g->item->iconItem);
        std::vector<WeaponBase*> guns;
        root->GetComponentsInChildren(guns, true);
        for (auto* g : guns)
            if (g->bulletObject) add(g->bulletObject->iconItem);
    }
    if (auto* life = PlayerLifeController::_instance.Get(); life && life->FirstAidkit) add(life->FirstAidkit->iconItem);
}

TEST_F(InterfaceAssetsTest, EveryPictureThatTheScenesAndLevelsNameIsInTheSpriteLibrary) {
    std::set<std::string> fromScenes;
    const std::vector<std::string> files = engine::Assets::List("/scenes", ".json");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        std::string error;
        auto text = engine::Assets::ReadText(file, &error);
        ASSERT_TRUE(text) << error;
        auto doc = engine::JsonNode::Parse(*text, &error);
        ASSERT_TRUE(doc) << file << ": " << error;
        CollectSceneSprites(*doc, file, fromScenes);
    }
    EXPECT_TRUE(fromScenes.count(interface_pictures::kSplash)) << "the splash names its picture";

    for (const char* level : kLevels) {
        std::set<std::string> names = fromScenes;
        engine::Engine engine;
        SetUpGame(engine);
        ASSERT_TRUE(engine.Scenes().Load(level)) << level;
        engine.Run(2);
        CollectLevelSprites(engine, names);
        // Not a vacuous walk: the inventory's two kinds were found.
        EXPECT_TRUE(names.count(interface_pictures::kAmmo)) << level;
        EXPECT_TRUE(names.count(interface_pictures::kMedkit)) << level;
        const engine::SpriteLibrary& sprites = engine::SpriteLibrary::Of(engine);
        for (const std::string& name : names) {
            const auto& picture = sprites.Find(name);
            EXPECT_TRUE(picture && !picture->image.Empty()) << level << ": no picture \"" << name << "\"";
        }
    }
}

// What a picture's users rely on: faces are opaque inside rounded corners
// (they replace a panel), marks are light shapes on transparency (an image
// colour tints them); both have soft, anti-aliased edges.
TEST_F(InterfaceAssetsTest, PicturesAreAntiAliasedFacesOrLightMarks) {
    using namespace interface_pictures;
    const std::set<std::string> faces = {kSlotEmpty,      kAmmo,           kMedkit,           kPowerUpTracker,
                                         kPowerUpStamina, kPowerUpFlashlight, kPowerUpHeal, kPowerUpMagazine};
    const std::set<std::string> opaque = {kSplash};
    const std::vector<Picture> pictures = MakeAll();
    std::set<std::string> names;
    std::set<std::uint64_t> distinct;  // pixel hashes
    for (const Picture& p : pictures) {
        ASSERT_TRUE(p.texture) << p.name;
        EXPECT_EQ(p.texture->name, p.name);
        EXPECT_TRUE(names.insert(p.name).second) << "twice: " << p.name;
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint8_t byte : p.texture->image.pixels) hash = (hash ^ byte) * 1099511628211ull;
        EXPECT_TRUE(distinct.insert(hash).second) << p.name << " repeats another picture";
        const engine::Image& image = p.texture->image;
        ASSERT_FALSE(image.Empty()) << p.name;
        int partial = 0, solid = 0, clear = 0;
        float lightSum = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* px = image.At(x, y);
                if (px[3] == 0) ++clear;
                else if (px[3] == 255) ++solid;
                else ++partial;
                if (px[3] == 255) lightSum += float(px[0] + px[1] + px[2]) / (3 * 255.0f);
            }
        const int covered = image.width * image.height - clear;
        ASSERT_GT(covered, 0) << p.name;
        if (opaque.count(p.name)) {
            EXPECT_EQ(clear + partial, 0) << p.name;
            continue;
        }
        EXPECT_GT(partial, 0) << p.name << ": hard edges";
        EXPECT_GT(clear, 0) << p.name << ": nothing transparent around the shape";
        if (faces.count(p.name)) {
            EXPECT_EQ(image.At(0, 0)[3], 0) << p.name << ": the corner is not rounded";
            EXPECT_GT(image.At(image.width / 2, image.height / 2)[3], 200) << p.name;
        } else if (p.name != kBloodOverlay) {
            EXPECT_GT(solid, 0) << p.name;
            // (The dark rim under a mark is translucent: its solid part is the mark.)
            EXPECT_GT(lightSum / float(solid), 0.6f) << p.name << ": too dark to tint";
        }
    }
    // Every face and mark the header promises is made.
    for (const char* name : {kSlotEmpty, kAmmo, kMedkit, kPowerUpTracker, kPowerUpStamina, kPowerUpFlashlight,
                             kPowerUpHeal, kPowerUpMagazine, kTouchFire, kTouchReload, kTouchSwitch, kTouchJump,
                             kTouchCrouch, kTouchMedkit, kTouchPickUp, kInteract, kWaypoint, kBloodOverlay, kSplash})
        EXPECT_TRUE(names.count(name)) << name;
    for (const weapon_models::GunKind& gun : weapon_models::Guns()) EXPECT_TRUE(names.count(gun.picture)) << gun.picture;
    // The overlay is clear where the player looks and thick at the edges.
    const auto overlay = std::find_if(pictures.begin(), pictures.end(), [](const Picture& p) { return p.name == kBloodOverlay; });
    ASSERT_NE(overlay, pictures.end());
    const engine::Image& blood = overlay->texture->image;
    EXPECT_EQ(blood.At(blood.width / 2, blood.height / 2)[3], 0);
    EXPECT_GT(blood.At(2, blood.height - 3)[3], 200);
}

// Which clips the audio service started, by name.
struct PlayedClips {
    std::vector<std::string> names;
    std::vector<std::string> groups;
    void Watch(engine::AudioSystem& audio) {
        audio.Played.Subscribe([this](const engine::AudioSource& source, const engine::AudioClip& clip) {
            names.push_back(clip.Name());
            const engine::AudioMixerGroup* group = source.outputAudioMixerGroup.Get();
            groups.push_back(group ? group->Name() : "");
        });
    }
    int Count(const std::string& name) const { return int(std::count(names.begin(), names.end(), name)); }
};

TEST_F(InterfaceAssetsTest, PickUpsHurtHealingAndClicksPlayTheirSounds) {
    engine::Engine engine;
    SetUpGame(engine);
    ASSERT_TRUE(engine.Scenes().Load("The Lobby"));
    engine.Run(2);
    PlayedClips played;
    engine::AudioSystem& audio = engine::AudioSystem::Of(engine);
    played.Watch(audio);
    // Short (the creature must stay audible over them) and not silent.
    for (const char* name : {interface_sounds::kPickUp, interface_sounds::kHeal, interface_sounds::kHurt,
                             interface_sounds::kClick}) {
        auto clip = audio.FindClip(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_LT(clip->Length(), 0.8f) << name;
        float peak = 0;
        for (float v : clip->Samples()) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.1f) << name;
    }

    // A pick-up hides itself; its chime still plays, once per pick-up taken.
    auto* ammo = engine.FindObjectOfType<Item_Bullets>();
    ASSERT_NE(ammo, nullptr);
    ammo->Interact();
    engine.Run(1);
    EXPECT_FALSE(ammo->Object().ActiveSelf());
    EXPECT_EQ(played.Count(interface_sounds::kPickUp), 1);
    // A gun's pick-up has a source without a clip: the chime stands in.
    auto* gun = engine.FindObjectOfType<GetWeaponTrigger>();
    ASSERT_NE(gun, nullptr);
    gun->Interact();
    engine.Run(1);
    EXPECT_EQ(played.Count(interface_sounds::kPickUp), 2);

    PlayerLifeController* life = PlayerLifeController::_instance.Get();
    ASSERT_NE(life, nullptr);
    life->SetDamage(10);
    life->Reward_RestoreLife();
    engine.Run(1);
    EXPECT_EQ(played.Count(interface_sounds::kHurt), 1);
    EXPECT_EQ(played.Count(interface_sounds::kHeal), 1);

    // A usable button clicks through the interface group; a disabled one is
    // silent.
    auto& button = engine.CreateObject("Button").AddComponent<engine::Button>();
    button.Click();
    button.interactable = false;
    button.Click();
    engine.Run(1);
    ASSERT_EQ(played.Count(interface_sounds::kClick), 1);
    const auto at = std::find(played.names.begin(), played.names.end(), interface_sounds::kClick) - played.names.begin();
    EXPECT_EQ(played.groups[std::size_t(at)], "Interface");
}

TEST_F(InterfaceAssetsTest, PlayIsSilentWithoutTheInstalledSounds) {
    interface_sounds::Play(interface_sounds::kClick);  // no engine at all
    engine::Engine engine;
    PlayedClips played;
    played.Watch(engine::AudioSystem::Of(engine));
    interface_sounds::Play(interface_sounds::kPickUp);  // an engine whose library lacks it
    engine.Run(1);
    EXPECT_TRUE(played.names.empty());
    EXPECT_TRUE(engine.Roots().empty()) << "no one-shot object was made";
}

}  // namespace
