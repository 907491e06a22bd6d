/*
 * A release inside a pressed button ends in Click(), the same path code uses.
 */
#include "platform/ui/button.h"

namespace engine {

void Button::Click() {
    if (!Usable()) return;
    if (clickFeedback) clickFeedback();
    OnClick.Raise();
    onClick.Invoke();
}

void Button::PointerUp(Vector2 at, bool inside) {
    // Read before the base class handles the release.
    bool wasPressed = Pressed();
    Selectable::PointerUp(at, inside);
    if (wasPressed && inside) Click();
}

}  // namespace engine
