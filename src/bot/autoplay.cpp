/*
 * Plays the game through virtual input, one Step per BeforeFrame call. Step finds the player and
 * clears the level's knowledge when the scene or player changes; Think then scans the world,
 * chooses a goal and sets this frame's intent: movement, a point to look at and button flags. Step
 * finally turns that intent into axes and buttons through Look and Press. The stages share one
 * State, whose frame counter is the clock for the timeouts, so the tuning holds with one call per
 * game frame at 60 frames a second.
 */
#include "bot/autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/navigation_geometry.h"
#include "creature/gorvane_ai.h"
#include "creature/gorvane_hit_box.h"
#include "items/inventory_system.h"
#include "items/item_bullets.h"
#include "items/item_generic.h"
#include "items/ray.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "platform/core/random.h"
#include "platform/input/virtual_input.h"
#include "content/world/player_rig.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_source.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"
#include "weapons/get_weapon_trigger.h"
#include "weapons/weapon_base.h"
#include "weapons/weapon_manager.h"

namespace {

using engine::Vector3;

// Tuning, in frames of 1/60 s and metres.
constexpr int kScanPeriod = 15;          // how often the level's pick-ups are listed again
constexpr int kRepathPeriod = 45;        // a path is recomputed at least this often
constexpr float kRepathDrift = 1.5f;     // ... and when its target has moved this far
constexpr float kCornerReached = 0.45f;  // a path corner counts as passed this close
constexpr float kUseDistance = 1.6f;     // stop and use a pick-up from this close (horizontal)
// From kUseDistance away, this still reaches a pick-up about 1.79 m above or below the eye:
// sqrt(2.4 * 2.4 - 1.6 * 1.6).
constexpr float kUseReach = 2.4f;        // the look ray's reach (the game's is 2.5 m)
constexpr int kUseGiveUp = 240;          // frames of trying to use one pick-up before leaving it
constexpr int kStuckFrames = 90;         // no progress for this long while walking is "stuck"
constexpr float kProgress = 0.6f;        // what counts as progress
constexpr int kBlacklistFrames = 1200;   // a target given up on is left alone this long
// At 60 frames a second this is 720 degrees a second, so a half turn takes 15 frames.
constexpr float kMaxTurn = 12.0f;        // degrees of view turn per frame
constexpr float kHealBelow = 55.0f;      // life at which a kit is used
constexpr int kWantKits = 2;             // kits worth carrying
constexpr float kStandOffDistance = 7.0f;  // the hunter stops closing in this close to a visible creature
constexpr int kNoHitPatience = 240;      // frames of firing without damage before moving on

// Height is left out, so a path corner or pick-up well above or below the feet can still count as
// reached.
float Horizontal(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 Flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }

// Brings an angle into [-180, 180), so a turn goes the short way round: 270 becomes -90. fmod
// keeps the sign of its input, hence the added 360: -190 gives -10, then 350, then 170.
float WrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// Yaw (degrees, 0 along +z, positive turning right towards +x) and pitch
// (positive up) of a direction.
float YawOf(const Vector3& d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }
float PitchOf(const Vector3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRad2Deg; }

// A pick-up is there to take while its object is active and its box is on
// (item behaviours switch their box off or hide the object once taken).
bool Available(const engine::Component* c) {
    // Null counts as not available, so callers may pass the result of a failed lookup. An item
    // without a box is judged by its component alone.
    if (!c || !c->IsActiveAndEnabled()) return false;
    const engine::BoxCollider* box = c->Object().GetComponent<engine::BoxCollider>();
    return !box || box->IsActiveAndEnabled();
}

// Every active T of the world, as safe references (an object may go between
// two scans); `scratch` keeps its capacity.
template <class T>
void CollectAll(engine::Engine& engine, std::vector<T*>& scratch, std::vector<engine::Ref<T>>& out) {
    // Cleared once, ahead of the loop, because the results of the separate roots are gathered in
    // the same vector.
    scratch.clear();
    for (const auto& root : engine.Roots()) root->GetComponentsInChildren<T>(scratch, false);
    out.assign(scratch.begin(), scratch.end());
}

// Sums over the slots, since one item may fill several of them; items are matched by identity, not
// by name. A null inventory or item counts as 0.
int HeldAmount(const InventorySystem* inventory, const Item* item) {
    if (!inventory || !item) return 0;
    int total = 0;
    for (std::size_t i = 0; i < inventory->slot.size(); ++i)
        if (const UISlotItem* s = inventory->Slot(i); s && s->item.get() == item) total += s->amount;
    return total;
}

}  // namespace

const char* GoalName(Autoplay::Goal goal) {
    switch (goal) {
        case Autoplay::Goal::Wait: return "wait";
        case Autoplay::Goal::Gun: return "gun";
        case Autoplay::Goal::Ammunition: return "ammunition";
        case Autoplay::Goal::MedicalKit: return "medical kit";
        case Autoplay::Goal::Hunt: return "hunt";
        case Autoplay::Goal::Exit: return "exit";
        case Autoplay::Goal::Explore: return "explore";
    }
    // Reached only by a value outside the listed goals. With no default case, a compiler can warn
    // about a goal that has no name yet.
    return "?";
}

// The bot's whole memory. The intent fields last one frame; most others carry over between frames,
// and those tied to a level are cleared by ResetLevel.
struct Autoplay::State {
    explicit State(engine::Engine& e, std::uint64_t seed) : engine(e), random(seed ^ 0xb07b07b07ull) {}

    engine::Engine& engine;
    engine::Random random;
    Stats stats;
    Goal goal = Goal::Wait;

    // ---- the level as last seen ----
    std::string sceneName;
    engine::Ref<Kestrum::Player> player;
    std::vector<engine::Ref<GetWeaponTrigger>> guns;
    std::vector<engine::Ref<Item_Bullets>> ammunition;
    std::vector<engine::Ref<Item_Generic>> kits;
    std::vector<engine::Ref<GorvaneHitBox>> hitBoxes;
    // The scratch vectors hold raw pointers that are good only during the Scan that fills them;
    // other code goes through the Refs.
    std::vector<GetWeaponTrigger*> gunScratch;
    std::vector<Item_Bullets*> ammunitionScratch;
    std::vector<Item_Generic*> kitScratch;
    std::vector<GorvaneHitBox*> hitBoxScratch;
    // Far enough in the past for the first Scan to run at once; starting at 0 would hold it back
    // until frame 15.
    long long lastScan = -1000;
    bool escapeCounted = false;
    bool creatureSeenAlive = false;

    // ---- the bot's own navigation mesh ----
    // The level's mesh is the creature's (tall and wide); the bot routes on
    // one of its own, built for the player's capsule from the same static
    // colliders, and built again once the blocker of the way on is gone.
    engine::NavMeshSource source;
    std::shared_ptr<engine::NavMesh> mesh;
    // Set when a mesh is built after the escape was counted, so the rebuild is not repeated on
    // each later frame.
    bool meshAfterEscape = false;

    // ---- the current target and the way there ----
    engine::Ref<engine::SceneObject> target;  // a pick-up, the creature or the exit
    Vector3 targetPoint{0.0f};
    engine::NavPath path;
    // Far outside the level, so the first Route sees a large drift and computes a path.
    Vector3 pathTarget{1e9f};
    long long pathFrame = -1000;
    std::size_t corner = 0;
    bool pathEnded = false;  // walked the whole path; now straight at the target

    // ---- using a pick-up ----
    long long useSince = -1;
    // Kept apart from target because the outcome is judged on a later frame, when the goal may
    // already have changed.
    engine::Ref<engine::SceneObject> usedTarget;  // pressed "Interact" at this one
    Goal usedGoal = Goal::Wait;

    // ---- hunting ----
    int lastEnemyLife = -1;
    // The last frame on which the creature's life changed, or on which Hunt restarted its
    // patience.
    long long lastHitFrame = 0;
    long long pushUntil = -1;  // walk on towards the creature until then, visible or not

    // ---- stuck ----
    Vector3 anchor{1e9f};
    long long anchorFrame = 0;
    // Step on the ladder in WatchProgress: 1 sidesteps, 2 and 3 take a detour, 4 gives the target
    // up.
    int stuckLevel = 0;
    long long strafeUntil = -1;
    float strafeSide = 1;
    long long detourUntil = -1;
    Vector3 detourPoint{0.0f};
    // An entry counts while until is greater than the current frame, so the initial 0 marks it as
    // free.
    struct Banned {
        engine::Ref<engine::SceneObject> object;
        long long until = 0;
    };
    std::array<Banned, 16> banned{};

    // ---- explore ----
    Vector3 explorePoint{0.0f};
    long long exploreUntil = -1;

    // ---- this frame's intent ----
    Vector3 move{0.0f};  // world, horizontal; zero to stand
    // Guards lookAt, which is not cleared between frames and may hold an old point.
    bool hasLook = false;
    Vector3 lookAt{0.0f};
    bool fire = false, reload = false, interact = false, medkit = false, jump = false, sprint = false;
    // Which edge-pressed buttons were held last frame (they are pulsed).
    bool held[5] = {};

    // Forgets the old level but keeps the statistics and the random series. The frame counter runs
    // on, so the timers must be set back here. usedGoal is left to Think, which resets it once
    // usedTarget is empty.
    void ResetLevel() {
        guns.clear();
        ammunition.clear();
        kits.clear();
        hitBoxes.clear();
        mesh.reset();
        meshAfterEscape = false;
        target = {};
        path.Clear();
        pathTarget = Vector3(1e9f);
        pathFrame = -1000;
        lastScan = -1000;
        useSince = -1;
        usedTarget = {};
        lastEnemyLife = -1;
        pushUntil = strafeUntil = detourUntil = exploreUntil = -1;
        stuckLevel = 0;
        anchor = Vector3(1e9f);
        escapeCounted = false;
        creatureSeenAlive = false;
        for (Banned& b : banned) b = {};
    }

    long long Frame() const { return stats.frames; }

    bool IsBanned(const engine::SceneObject* o) const {
        for (const Banned& b : banned)
            if (b.object.Get() == o && b.until > Frame()) return true;
        return false;
    }
    // Overwrites the entry with the smallest until: a free or expired one if there is one, else
    // the ban closest to its end. A ban lasts 1200 frames, or 20 seconds.
    void Ban(engine::SceneObject* o) {
        if (!o) return;
        Banned* slot = &banned[0];
        for (Banned& b : banned)
            if (b.until < slot->until) slot = &b;
        slot->object = o;
        slot->until = Frame() + kBlacklistFrames;
    }

    // Refreshes the lists at most four times a second; setting lastScan to -1000 forces a refresh.
    // Hit boxes are taken from the creature's own object and stay empty when there is no creature.
    void Scan() {
        if (Frame() - lastScan < kScanPeriod) return;
        lastScan = Frame();
        CollectAll(engine, gunScratch, guns);
        CollectAll(engine, ammunitionScratch, ammunition);
        CollectAll(engine, kitScratch, kits);
        hitBoxScratch.clear();
        if (GorvaneAI* ai = GorvaneAI::_instance.Get())
            ai->Object().GetComponentsInChildren<GorvaneHitBox>(hitBoxScratch, false);
        hitBoxes.assign(hitBoxScratch.begin(), hitBoxScratch.end());
    }

    // ---- decisions ----

    static bool InHand(const WeaponManager* w, const WeaponBase* gun) {
        // Both slots count, not just the gun being held. ChooseGoal uses this to pass over guns
        // already carried, Think to see whether a pick-up worked.
        return w && gun && (w->weaponSlot_01.Get() == gun || w->weaponSlot_02.Get() == gun);
    }

    template <class T, class Accept>
    T* Nearest(const std::vector<engine::Ref<T>>& list, const Vector3& from, Accept accept) const {
        T* best = nullptr;
        float bestDistance = 1e30f;
        for (const engine::Ref<T>& ref : list) {
            T* t = ref.Get();
            // Available comes first because it rejects null; the two tests after it dereference t.
            // Distance is the straight line, not the length of the walk.
            if (!Available(t) || IsBanned(&t->Object()) || !accept(*t)) continue;
            const float d = engine::Distance(from, t->Object().GetTransform().Position());
            if (d < bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        return best;
    }

    // Its life is 0 until it starts: only a creature seen alive can escape.
    bool CreatureEscaping() {
        // More than a query: it also records that the creature was seen alive, so it has to run
        // while the creature still lives. No creature gives false, and ChooseGoal tests for that
        // case separately.
        const GorvaneAI* ai = GorvaneAI::_instance.Get();
        if (!ai) return false;
        if (ai->currentEnemyLife > 0 && ai->currentEnemyState != EnemyState::LevelEscape) creatureSeenAlive = true;
        return creatureSeenAlive && (ai->currentEnemyLife <= 0 || ai->currentEnemyState == EnemyState::LevelEscape);
    }

    // Picks by fixed priority: gun, ammunition, medical kit, then exit or hunt, with exploring as
    // the fallback. Each stage runs only while object is still null. It reads the lists filled by
    // Scan, so Scan goes first.
    void ChooseGoal(const Vector3& feet) {
        WeaponManager* weapons = WeaponManager::_instance.Get();
        InventorySystem* inventory = InventorySystem::_instance.Get();
        PlayerLifeController* life = PlayerLifeController::_instance.Get();
        WeaponBase* gun = weapons ? weapons->currentWeapon.Get() : nullptr;

        Goal next = Goal::Explore;
        engine::SceneObject* object = nullptr;
        auto offered = [&](const WeaponBase* w) {
            if (!w) return false;
            for (const engine::Ref<Item_Bullets>& a : ammunition)
                if (Available(a.Get()) && a->item == w->bulletObject) return true;
            return false;
        };
        // A gun that has run dry for good is as good as none.
        const bool dry = gun && gun->currentAmmo + HeldAmount(inventory, gun->bulletObject.get()) <= 0 && !offered(gun);
        if (!gun || dry) {
            // A gun whose ammunition lies in the level first, any gun else.
            GetWeaponTrigger* pick = Nearest(guns, feet, [&](const GetWeaponTrigger& t) {
                return offered(t.weapon.Get()) && !InHand(weapons, t.weapon.Get());
            });
            // This second search is for empty hands only: swapping a dry gun for another with no
            // ammunition around would gain nothing.
            if (!pick && !gun) pick = Nearest(guns, feet, [](const GetWeaponTrigger& t) { return bool(t.weapon); });
            if (pick) {
                next = Goal::Gun;
                object = &pick->Object();
            }
        }
        // A full inventory rules out ammunition and kits alike, so the bot moves on to the
        // creature or the exit. A missing inventory counts as not full.
        if (!object && gun && !(inventory && inventory->IsFull())) {
            if (Item_Bullets* a = Nearest(ammunition, feet, [&](const Item_Bullets& b) { return b.item == gun->bulletObject; })) {
                next = Goal::Ammunition;
                object = &a->Object();
            }
        }
        if (!object && life && life->FirstAidkit && !(inventory && inventory->IsFull()) &&
            HeldAmount(inventory, life->FirstAidkit.get()) < kWantKits) {
            if (Item_Generic* k = Nearest(kits, feet, [&](const Item_Generic& g) { return g.item == life->FirstAidkit; })) {
                next = Goal::MedicalKit;
                object = &k->Object();
            }
        }
        if (!object) {
            GorvaneAI* ai = GorvaneAI::_instance.Get();
            // Rounds in the magazine plus those carried. At 0 the hunt is not chosen, and with
            // nothing to collect the goal stays Explore.
            const int ammo = gun ? gun->currentAmmo + HeldAmount(inventory, gun->bulletObject.get()) : 0;
            // The way out is taken when the creature has fled or died, and also in a level that
            // has none. If the trigger is not found, the goal stays Explore.
            if (CreatureEscaping() || !ai) {
                if (engine::SceneObject* exit = engine.Find("Next Level Trigger")) {
                    next = Goal::Exit;
                    object = exit;
                }
            } else if (ammo > 0 && ai->Object().ActiveInHierarchy()) {
                next = Goal::Hunt;
                object = &ai->Object();
            }
        }
        // Only a change of object restarts the path and the stuck counters; resetting them for the
        // same object each frame would keep the timeouts from running out.
        if (object != target.Get()) {
            target = object;
            path.Clear();
            pathFrame = -1000;
            useSince = -1;
            stuckLevel = 0;
            anchor = Vector3(1e9f);
        }
        goal = next;
        if (object) targetPoint = object->GetTransform().Position();
    }

    // ---- walking ----

    void Route(const Vector3& feet, const Vector3& to) {
        // Recomputed every 45 frames (0.75 s), or sooner when the destination has moved more than
        // 1.5 m, as a creature or a new detour point does.
        const bool stale = Frame() - pathFrame >= kRepathPeriod || engine::Distance(to, pathTarget) > kRepathDrift;
        if (stale) {
            pathFrame = Frame();
            pathTarget = to;
            // Corner 0 is where the path begins, under the feet, so walking starts towards corner
            // 1.
            corner = 1;
            // With no mesh or no path the bot heads straight for the target instead of standing
            // still; WatchProgress deals with what blocks it.
            pathEnded = !mesh || !mesh->ComputePath(feet, to, path);
        }
        const auto& corners = path.Corners();
        while (!pathEnded && corner < corners.size() && Horizontal(feet, corners[corner]) < kCornerReached) ++corner;
        if (corner >= corners.size()) pathEnded = true;
        const Vector3 next = pathEnded ? to : corners[corner];
        Vector3 d = Flat(next - feet);
        // A point within 5 cm horizontally gives no usable direction, so the final destination
        // sets it instead.
        if (engine::Length(d) < 0.05f) d = Flat(to - feet);
        move = engine::Normalize(d);
        // Sprint along the long stretches.
        sprint = !pathEnded && path.Length() > 12.0f;
    }

    // No progress while meaning to walk: jump and sidestep, then a detour to
    // a random place on the mesh, and finally leave the target for a while.
    void WatchProgress(const Vector3& feet) {
        // Standing on purpose is not being stuck: the clock restarts here, so time spent aiming
        // does not count once walking resumes.
        if (engine::Length(move) < 0.1f) {
            anchor = feet;
            anchorFrame = Frame();
            return;
        }
        if (engine::Distance(feet, anchor) > kProgress) {
            anchor = feet;
            anchorFrame = Frame();
            // Steps made on a detour do not lower the level. They lead away from the obstacle, and
            // would otherwise undo the count before the later rungs are reached.
            if (Frame() > detourUntil) stuckLevel = std::max(0, stuckLevel - 1);
            return;
        }
        if (Frame() - anchorFrame < kStuckFrames) return;
        // Restarts the clock, so the rungs come 1.5 seconds apart. Without any progress: sidestep
        // after 90 frames, detours after 180 and 270, giving up after 360.
        anchorFrame = Frame();
        ++stats.unstickMoves;
        ++stuckLevel;
        pathFrame = -1000;  // route afresh
        if (stuckLevel == 1) {
            jump = true;
            strafeSide = random.Range(0, 2) == 0 ? -1.0f : 1.0f;
            strafeUntil = Frame() + 40;
        } else if (stuckLevel == 2 || stuckLevel == 3) {
            const float angle = random.Range(0.0f, 360.0f) * engine::kDeg2Rad;
            // A point 3 to 8 m away in a random direction, then moved onto the mesh if there is a
            // place within 6 m. The detour starts next frame, as this runs after the routing.
            const Vector3 guess = feet + Vector3(std::sin(angle), 0, std::cos(angle)) * random.Range(3.0f, 8.0f);
            const engine::NavPoint p = NearestOnMesh(guess, 6.0f);
            detourPoint = p.found ? p.position : guess;
            detourUntil = Frame() + 150;
            jump = true;
        } else {
            // While exploring there is no target, so Ban does nothing and ChooseGoal sees no
            // change; the counters are therefore reset here as well.
            Ban(target.Get());
            target = {};
            stuckLevel = 0;
            detourUntil = -1;
        }
    }

    // Callers test found and fall back to their raw guess when it is false.
    engine::NavPoint NearestOnMesh(const Vector3& at, float reach) const {
        return mesh ? mesh->NearestPoint(at, reach) : engine::NavPoint{};
    }

    // The source is emptied first, or a blocker that has since gone would still be part of the
    // mesh. If the result is null, Think builds again on the next frame.
    void BuildMesh() {
        source.Clear();
        CollectNavigationGeometry(engine, source);
        std::string error;
        mesh = engine::NavMesh::Build(source, PlayerNavigationSettings(), &error);
    }

    // ---- the view ----

    // Where the view should turn: a point to look at, else the way ahead.
    void Look(Kestrum::Player& p, engine::VirtualInput& input, const Vector3& eye) {
        const engine::Vector2 now = p.TargetLookAngles();
        // By default yaw stays as it is and pitch returns to level, so the view straightens while
        // walking.
        float yaw = now.x, pitch = 0.0f;
        if (hasLook) {
            const Vector3 d = lookAt - eye;
            yaw = YawOf(d);
            pitch = PitchOf(d);
        } else if (engine::Length(move) > 0.1f) {
            yaw = YawOf(move);
        }
        const float sensitivity = p.Controls().MouseSensitivity();
        const float sx = sensitivity * p.Controls().MouseSensitivityXMultiplier();
        const float sy = sensitivity * p.Controls().MouseSensitivityYMultiplier();
        // Wrapping takes the short way: from 170 to -170 is 20 degrees right, cut to 12 for this
        // frame, not 340 left. Pitch stays within 90 degrees either way and needs no wrapping.
        const float dYaw = engine::Clamp(WrapDegrees(yaw - now.x), -kMaxTurn, kMaxTurn);
        const float dPitch = engine::Clamp(pitch - now.y, -kMaxTurn, kMaxTurn);
        // Converts degrees to mouse units: with sx at 2, a turn of 12 degrees is sent as 6. A
        // sensitivity near zero sends no movement rather than dividing by it.
        input.SetVirtualAxis("Mouse X", std::fabs(sx) > 1e-4f ? dYaw / sx : 0.0f);
        input.SetVirtualAxis("Mouse Y", std::fabs(sy) > 1e-4f ? dPitch / sy : 0.0f);
    }

    // The camera's forward ray within `reach`: the object it meets first.
    static const engine::SceneObject* Sight(const engine::SceneObject& camera, float reach, engine::RaycastHit& hit) {
        const Vector3 origin = camera.GetTransform().Position();
        // The nearest collider on the gameplay layers ends the ray, so a wall in front of a
        // pick-up hides it. Null means that nothing was met or that the collider is gone.
        if (!engine::PhysicsWorld::Get().Raycast(origin, camera.GetTransform().Forward(), hit, reach, GameplayRayLayers()))
            return nullptr;
        const engine::Collider* c = hit.collider.Get();
        return c ? &c->Object() : nullptr;
    }

    // ---- the frame ----

    void Think(Kestrum::Player& p) {
        engine::SceneObject* camera = p.Main().Camera();
        if (!camera) return;
        const Vector3 feet = p.GetTransform().Position();
        const Vector3 eye = camera->GetTransform().Position();
        WeaponManager* weapons = WeaponManager::_instance.Get();
        InventorySystem* inventory = InventorySystem::_instance.Get();
        PlayerLifeController* life = PlayerLifeController::_instance.Get();
        GorvaneAI* ai = GorvaneAI::_instance.Get();

        // CreatureEscaping stands first in the test so that it runs each frame and can note the
        // creature alive; the flag limits the count to one per level.
        if (CreatureEscaping() && !escapeCounted) {
            escapeCounted = true;
            ++stats.creatureEscapes;
        }
        // Built on the first frame of a level and once more after the escape. That second build
        // waits for the blocker to go, since its collider would still close the way.
        if (!mesh || (escapeCounted && !meshAfterEscape && !engine.Find("Next Level Blocker"))) {
            meshAfterEscape = escapeCounted;
            BuildMesh();
            pathFrame = -1000;
        }

        // What the last press of "Interact" achieved.
        if (engine::SceneObject* o = usedTarget.Get(); o && usedGoal != Goal::Wait) {
            bool taken = false;
            if (usedGoal == Goal::Gun) {
                const GetWeaponTrigger* t = o->GetComponent<GetWeaponTrigger>();
                // A gun counts as taken once it sits in a weapon slot; ammunition and kits count
                // once they are no longer available.
                taken = t && InHand(weapons, t->weapon.Get());
            } else {
                const engine::Component* c = usedGoal == Goal::Ammunition
                                                 ? static_cast<engine::Component*>(o->GetComponent<Item_Bullets>())
                                                 : static_cast<engine::Component*>(o->GetComponent<Item_Generic>());
                taken = !Available(c);
            }
            if (taken) {
                // Counted by the goal at the time of the press, as the current one may differ by
                // now.
                if (usedGoal == Goal::Gun) ++stats.gunsPickedUp;
                if (usedGoal == Goal::Ammunition) ++stats.ammunitionPickedUp;
                if (usedGoal == Goal::MedicalKit) ++stats.medicalKitsPickedUp;
                usedTarget = {};
                usedGoal = Goal::Wait;
                target = {};
                // Forces a scan this frame, so the thing just taken drops out of the lists before
                // ChooseGoal reads them.
                lastScan = -1000;
            }
        } else if (!usedTarget) {
            usedGoal = Goal::Wait;
        }

        Scan();
        ChooseGoal(feet);

        // Heal when hurt, whatever else is going on.
        if (life && life->FirstAidkit && life->currentLife <= kHealBelow && inventory &&
            inventory->Contains(life->FirstAidkit) && !held[3]) {
            // held[3] is the Medkit button. A button held last frame is let go for one frame, so
            // that the next press is a new edge.
            medkit = true;
            ++stats.medicalKitsUsed;
        }

        WeaponBase* gun = weapons ? weapons->currentWeapon.Get() : nullptr;
        const int heldAmmo = gun ? HeldAmount(inventory, gun->bulletObject.get()) : 0;
        // An empty magazine is refilled at once; a low one while nothing is in sight.
        auto wantReload = [&](bool quiet) {
            if (!gun || gun->reloadingAmmo || heldAmmo <= 0 || gun->currentAmmo >= gun->maxAmmo) return false;
            // Doubling avoids rounding: with a magazine of 15, 7 rounds are low (14 < 15) and 8
            // are not (16).
            return gun->currentAmmo == 0 || (quiet && gun->currentAmmo * 2 < gun->maxAmmo);
        };

        engine::SceneObject* t = target.Get();
        // A detour overrides the goal, even a hunt, but leaves the target in place, so the bot
        // returns to it after 150 frames or on arrival.
        if (Frame() <= detourUntil) {
            Route(feet, detourPoint);
            if (Horizontal(feet, detourPoint) < 0.8f) detourUntil = -1;
        } else if (!t) {
            // Nothing to do: wander about the mesh.
            goal = Goal::Explore;
            // A new place is drawn on arrival or after 10 seconds, so an unreachable point does
            // not hold the bot for good.
            if (Frame() > exploreUntil || Horizontal(feet, explorePoint) < 1.0f) {
                const float angle = random.Range(0.0f, 360.0f) * engine::kDeg2Rad;
                const Vector3 guess = feet + Vector3(std::sin(angle), 0, std::cos(angle)) * random.Range(6.0f, 20.0f);
                const engine::NavPoint np = NearestOnMesh(guess, 10.0f);
                explorePoint = np.found ? np.position : guess;
                exploreUntil = Frame() + 600;
            }
            Route(feet, explorePoint);
            reload = wantReload(true);
        } else if (goal == Goal::Gun || goal == Goal::Ammunition || goal == Goal::MedicalKit) {
            UsePickUp(*camera, feet, *t);
        } else if (goal == Goal::Hunt && ai) {
            Hunt(*camera, feet, eye, *ai, gun);
            reload = reload || wantReload(false);
        } else {
            // What remains is the exit, which is walked to without pressing anything.
            Route(feet, targetPoint);
            reload = wantReload(true);
        }

        if (Frame() <= strafeUntil) {
            const Vector3 right = p.GetTransform().Right();
            // The sideways part outweighs the way ahead by 1.2 to 1: with the body facing its
            // path, the bot veers about 50 degrees.
            move = engine::Normalize(Flat(move + right * strafeSide * 1.2f));
        }
        // Runs once move is final, since it judges whether the bot means to walk. The jump it may
        // set is still sent this frame.
        WatchProgress(feet);
        if (reload && held[1]) reload = false;
        if (reload) ++stats.reloads;
    }

    void UsePickUp(const engine::SceneObject& camera, const Vector3& feet, engine::SceneObject& t) {
        const Vector3 at = t.GetTransform().Position();
        const float d = Horizontal(feet, at);
        if (d > kUseDistance) {
            Route(feet, at);
            // Stepping out of range restarts the give-up clock, so only an unbroken attempt counts
            // towards kUseGiveUp.
            useSince = -1;
            return;
        }
        if (useSince < 0) useSince = Frame();
        hasLook = true;
        lookAt = at;
        engine::RaycastHit hit;
        const engine::SceneObject* seen = Sight(camera, kUseReach, hit);
        // The look ray must meet this very object. The view turns at a limited rate, so this may
        // take several frames after arrival.
        if (seen == &t) {
            if (!held[2]) {
                interact = true;
                usedTarget = &t;
                usedGoal = goal;
            }
        } else if (d > 0.9f) {
            // Between 0.9 and 1.6 m it creeps at half speed to change the angle; closer than that
            // it stands and only turns.
            move = engine::Normalize(Flat(at - feet)) * 0.5f;  // edge closer
        }
        if (Frame() - useSince > kUseGiveUp) {
            Ban(&t);
            target = {};
        }
    }

    void Hunt(const engine::SceneObject& camera, const Vector3& feet, const Vector3& eye, GorvaneAI& ai, WeaponBase* gun) {
        // Damage is noticed by a change in the creature's life. The starting value of -1 also
        // differs from it, which starts the patience clock when the hunt begins.
        if (lastEnemyLife != ai.currentEnemyLife) {
            lastEnemyLife = ai.currentEnemyLife;
            lastHitFrame = Frame();
        }
        const float range = gun ? std::min(gun->range, 35.0f) : 20.0f;
        // The nearest hit box the eye sees straight.
        const GorvaneHitBox* aim = nullptr;
        Vector3 aimPoint{0.0f};
        float best = 1e30f;
        engine::RaycastHit hit;
        for (const engine::Ref<GorvaneHitBox>& ref : hitBoxes) {
            const GorvaneHitBox* box = ref.Get();
            if (!box) continue;
            const engine::BoxCollider* c = box->Object().GetComponent<engine::BoxCollider>();
            if (!c || !c->IsActiveAndEnabled()) continue;
            // The collider's centre is in local space, while the rays need a world point.
            const Vector3 centre = box->Object().GetTransform().TransformPoint(c->center);
            const Vector3 to = centre - eye;
            const float distance = engine::Length(to);
            if (distance > range || distance < 1e-3f) continue;
            // The ray runs half a metre past the centre, and meeting another of the hit boxes
            // first is accepted too. Centres closer than 1 mm were skipped above, as they give no
            // direction.
            if (!engine::PhysicsWorld::Get().Raycast(eye, to / distance, hit, distance + 0.5f, GameplayRayLayers())) continue;
            const engine::Collider* seen = hit.collider.Get();
            if (!seen || !seen->Object().GetComponent<GorvaneHitBox>()) continue;
            // Prefer the body (a big target) over the head.
            const float score = distance + (box->hitBoxDamageBonus > 0 ? 3.0f : 0.0f);
            // The head's handicap is 3 m: a head at 10 m scores 13 and loses to a body at 12 m,
            // but beats a body at 14 m.
            if (score < best) {
                best = score;
                aim = box;
                aimPoint = centre;
            }
        }
        const Vector3 creature = ai.Object().GetTransform().Position();
        // No hit box in view: close in on the creature and leave the view to follow the path.
        if (!aim) {
            Route(feet, creature);
            return;
        }
        hasLook = true;
        lookAt = aimPoint;
        const float d = Horizontal(feet, creature);
        // After 4 seconds without damage, walk in for 2 seconds even inside the stand-off
        // distance. Restarting the clock keeps the pushes apart.
        if (Frame() - lastHitFrame > kNoHitPatience) {
            pushUntil = Frame() + 120;
            lastHitFrame = Frame();
        }
        // Otherwise move stays zero, and the bot stands and fires.
        if (d > kStandOffDistance || Frame() <= pushUntil) {
            Route(feet, creature);
            sprint = false;
        }
        // Fire only when the view's own ray meets the creature.
        const engine::SceneObject* seen = Sight(camera, range, hit);
        // held[0] allows a shot on every other frame at most, because Fire has to be let go in
        // between.
        if (seen && seen->GetComponent<GorvaneHitBox>() && gun && !gun->reloadingAmmo && gun->currentAmmo > 0 &&
            !held[0]) {
            fire = true;
            ++stats.shots;
        }
    }

    // Zeroes the axes and lets go of the buttons, so the last frame's input does not go on while
    // the player cannot be controlled. Going through Press also clears held.
    void Release(engine::VirtualInput& input) {
        input.SetVirtualAxis("Horizontal", 0);
        input.SetVirtualAxis("Vertical", 0);
        input.SetVirtualAxis("Mouse X", 0);
        input.SetVirtualAxis("Mouse Y", 0);
        Press(input, false, false, false, false, false, false);
    }

    void Press(engine::VirtualInput& input, bool f, bool r, bool i, bool m, bool j, bool s) {
        // This order fixes the indices into held that other methods use: 0 Fire, 1 Reload, 2
        // Interact, 3 Medkit, 4 Jump. Sprint is a steady state, so it is not remembered.
        const bool now[5] = {f, r, i, m, j};
        static constexpr const char* kNames[5] = {"Fire", "Reload", "Interact", "Medkit", "Jump"};
        for (int k = 0; k < 5; ++k) {
            input.SetVirtualButton(kNames[k], now[k]);
            held[k] = now[k];
        }
        input.SetVirtualButton("Sprint", s);
    }

    void Step() {
        // Counts waiting frames too, so timeouts keep running while the controls are off.
        ++stats.frames;
        engine::VirtualInput& input = engine::VirtualInput::Of(engine);
        move = Vector3(0.0f);
        hasLook = fire = reload = interact = medkit = jump = sprint = false;

        const std::string& scene = engine.Scenes().ActiveSceneName();
        Kestrum::Player* p = player.Get();
        if (scene != sceneName || !p || !p->IsActiveAndEnabled()) {
            // Another scene, or the same one loaded again: a new player.
            engine::SceneObject* o = engine.FindWithTag("Player");
            Kestrum::Player* found = o ? o->GetComponent<Kestrum::Player>() : nullptr;
            // A player missing from the same scene does not reset the level; a different one does.
            // A scene without a player is not counted as started until one appears in it.
            if (scene != sceneName || (found && found != p)) {
                sceneName = scene;
                ResetLevel();
                if (found) ++stats.levelsStarted;
            }
            p = found;
            player = p;
        }
        if (!p || !p->Controls().ControlsEnabled()) {
            goal = Goal::Wait;
            Release(input);
            return;
        }
        Think(*p);

        // Movement is sent relative to the body, so the bot can walk one way while facing another.
        // Facing +x, a move along +z is to the left: Horizontal -1, Vertical 0.
        const Vector3 local = p->GetTransform().InverseTransformDirection(move);
        input.SetVirtualAxis("Horizontal", engine::Clamp(local.x, -1.0f, 1.0f));
        input.SetVirtualAxis("Vertical", engine::Clamp(local.z, -1.0f, 1.0f));
        if (engine::SceneObject* camera = p->Main().Camera()) Look(*p, input, camera->GetTransform().Position());
        Press(input, fire, reload, interact, medkit, jump, sprint);
    }
};

Autoplay::Autoplay(engine::Engine& engine, std::uint64_t seed) : s_(std::make_unique<State>(engine, seed)) {}
// Defined here because destroying the unique_ptr needs the complete State type.
Autoplay::~Autoplay() = default;

void Autoplay::BeforeFrame() { s_->Step(); }
// Refers to the live counters, which change with each Step and last as long as the Autoplay.
const Autoplay::Stats& Autoplay::GetStats() const { return s_->stats; }
Autoplay::Goal Autoplay::CurrentGoal() const { return s_->goal; }
