/*
 * Keeps the enabled ScreenText components in one static list that OnEnable adds to and OnDisable
 * removes from, and Enabled hands out by reference.
 */
#include "platform/render/screen_text.h"

#include "platform/render/enabled_list.h"

namespace engine {
namespace {

detail::EnabledList<ScreenText>& ScreenTexts() {
    static detail::EnabledList<ScreenText> list;
    return list;
}

}  // namespace

const std::vector<ScreenText*>& ScreenText::Enabled() { return ScreenTexts().Items(); }
void ScreenText::OnEnable() { ScreenTexts().Add(this); }
void ScreenText::OnDisable() { ScreenTexts().Remove(this); }

}  // namespace engine
