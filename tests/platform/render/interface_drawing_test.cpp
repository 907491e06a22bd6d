// The interface as the renderer draws it (Mesa, offscreen): where elements
// land on screen (their rects are bottom-left based), rounded corners, fill
// and fades, sprites, the looks of pressed and disabled controls, toggles
// and sliders, text alignment, wrapping and scale, the touch controls and
// the waypoint markers.
#include <gtest/gtest.h>

#include <algorithm>

#include "gl_test_support.h"
#include "platform/ads/house_ad_screens.h"
#include "platform/render/sprite_library.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_pointer.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/waypoint_marker.h"

namespace engine {
namespace {

using testing_support::Brightness;
using testing_support::ExpectNear;
using testing_support::PixelAt;
using testing_support::RenderFixture;
using testing_support::Rgb;

// The painted extent of pixels brighter than the background, in image rows
// and columns; empty (minX > maxX) when nothing was painted.
struct Extent {
    // The minimums start above any image column or row and the maximums at -1, so the first
    // painted pixel replaces all four.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, count = 0;
};
// The threshold is compared with r + g + b, which runs from 0 to 765, and a pixel must exceed it
// to count. Low values such as 10 or 30 catch faint shapes on black; 500 or 600 let only
// near-white glyphs or accent marks through and ignore the coloured bodies under them.
Extent Painted(const Image& img, int threshold = 60) {
    Extent e;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (Brightness(img, x, y) > threshold) {
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.minY = std::min(e.minY, y);
                // Rows count from the top of the image, so maxY is the lowest painted row on
                // screen, the opposite of the interface's y.
                e.maxY = std::max(e.maxY, y);
                ++e.count;
            }
    return e;
}

// No camera: the 3D view is black, the 2D pass draws over it. The canvas's
// reference height is the window's, so reference px are screen px.
class InterfaceDrawing : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // GTEST_SKIP in the base fixture returns only from Open, so this code still runs after a
        // skip. The engine is null then, and there is no scene to put a canvas in.
        if (!engine_) return;
        SceneObject& c = engine_->CreateObject("Canvas");
        canvas_ = &c.AddComponent<Canvas>();
        canvas_->referenceHeight = float(kHeight);
        c.AddComponent<RectLayout>();
        root_ = &c;
    }
    void TearDown() override {
        // The flag is static and outlives the engine, so a test that turned it on would leave
        // touch controls showing for later tests. TearDown runs after a skipped SetUp too, so
        // nothing here may need the engine.
        TouchControls::SetTouchInUse(false);
        RenderFixture::TearDown();
    }
    // An element anchored at the canvas's bottom-left: x, y, width, height
    // in bottom-left px.
    SceneObject& Element(float x, float y, float w, float h, SceneObject* parent = nullptr) {
        SceneObject& o = (parent ? *parent : *root_).CreateChild("Element");
        RectLayout& r = o.AddComponent<RectLayout>();
        // With both anchors and the pivot at one corner, anchoredPosition is the element's own
        // lower-left corner and sizeDelta its full size. On the 120 px window, y = 10 and height
        // 40 cover image rows 120 - 50 = 70 to 110. With a parent given, the same numbers count
        // from the parent's lower-left corner.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = {x, y};
        r.sizeDelta = {w, h};
        return o;
    }
    UiImage& Picture(SceneObject& o, Colour colour, std::string sprite = "") {
        UiImage& i = o.AddComponent<UiImage>();
        i.colour = colour;
        i.sprite = std::move(sprite);
        return i;
    }
    UiText& Text(SceneObject& o, const char* text, float size, TextAlign align = TextAlign::Centre) {
        UiText& t = o.AddComponent<UiText>();
        t.text = text;
        t.fontSize = size;
        t.align = align;
        return t;
    }
    // Glyph checks need a font on the machine; tests call this and skip those checks when the
    // overlay has none.
    bool HasFont() { return renderer_->Overlay().GetFont() != nullptr; }

    // Both point into the engine's scene: they stay null when SetUp returns early and must not be
    // used once the base TearDown has destroyed the engine.
    Canvas* canvas_ = nullptr;
    SceneObject* root_ = nullptr;
};

TEST_F(InterfaceDrawing, ImagesDrawInTheirRectsWithRoundedCornersFillAndFade) {
    // Red low on the screen (rows 70..110 from the top), blue high (10..50).
    Picture(Element(10, 10, 60, 40), {1, 0, 0, 1});
    // A fade of zero duration is complete by the first frame, so full blue over black reads 255 *
    // 0.5, about 128.
    Picture(Element(10, 70, 60, 40), {0, 0, 1, 1}).CrossFadeAlpha(0.5f, 0, true);
    // Half of the 60 px width is filled from the left, columns 90 to 120; the samples at 100 and
    // 140 lie on either side of that edge.
    Picture(Element(90, 10, 60, 40), {0, 1, 0, 1}).fillAmount = 0.5f;
    Image img = Frame();
    ExpectNear(PixelAt(img, 40, 90), {255, 0, 0}, 1, "red sits low: y is up in the interface");
    ExpectNear(PixelAt(img, 40, 30), {0, 0, 128}, 2, "blue high, at half alpha");
    // Row 71 is just inside the top edge at row 70. Solid red here, with the corner pixel nearly
    // black, shows that the rounding cuts only the corners and not the whole edge.
    ExpectNear(PixelAt(img, 40, 71), {255, 0, 0}, 1, "the middle of the top edge");
    EXPECT_LT(PixelAt(img, 10, 70).r, 40) << "a rounded corner leaves the very corner out";
    ExpectNear(PixelAt(img, 100, 90), {0, 255, 0}, 1, "the filled half");
    ExpectNear(PixelAt(img, 140, 90), {0, 0, 0}, 0, "the unfilled half");
    EXPECT_EQ(renderer_->Stats().drawCalls, 1) << "the whole interface in one draw";
}

// A full-screen advertisement hides the interface under it: over a white
// panel it looks as it does over nothing.
TEST_F(InterfaceDrawing, AFullScreenAdvertisementHidesTheInterfaceUnderIt) {
    Picture(Element(0, 0, kWidth / 2.0f, kHeight), {1, 1, 1, 1});  // white on the left, nothing on the right
    HouseAdScreens ads(*engine_, {});
    ads.OpenRewarded(false);
    const Image img = Frame();
    // Columns 8 and 152 mirror each other, one over the white panel and one over nothing. Zero
    // tolerance means that even a slightly translucent backdrop fails; the check relies on the
    // advertisement itself looking the same at both points.
    ExpectNear(PixelAt(img, 8, 8), PixelAt(img, kWidth - 8, 8), 0, "the white panel shows through");
}

TEST_F(InterfaceDrawing, SpritesShowTheirPicturesAndUnknownNamesTheirColour) {
    Image quad(2, 2);
    quad.Set(0, 0, {1, 0, 0, 1});  // top-left
    quad.Set(1, 0, {0, 1, 0, 1});
    quad.Set(0, 1, {0, 0, 1, 1});
    quad.Set(1, 1, {1, 1, 1, 1});
    auto texture = std::make_shared<Texture>("quad", quad);
    // Smoothing would blend the four texels across the 80 px element. Without it each texel fills
    // a flat 40 x 40 px quarter, so a sample at a quarter's centre reads the exact colour.
    texture->smooth = false;
    SpriteLibrary::Of(*engine_).Add("quad", texture);
    SpriteLibrary::Of(*engine_).Add("magenta", Texture::Solid({1, 0, 1, 1}));

    // A white tint leaves the picture's colours unchanged. The yellow tint on the next element is
    // what shows when its name finds no picture.
    Picture(Element(10, 10, 80, 80), {1, 1, 1, 1}, "quad");
    Picture(Element(100, 70, 50, 40), {1, 1, 0, 1}, "no such picture");
    Picture(Element(100, 10, 50, 40), {1, 1, 1, 1}, "magenta");
    Image img = Frame();
    // The image's rect covers rows 30..110 and columns 10..90.
    ExpectNear(PixelAt(img, 30, 50), {255, 0, 0}, 1, "the picture's top-left at the top-left");
    ExpectNear(PixelAt(img, 70, 50), {0, 255, 0}, 1, "top-right");
    ExpectNear(PixelAt(img, 30, 90), {0, 0, 255}, 1, "bottom-left");
    ExpectNear(PixelAt(img, 70, 90), {255, 255, 255}, 1, "bottom-right");
    ExpectNear(PixelAt(img, 125, 30), {255, 255, 0}, 1, "an unknown sprite draws its colour");
    ExpectNear(PixelAt(img, 125, 90), {255, 0, 255}, 1, "a second picture");
    // Three elements but two draws: the one without a picture needs no draw of its own.
    EXPECT_EQ(renderer_->Stats().drawCalls, 2) << "one draw per picture texture";
}

TEST_F(InterfaceDrawing, ButtonsLookPressedAndDisabled) {
    SceneObject& o = Element(20, 20, 120, 40);
    Picture(o, {0.2f, 0.6f, 0.8f, 1});
    Button& button = o.AddComponent<Button>();
    // PixelAt copies the three channels out, so the temporary image may go at the end of the
    // statement.
    const Rgb normal = PixelAt(Frame(), 30, 80);
    ExpectNear(normal, {51, 153, 204}, 1, "the button's own colour");

    // The pointer takes bottom-left px: y = 40 is image row 80, the middle of the button, which
    // covers rows 60 to 100.
    UiPointer::Of(*engine_).Down({80, 40});
    ASSERT_TRUE(button.Pressed());
    Image pressed = Frame();
    const Rgb shaded = PixelAt(pressed, 30, 80);
    EXPECT_LT(shaded.g, normal.g - 30) << "pressed is darker";
    EXPECT_GT(Brightness(pressed, 80, 60), 500) << "an accent ring at the edge";
    // Let go far outside the button, so that the next sample shows the disabled look and not a
    // press.
    UiPointer::Of(*engine_).Up({-100, -100});

    button.SetInteractable(false);
    const Rgb disabled = PixelAt(Frame(), 30, 80);
    // The normal colour sums to 51 + 153 + 204 = 408, so the disabled one must stay below 204. The
    // next check wants the gap between blue and red, 153 at first, to shrink below 76: greyer, not
    // just darker.
    EXPECT_LT(disabled.r + disabled.g + disabled.b, (normal.r + normal.g + normal.b) / 2) << "dimmed";
    EXPECT_LT(disabled.b - disabled.r, (normal.b - normal.r) / 2) << "and drained of colour";

    // Its label dims with it.
    if (!HasFont()) GTEST_SKIP() << "no DejaVu Sans font";
    // The label is a child at (0, 0) with the button's own size, so it covers the button exactly.
    // The threshold of 600 lies above the enabled button's 408, which leaves only the white
    // glyphs, up to 765, to be counted.
    Text(Element(0, 0, 120, 40, &o), "OK", 30).colour = {1, 1, 1, 1};
    Extent dim = Painted(Frame(), 600);
    button.SetInteractable(true);
    // The same label counted again while enabled proves that the zero came from dimming and not
    // from text that was never drawn.
    Extent lit = Painted(Frame(), 600);
    EXPECT_EQ(dim.count, 0) << "no full-white glyphs on a disabled button";
    EXPECT_GT(lit.count, 20);
}

TEST_F(InterfaceDrawing, TogglesAndSlidersDrawTheirState) {
    // A toggle with a check-mark image of its own, one without.
    SceneObject& a = Element(10, 80, 30, 30);
    Toggle& withGraphic = a.AddComponent<Toggle>();
    // The check mark is an image on a child object, in columns and rows 15 to 35; the toggle shows
    // and hides it through this pointer.
    withGraphic.graphic = &Picture(Element(5, 5, 20, 20, &a), {0, 1, 0, 1});
    withGraphic.SetIsOn(true);
    Toggle& plain = Element(60, 80, 30, 30).AddComponent<Toggle>();
    plain.SetIsOn(true);
    // A slider without pictures at a quarter: rows 90..110, columns 20..140.
    Slider& slider = Element(20, 10, 120, 20).AddComponent<Slider>();
    // A quarter of 120 px from column 20 puts the value at column 50: column 30 lies in the fill,
    // column 120 on the bare track. Row 92 is close to the slider's top edge, where only the knob
    // reaches.
    slider.SetValue(0.25f);

    Image on = Frame();
    ExpectNear(PixelAt(on, 25, 25), {0, 255, 0}, 1, "the check-mark image shows while on");
    EXPECT_GT(Brightness(on, 75, 25), 500) << "the built-in check mark, in the accent colour";
    EXPECT_GT(Brightness(on, 30, 100), 500) << "the fill up to the value";
    EXPECT_LT(Brightness(on, 120, 100), 60) << "the dark track beyond it";
    EXPECT_GT(Brightness(on, 50, 92), 400) << "the knob at the value, wider than the track";

    withGraphic.SetIsOn(false);
    plain.SetIsOn(false);
    // 0.9 puts the value at 20 + 108 = column 128, so column 120, track before, is now filled, and
    // column 128 is where a knob would be.
    slider.SetValue(0.9f);
    slider.SetInteractable(false);
    Image off = Frame();
    EXPECT_LT(PixelAt(off, 25, 25).g, 60) << "the check-mark image fades out";
    EXPECT_LT(Brightness(off, 75, 25), 200);
    EXPECT_GT(Brightness(off, 120, 100), 150) << "the fill follows the value";
    EXPECT_GT(Brightness(off, 120, 100), 500) << "a gauge keeps its colours";
    EXPECT_LT(Brightness(off, 128, 92), 60) << "and has no knob";
}

TEST_F(InterfaceDrawing, TextAlignsWrapsAndScalesWithTheCanvas) {
    if (!HasFont()) GTEST_SKIP() << "no DejaVu Sans font";
    // The element is as wide as the window, so left, right and centre alignment can be checked
    // against columns 0, 159 and 80.
    UiText& text = Text(Element(0, 40, 160, 40), "Ab", 20, TextAlign::Left);
    Extent left = Painted(Frame());
    ASSERT_GT(left.count, 20);
    EXPECT_LE(left.minX, 3);
    EXPECT_GE(left.minY, 40);
    EXPECT_LE(left.maxY, 80) << "centred in rows 40..80";
    text.align = TextAlign::Right;
    Extent right = Painted(Frame());
    EXPECT_GE(right.maxX, 156);
    text.align = TextAlign::Centre;
    Extent centre = Painted(Frame());
    EXPECT_NEAR((centre.minX + centre.maxX) / 2.0, 80, 3);

    // The height of one line's ink, kept as the measure for both the wrapped and the scaled text
    // below.
    const int oneLine = centre.maxY - centre.minY;
    text.text = "Ab Ab Ab Ab";
    // The layout pointer is used unchecked because Element adds a RectLayout to whatever it
    // creates.
    text.GetComponent<RectLayout>()->sizeDelta.x = 50;
    Extent wrapped = Painted(Frame());
    EXPECT_LE(wrapped.maxX - wrapped.minX, 52) << "lines break to the rect's width";
    EXPECT_GT(wrapped.maxY - wrapped.minY, 3 * oneLine) << "into several lines";

    text.text = "Ab";
    // 120 px over a reference of 60 gives scale 2. Position (0, 20), size 80 x 20 and font size 10
    // then come out as (0, 40), 160 x 40 and 20 px, the first layout again, so the ink height must
    // match oneLine.
    canvas_->referenceHeight = float(kHeight) / 2;  // everything twice as large
    text.GetComponent<RectLayout>()->anchoredPosition = {0, 20};
    text.GetComponent<RectLayout>()->sizeDelta = {80, 20};
    text.fontSize = 10;
    Extent scaled = Painted(Frame());
    EXPECT_NEAR(double(scaled.maxY - scaled.minY), double(oneLine), 2.0) << "10 reference px at scale 2";
}

TEST_F(InterfaceDrawing, TouchControlsShowOnlyWhileTouchIsInUse) {
    TouchControls& touch = engine_->CreateObject("Mobile Input").AddComponent<TouchControls>();
    TouchControls::SetTouchInUse(false);
    EXPECT_EQ(Painted(Frame(), 10).count, 0) << "hidden while keyboard, mouse or gamepad is used";
    const Vector2 stick = touch.StickBase(), jump = touch.ButtonCentre(0);  // on this window
    TouchControls::SetTouchInUse(true);
    Extent shown = Painted(Frame(), 30);
    EXPECT_LE(shown.minX, int(stick.x)) << "the stick at rest, lower left";
    // The stick's position is in bottom-left px, so its y is flipped before it is compared with an
    // image row; x is the same in both.
    EXPECT_GE(shown.maxY, kHeight - int(stick.y));
    EXPECT_GE(shown.maxX, int(jump.x)) << "the jump button, lower right";
}

TEST_F(InterfaceDrawing, WaypointMarkersFollowTheDrawnCameraAndPointOffScreen) {
    Camera& camera = AddCamera();
    camera.fieldOfView = 90;
    camera.clearColour = {0, 0, 0, 1};
    SceneObject& target = engine_->CreateObject("Target");
    target.GetTransform().SetLocalPosition({1, 0, 2});
    SceneObject& m = Element(0, 0, 10, 10);
    // Element puts the pivot at the lower-left corner, which would hang the marker up and to the
    // right of its target.
    m.GetComponent<RectLayout>()->pivot = {0.5f, 0.5f};  // the marker's centre goes on the target
    // Mid grey sums to about 384, below the threshold of 500 used here, so Painted sees the accent
    // arrow and never the marker's own picture.
    Picture(m, {0.5f, 0.5f, 0.5f, 1});
    WaypointMarker& marker = m.AddComponent<WaypointMarker>();
    marker.target = &target;
    marker.edgeMargin = 20;
    Frame();
    // The marker is placed from the camera as drawn, so a second frame lets it use the view that
    // the first one set up.
    Frame();
    // 90° high at 4:3: x = (0.5 + 0.5 * (1 / 2) / (1 * 4 / 3)) * 160 = 110 (a
    // 60° projection would put it at 132).
    EXPECT_NEAR(marker.ScreenPosition().x, 110, 0.5f);
    EXPECT_TRUE(marker.TargetOnScreen());
    EXPECT_EQ(Painted(Frame(), 500).count, 0) << "no arrow while the target is in view";

    target.GetTransform().SetLocalPosition({0, 0, -5});  // straight behind: the bottom edge
    Frame();
    Image behind = Frame();
    EXPECT_FALSE(marker.TargetOnScreen());
    Extent arrow = Painted(behind, 500);
    EXPECT_GT(arrow.count, 5) << "an accent arrow";
    // The marker stops 20 px short of the edge, so an arrow wholly below row 100 lies in that
    // margin. The target's x is 0, which puts the arrow at the middle column, 80.
    EXPECT_GT(arrow.minY, kHeight - 20) << "below the marker, pointing off the bottom edge";
    EXPECT_NEAR((arrow.minX + arrow.maxX) / 2.0, kWidth / 2.0, 1.5);
}

// A scene readied during its load: its first frame uploads nothing, nor
// does showing what was hidden (an inactive object, a closed panel's
// picture); what appears later is still uploaded when first drawn.
TEST_F(InterfaceDrawing, PrepareLeavesNothingToUploadForTheFirstFrames) {
    AddCamera({0, 0, 0});
    Settings({1, 1, 1, 1});
    // Each call makes a new texture and material, so no object can pass by sharing an upload with
    // another.
    auto textured = [&](Colour c) {
        auto m = Plain({1, 1, 1, 1});
        m->mainTexture = Texture::Checker(64, 4, c, {1, 1, 1, 1});
        return m;
    };
    AddBox({-1, 0, 5}, textured({1, 0, 0, 1}));
    AddBox({1, 0, 5}, textured({0, 1, 0, 1}), {1, 1, 1}, true);
    auto translucent = Plain({0, 0, 1, 0.5f});
    AddBox({0, 1, 5}, translucent);
    MeshRenderer& hidden = AddBox({0, -1, 5}, textured({0, 0, 1, 1}));
    // AddBox leaves its object active, so it is switched off afterwards, before Prepare runs.
    hidden.Object().SetActive(false);
    SpriteLibrary::Of(*engine_).Add("panel picture", Texture::Checker(32, 2, {1, 1, 0, 1}, {0, 0, 0, 1}));
    SceneObject& panel = Element(10, 10, 40, 40);
    Picture(panel, {1, 1, 1, 1}, "panel picture");
    panel.SetActive(false);
    SceneObject& label = Element(60, 10, 80, 30);
    Text(label, "Ready", 20);

    // Called once the whole scene stands, hidden parts included; anything added later is uploaded
    // at its first draw, as the last check shows.
    renderer_->Prepare();
    Frame();
    EXPECT_EQ(renderer_->Stats().uploads, 0) << "the first frame after Prepare";
    // Without this, a frame that drew nothing would also pass with zero uploads.
    EXPECT_GT(renderer_->Stats().objectsDrawn, 0);
    hidden.Object().SetActive(true);
    panel.SetActive(true);
    const Image shown = Frame();
    EXPECT_EQ(renderer_->Stats().uploads, 0) << "what was hidden is ready too";
    // The panel covers rows 70 to 110 from column 10, so this point lies 10 px inside its top-left
    // corner, on a yellow check. It shows that the picture itself is there, not merely that
    // nothing was uploaded.
    ExpectNear(PixelAt(shown, 20, 80), {255, 255, 0}, 1, "the panel's picture as uploaded");

    AddBox({0, 0, 8}, textured({1, 0, 1, 1}));
    Frame();
    EXPECT_EQ(renderer_->Stats().uploads, 1) << "a later object's texture (its box mesh is shared), at its first draw";
}

}  // namespace
}  // namespace engine
