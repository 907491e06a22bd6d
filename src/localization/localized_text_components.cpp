// The small components that set one text at creation, and again when the
// language changes (the revision moves; comparing it costs nothing a frame).
#include "localization/loading_bar_localization.h"
#include "localization/localization_controller.h"
#include "localization/localization_text_2_values.h"
#include "localization/localization_text_3_values.h"
#include "localization/localized_text.h"

namespace {

template <class C> void Set(C& c, std::uint64_t& revision) {
    c.Apply();  // which may load the texts: the revision is read after it
    revision = LocalizationController::Revision();
}
template <class C> void Follow(C& c, std::uint64_t& revision) {
    if (revision != LocalizationController::Revision()) Set(c, revision);
}

}  // namespace

void Localization_Text_2Values::Apply() { SetLocalizedText(UI_Text, {value01, value02}); }
void Localization_Text_2Values::OnCreate() { Set(*this, revision_); }
void Localization_Text_2Values::OnUpdate() { Follow(*this, revision_); }

void Localization_Text_3Values::Apply() { SetLocalizedText(UI_Text, {value01, value02, value03}); }
void Localization_Text_3Values::OnCreate() { Set(*this, revision_); }
void Localization_Text_3Values::OnUpdate() { Follow(*this, revision_); }

void LoadingBarLocalization::Apply() { SetLocalizedText(UI_Text, {"GamePlayScenes", "FeedBackPlayer", "LoadingBar"}); }
void LoadingBarLocalization::OnCreate() { Set(*this, revision_); }
void LoadingBarLocalization::OnUpdate() { Follow(*this, revision_); }
