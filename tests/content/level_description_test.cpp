// A level's description read and checked on its own, without an engine:
// what is refused (naming the file and the key), and that the numbers a
// level sets name real fields of their components.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "content/world/level_catalogue.h"
#include "content/world/level_description.h"
#include "creature/enemy_calculate_path.h"
#include "creature/gorvane_ai.h"
#include "life/player_life_controller.h"
#include "platform/physics/capsule_controller.h"
#include "platform/sensors/line_of_sight_sensor.h"
#include "platform/storage/assets.h"
#include "player/player.h"
#include "weapons/pistol01.h"

namespace {

using level_description::Number;

// The number fields a component's describe() lists: name -> whole.
struct NumberFields {
    // The transparent comparator lets ExpectFieldsOf look a field up by the name a Number gives,
    // without first making a std::string of it.
    std::map<std::string, bool, std::less<>> whole;
    // Called by a component's describe() for each plain field. Only the type counts, the value is
    // never read: an int is stored as true, a float as false. bool is shut out by name because
    // is_arithmetic_v holds for it too, and text or other types leave no entry, so a Number naming
    // one of them is reported as missing.
    template <class T> void field(std::string_view name, T&) {
        using V = typename decltype(Unwrapped<T>())::type;  // a noticed field counts as its value
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>)
            whole[std::string(name)] = std::is_integral_v<V>;
    }
    // Used only inside decltype, so it never runs. It returns a type_identity rather than a T so
    // that no T has to be made or copied, and if constexpr drops the branch not taken, which lets
    // the two returns differ in type.
    template <class T> static auto Unwrapped() {
        if constexpr (requires { typename T::WrappedValue; })
            return std::type_identity<typename T::WrappedValue>{};
        else
            return std::type_identity<T>{};
    }
    // describe() is compiled against this struct, so the calls it makes for references and actions
    // must exist here too. Left empty, they keep such members out of the number fields.
    template <class T> void ref(std::string_view, T&) {}
    template <class M> void action(std::string_view, M) {}
};

// Runs the component's own describe() to learn its fields, then looks up each number of the list.
// The check goes one way: a field that no Number names is not reported. A failed ASSERT leaves
// only this helper, so the caller still checks its remaining components.
template <class C> void ExpectFieldsOf(C& component, std::span<const Number> numbers, const char* what) {
    NumberFields fields;
    component.describe(fields);
    for (const Number& n : numbers) {
        const auto it = fields.whole.find(n.Field());
        // Must stop here when the name is missing, as the next line reads through the iterator.
        ASSERT_NE(it, fields.whole.end()) << what << " has no number field \"" << n.Field() << "\" for " << n.key;
        EXPECT_EQ(it->second, n.whole) << what << "." << n.Field() << ": whole in one place, not the other";
    }
}

TEST(LevelDescriptionTest, EachNumberALevelSetsIsAFieldOfItsComponentOfTheSameKind) {
    using namespace level_description;
    // The components are made bare, with no scene object or engine around them; nothing but
    // describe() is called on them, apart from Main() on the player.
    PlayerLifeController life;
    ExpectFieldsOf(life, kPlayerNumbers, "PlayerLifeController");
    engine::CapsuleController capsule;
    ExpectFieldsOf(capsule, kCapsuleNumbers, "CapsuleController");
    Kestrum::Player player;
    // The camera numbers belong to the object Main() returns, not to the player, so that object is
    // the one described.
    ExpectFieldsOf(player.Main(), kCameraNumbers, "Player.Main");
    GorvaneAI creature;
    ExpectFieldsOf(creature, kCreatureNumbers, "GorvaneAI");
    EnemyCalculatePath path;
    ExpectFieldsOf(path, kPathNumbers, "EnemyCalculatePath");
    engine::LineOfSightSensor sensor;
    // One sensor serves both lists, since describing it only collects names and kinds. The front
    // and back keys differ while the fields are those of the same type.
    ExpectFieldsOf(sensor, kFrontSensorNumbers, "LineOfSightSensor");
    ExpectFieldsOf(sensor, kBackSensorNumbers, "LineOfSightSensor");
    Pistol01 gun;
    ExpectFieldsOf(gun, kGunNumbers, "WeaponBase");
}

// Gives every text the same made-up file name, which the refusals below expect at the start of
// their message.
std::optional<level_description::LevelDescription> Check(const std::string& text, std::string* error) {
    return level_description::Check(text, "content/levels/X.json", error);
}

TEST(LevelDescriptionTest, WhatIsNotALevelsValueIsRefusedNamingTheFileAndTheKey) {
    // Each error is what follows the file name. Apart from the first two, the texts name a map, so
    // the complaint is about the value under test. With wallHeight 3 a catwalk may be at most 3 -
    // 1.8 = 1.2 m high, so 1.5 is refused. The last text is 24 characters long and ends after its
    // comma, so the fault is placed at column 25.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[]", "expected an object"},
        {"{\"cellSize\": 3}", "map: missing (the floor plan, \"/levels/NAME.map\")"},
        {R"({"map": 7})", "map: expected a text"},
        {R"({"map": "/levels/x.map", "wall": {"colour": "#ffffff", "shine": 1}})", "wall.shine: not a value a level sets"},
        {R"({"map": "/levels/x.map", "wall": {"footsteps": "Wood"}})", "wall.footsteps: not a value a level sets"},
        {R"({"map": "/levels/x.map", "floor": {"texture": "marble"}})", "floor.texture: no texture \"marble\""},
        {R"({"map": "/levels/x.map", "crate": {"name": 5}})", "crate.name: expected a text"},
        {R"({"map": "/levels/x.map", "wall": "#ffffff"})", "wall: expected an object"},
        {R"({"map": "/levels/x.map", "light": {"colour": "#fff1c8", "radius": 3}})",
         "light.radius: not a value a level sets"},
        {R"({"map": "/levels/x.map", "fog": {"end": 3}})", "fog.end: beyond fog.start"},
        {R"({"map": "/levels/x.map", "pipes": {"ceiling": 1}})", "pipes.ceiling: expected true or false"},
        {R"({"map": "/levels/x.map", "pipes": {"heights": [0.5, 40]}})",
         "pipes.heights: each a number between the floor and the ceiling"},
        {R"({"map": "/levels/x.map", "wallHeight": 3, "catwalkHeight": 1.5})",
         "catwalkHeight: from 0.3 m up to 1.8 m under the ceiling"},
        {R"({"map": "/levels/x.map", "nextLevel": ["Pipe Dreams"]})", "nextLevel: expected a text"},
        {R"({"map": "/levels/x.map", "lockedInMenu": "yes"})", "lockedInMenu: expected true or false"},
        {R"({"map": "/levels/x.map", "guns": [1]})", "guns: expected an object"},
        {R"({"map": "/levels/x.map", "guns": {"M16": 30}})", "guns.M16: expected an object"},
        {R"({"map": "/levels/x.map", "guns": {"M16": {"ammoPerPickUp": 0.5}}})",
         "guns.M16.ammoPerPickUp: expected a whole number from 1 to 1000"},
        // A gun the map does not hold is checked too.
        {R"({"map": "/levels/x.map", "guns": {"Shotgun": {"fireRateTime": 0}}})",
         "guns.Shotgun.fireRateTime: expected a number from 0.02 to 10"},
        {R"({"map": "/levels/x.map", "creature": {"pathRange": 1e40}})",
         "creature.pathRange: expected a number from 1 to 500"},
        {"{\"map\": \"/levels/x.map\",", "line 1, column 25: "},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Check(c.text, &error)) << c.text;
        EXPECT_EQ(error.substr(0, ("content/levels/X.json: " + c.error).size()), "content/levels/X.json: " + c.error)
            << c.text;
    }
}

// Every level the game ships passes; its values go to their components'
// fields, in the order of the number lists.
TEST(LevelDescriptionTest, TheGamesLevelsPassAndTheirValuesNameTheirComponentsFields) {
    for (const char* level : {"The Lobby", "Habitable Zone", "Pipe Dreams"}) {
        const std::string path = std::string("/levels/") + level + ".json";
        const auto text = engine::Assets::ReadText(path);
        ASSERT_TRUE(text) << path;
        std::string error;
        const auto d = Check(*text, &error);
        ASSERT_TRUE(d) << error;
        EXPECT_TRUE(d->nextLevel) << level;
        std::vector<std::string> creature;
        // Key and field are joined because they can differ: pathRange, frontSensorRange and
        // backSensorRange each go to a field called range, so the field alone would not tell them
        // apart.
        for (const auto& s : d->creature)
            creature.push_back(std::string(s.number->key) + ">" + std::string(s.number->Field()));
        EXPECT_EQ(creature, (std::vector<std::string>{"maxEnemyLife>maxEnemyLife", "walkSpeed>walkSpeed",
                                                      "ChasingSpeed>ChasingSpeed",
                                                      "maxAccumulatedDamage>maxAccumulatedDamage", "pathRange>range",
                                                      "frontSensorRange>range", "backSensorRange>range"}))
            << level;
    }
}

// The levels are listed in playing order from their own links: a chain
// from a level no other leads to, the longest first; a level in a loop of
// links after them; a locked level nothing leads to is a problem.
TEST(LevelCatalogueTest, LevelsFollowTheirNextLevelLinksAndALockNeedsAWayIn) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder; a
    // leftover from an earlier run is cleared before the levels are written.
    const fs::path root = fs::path(testing::TempDir()) / ("catalogue-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    // The rest is pasted in after a valid map entry. MainMenu is not among these levels, so a link
    // to it ends a chain.
    const struct {
        const char* name;
        const char* rest;
    } levels[] = {
        {"Alone", R"("nextLevel": "MainMenu", "lockedInMenu": true)"},
        {"Cellar", R"("nextLevel": "Dome", "picture": "cellar")"},
        {"Dome", R"("nextLevel": "Attic", "lockedInMenu": true)"},
        {"Attic", R"("nextLevel": "MainMenu")"},
        {"Loop A", R"("nextLevel": "Loop B")"},
        {"Loop B", R"("nextLevel": "Loop A")"},
        {"Broken", R"("cellSize": "big")"},
    };
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before the catalogue reads them.
    for (const auto& l : levels)
        std::ofstream(root / "levels" / (std::string(l.name) + ".json")) << R"({"map": "/levels/x.map", )" << l.rest
                                                                          << "}";
    engine::Assets::SetContentRoot(root.string());
    // Both lists are taken while the content root points at the made-up levels. They are held by
    // value, so the checks below can run after the root is put back and the folder deleted.
    const std::vector<level_catalogue::Level> all = level_catalogue::Levels();
    const std::vector<level_catalogue::Level> offered = level_catalogue::MenuLevels();
    engine::Assets::SetContentRoot("");
    fs::remove_all(root);

    std::vector<std::string> names, menu;
    for (const auto& l : all) names.push_back(l.name);
    for (const auto& l : offered) menu.push_back(l.name);
    // Cellar, Dome and Attic form a chain of three, so they come before Alone and Broken, which
    // are chains of one. Loop A and Loop B lead to each other, so neither can start a chain and
    // they go last.
    EXPECT_EQ(names, (std::vector<std::string>{"Cellar", "Dome", "Attic", "Alone", "Broken", "Loop A", "Loop B"}));
    // Broken is listed above but not offered in the menu, because its description is refused.
    EXPECT_EQ(menu, (std::vector<std::string>{"Cellar", "Dome", "Attic", "Alone", "Loop A", "Loop B"}));
    // The indexes from here on rely on the order checked above: 0 is Cellar, 1 is Dome, 4 is
    // Broken. Dome sets no picture, so it gets the default one for its name.
    EXPECT_EQ(all[0].picture, "cellar");
    EXPECT_EQ(all[1].picture, level_catalogue::DefaultPicture("Dome"));
    EXPECT_TRUE(all[1].locked);
    EXPECT_EQ(all[4].problem, "content/levels/Broken.json: cellSize: expected a number from 1 to 20");
    // Dome is locked as well, but Cellar leads to it, so Alone is the only one reported.
    EXPECT_EQ(level_catalogue::LockProblems(offered),
              (std::vector<std::string>{"content/levels/Alone.json: lockedInMenu: no level's nextLevel leads to it, so "
                                        "it could never be unlocked"}));
}

}  // namespace
