// The physics world catches up only with the colliders it was told have
// changed: on each real level with the bot playing (moving and spinning
// platforms, crates pushed and carried, doors, pick-ups taken, objects made
// active and inactive), no catch-up leaves a collider or body where it was
// built while its object moved; and a query right after a change made by
// code sees it in the same frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "bot_fixture.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_manager.h"

namespace catch_up_test {

constexpr float kFrame = 1.0f / 60.0f;

std::vector<engine::SceneObject*> RootsNamed(engine::Engine& engine, const std::string& name) {
    std::vector<engine::SceneObject*> out;
    for (const auto& o : engine.Roots())
        if (o->Name() == name && o->ActiveSelf()) out.push_back(o.get());
    return out;
}

// Distance down to the first collider below `from` (-1: none), and which.
float Down(const engine::Vector3& from, engine::Collider** which = nullptr) {
    engine::RaycastHit hit;
    if (!engine::PhysicsWorld::Get().Raycast(from, {0, -1, 0}, hit, 20.0f)) return -1.0f;
    if (which) *which = hit.collider.Get();
    return hit.distance;
}

class PhysicsCatchUp : public testing::TestWithParam<const char*> {
protected:
    BotGame game{7};
};

TEST_P(PhysicsCatchUp, EveryChangeReachesTheNextQuery) {
    engine::Engine& engine = game.engine;
    const std::string level = GetParam();
    ASSERT_TRUE(engine.Scenes().Load(level));
    engine::PhysicsWorld& world = engine::PhysicsWorld::Of(engine);
    world.SetCatchUpAudit(true);
    const auto platforms = RootsNamed(engine, "Moving Platform");
    const auto spinners = RootsNamed(engine, "Spinning Platform");
    ASSERT_FALSE(platforms.empty() && spinners.empty()) << "a level with platforms";
    const engine::Vector3 platformStart = platforms.empty() ? engine::Vector3(0.0f) : platforms[0]->GetTransform().Position();

    // Half a minute of play, every query and physics step audited.
    Autoplay bot(engine, 7);
    for (int i = 0; i < 1800 && engine.Scenes().ActiveSceneName() == level; ++i) {
        bot.BeforeFrame();
        engine.Step(kFrame);
    }
    ASSERT_EQ(engine.Scenes().ActiveSceneName(), level);
    if (!platforms.empty()) {
        EXPECT_NE(platforms[0]->GetTransform().Position(), platformStart) << "the platform swung";
    }
    EXPECT_EQ(world.CatchUpMisses(), 0) << "catch-ups that left a moved collider behind";

    // Changes by code after the frame's queries, each seen by the next one.
    int checked = 0;
    for (engine::SceneObject* p : platforms.empty() ? spinners : platforms) {
        const engine::Vector3 above = p->GetTransform().Position() + engine::Vector3(0, 3, 0);
        engine::Collider* hitCollider = nullptr;
        const float before = Down(above, &hitCollider);
        ASSERT_GT(before, 0) << p->Name();
        if (hitCollider != p->GetComponent<engine::BoxCollider>()) continue;  // the bot stands on it
        p->GetTransform().SetPosition(p->GetTransform().Position() + engine::Vector3(0, 0.5f, 0));
        EXPECT_NEAR(Down(above), before - 0.5f, 1e-4f) << "a platform raised";

        // Under a new parent, moved with it.
        engine::SceneObject& holder = engine.CreateObject("Holder");
        holder.GetTransform().SetPosition(p->GetTransform().Position());
        p->SetParent(&holder, true);
        EXPECT_NEAR(Down(above), before - 0.5f, 1e-4f) << "reparented in place";
        holder.GetTransform().SetPosition(holder.GetTransform().Position() + engine::Vector3(0, 0.5f, 0));
        EXPECT_NEAR(Down(above), before - 1.0f, 1e-4f) << "its parent raised";
        (void)holder.GetTransform().Position();  // the parent read, the platform not
        holder.GetTransform().SetPosition(holder.GetTransform().Position() + engine::Vector3(0, 0.25f, 0));
        holder.GetTransform().SetPosition(holder.GetTransform().Position() + engine::Vector3(0, 0.25f, 0));
        EXPECT_NEAR(Down(above), before - 1.5f, 1e-4f) << "its parent raised twice";

        p->SetActive(false);
        EXPECT_NE(Down(above, &hitCollider), before - 1.5f) << "made inactive";
        holder.GetTransform().SetPosition(holder.GetTransform().Position() - engine::Vector3(0, 0.5f, 0));
        p->SetActive(true);
        EXPECT_NEAR(Down(above), before - 1.0f, 1e-4f) << "active again where its parent moved meanwhile";

        // A field change: from the next frame (or the next physics step).
        auto* box = p->GetComponent<engine::BoxCollider>();
        box->size = box->size.Get() + engine::Vector3(0.0f, 1.0f, 0.0f);
        engine.Step(kFrame);
        EXPECT_NEAR(Down(above), before - 1.5f, 1e-3f) << "a thicker slab, its top 0.5 m higher";
        ++checked;
        break;
    }
    EXPECT_EQ(checked, 1) << "a platform clear of the bot";
    EXPECT_EQ(world.CatchUpMisses(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PhysicsCatchUp, testing::Values("The Lobby", "Habitable Zone", "Pipe Dreams"),
                         [](const testing::TestParamInfo<const char*>& info) { return TestNameOf(info.param); });

}  // namespace catch_up_test
