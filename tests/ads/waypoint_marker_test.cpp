// The tracker's on-screen marker: over the target when it is on screen,
// pinned to the edge on the target's side when it is off screen or behind,
// its own projection when code gives one, its pictures hidden while off.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"

namespace engine {
namespace {

class WaypointMarkerTest : public testing::Test {
protected:
    WaypointMarkerTest() {
        UiScreen::SetSize({1280, 720});
        camera.SetTag("MainCamera");
        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectLayout>();
        SceneObject& m = canvas.CreateChild("Marker");
        m.AddComponent<RectLayout>().sizeDelta = {48, 48};
        image = &m.AddComponent<UiImage>();
        SceneObject& label = m.CreateChild("Distance");
        label.AddComponent<RectLayout>();
        text = &label.AddComponent<UiText>();
        marker = &m.AddComponent<WaypointMarker>();
        marker->target = &target;
        marker->distanceText = text;
    }
    Vector2 Centre() const { return marker->Object().GetComponent<RectLayout>()->Rect().Centre(); }

    Engine engine;
    SceneObject& camera = engine.CreateObject("Camera");
    SceneObject& target = engine.CreateObject("Creature");
    WaypointMarker* marker = nullptr;
    UiImage* image = nullptr;
    UiText* text = nullptr;
};

TEST_F(WaypointMarkerTest, FollowsTheTargetAndPinsItToTheEdgeOnItsSide) {
    // Camera at the origin looking along +z, 60 degrees high: a point at
    // depth z and height y is 360 * y / (z tan 30) px above the centre.
    const float focal = 360.0f / std::tan(30.0f * kDeg2Rad);
    struct Case {
        const char* name;
        Vector3 position;
        bool onScreen;
        Vector2 expected;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true, {640, 360}},
        {"ahead right", {5, 2, 10}, true, {640 + 0.5f * focal, 360 + 0.2f * focal}},
        {"far right", {100, 0, 10}, false, {1240, 360}},          // 40 px in from the edge
        {"up and right", {100, 100, 10}, false, {640 + 320, 680}},  // along its direction, to the top
        {"behind, left", {-3, 0, -10}, false, {40, 360}},         // mirrored back to its own side
        {"straight behind", {0, 0, -10}, false, {640, 40}},       // the bottom edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.GetTransform().SetPosition(c.position);
        engine.Step(1.0f / 60);
        EXPECT_EQ(marker->TargetOnScreen(), c.onScreen);
        EXPECT_NEAR(marker->ScreenPosition().x, c.expected.x, 0.01f);
        EXPECT_NEAR(marker->ScreenPosition().y, c.expected.y, 0.01f);
        EXPECT_NEAR(Centre().x, c.expected.x, 0.01f);  // the element itself is there
        EXPECT_NEAR(Centre().y, c.expected.y, 0.01f);
    }
    // The camera turned round to face the target behind it: in front again.
    camera.GetTransform().SetEulerAngles({0, 180, 0});
    engine.Step(1.0f / 60);
    EXPECT_TRUE(marker->TargetOnScreen());
    EXPECT_NEAR(Centre().x, 640, 0.01f);
    EXPECT_EQ(text->Text(), "10 m");
}

TEST_F(WaypointMarkerTest, UsesTheProjectionItIsGivenAndHidesWhileDisabled) {
    target.GetTransform().SetPosition({0, 0, 10});
    marker->SetProjection([](const Vector3&) { return Vector3(100, 200, 5); });
    engine.Step(1.0f / 60);
    EXPECT_NEAR(Centre().x, 100, 0.01f);
    EXPECT_NEAR(Centre().y, 200, 0.01f);

    marker->SetEnabled(false);
    EXPECT_FALSE(image->Enabled());
    EXPECT_FALSE(text->Enabled());
    EXPECT_FALSE(marker->TargetOnScreen());
    marker->SetEnabled(true);
    EXPECT_TRUE(image->Enabled());
    EXPECT_TRUE(text->Enabled());
    EXPECT_TRUE(marker->TargetOnScreen());  // placed at once, not on the next frame
}

}  // namespace
}  // namespace engine
