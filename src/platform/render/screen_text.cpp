#include "platform/render/screen_text.h"

#include "platform/render/enabled_list.h"

namespace engine {
namespace {

detail::EnabledList<ScreenText>& List() {
    static detail::EnabledList<ScreenText> list;
    return list;
}

}  // namespace

const std::vector<ScreenText*>& ScreenText::Enabled() { return List().Items(); }
void ScreenText::OnEnable() { List().Add(this); }
void ScreenText::OnDisable() { List().Remove(this); }

}  // namespace engine
