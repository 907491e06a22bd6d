/*
 * Finds the control under the pointer and keeps it from press to release. Down stores it in
 * pressed_, and Move and Up go to that stored control, not to whatever lies under the pointer by
 * then.
 */
#include "platform/ui/ui_pointer.h"

#include "platform/input/input_tap.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_tree.h"

namespace engine {

UiPointer& UiPointer::Of(Engine& engine) {
    if (auto* p = engine.GetService<UiPointer>()) return *p;
    return engine.AddService(std::make_unique<UiPointer>());
}

UiPointer& UiPointer::Get() { return CachedService<UiPointer>(); }

SceneObject* UiPointer::HitTest(Vector2 at) {
    SceneObject* top = nullptr;
    VisitInterface(Engine::Get(), canvases_, [&](SceneObject& o) {
        const RectLayout* rect = o.GetComponent<RectLayout>();
        if (!rect || !rect->IsActiveAndEnabled()) return;
        const UiImage* image = o.GetComponent<UiImage>();
        // A control catches the pointer even without an image or while unusable, so a disabled
        // button still covers what is below it.
        bool catches = (image && image->IsActiveAndEnabled() && image->raycastTarget) || o.GetComponent<Selectable>();
        // A later hit replaces an earlier one, so the last element visited counts as topmost.
        if (catches && rect->Rect().Contains(at)) top = &o;
    });
    return top;
}

Selectable* UiPointer::ControlAt(Vector2 at) {
    SceneObject* hit = HitTest(at);
    // A hit on a child picture goes to the control above it in the hierarchy.
    return hit ? hit->GetComponentInParent<Selectable>() : nullptr;
}

void UiPointer::Down(Vector2 at) {
    InputTap tap({InputOp::PointerDown, 0, at.x, at.y});
    Selectable* s = ControlAt(at);
    if (!s || !s->Usable()) return;
    pressed_ = s;
    s->PointerDown(at);
}

void UiPointer::Move(Vector2 at) {
    InputTap tap({InputOp::PointerMove, 0, at.x, at.y});
    if (Selectable* s = pressed_.Get()) s->PointerDrag(at);
}

void UiPointer::Up(Vector2 at) {
    InputTap tap({InputOp::PointerUp, 0, at.x, at.y});
    Selectable* s = pressed_.Get();
    pressed_ = nullptr;
    if (!s) return;
    // Sent even when released elsewhere, with inside false, so the control can end its press.
    s->PointerUp(at, ControlAt(at) == s);
}

}  // namespace engine
