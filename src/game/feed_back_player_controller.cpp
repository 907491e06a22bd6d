/*
 * Each message runs as its own routine that sets the line, waits and clears it, while the frame
 * update only scales the line's alpha. The two share the time of the latest message and a ring of
 * pending clear times. OnStart records the line's own alpha, which the fade scales and each clear
 * restores.
 */
#include "game/feed_back_player_controller.h"

#include <algorithm>

#include "localization/localization_controller.h"
#include "platform/scene/engine.h"
#include "platform/storage/json.h"
#include "platform/ui/ui_text.h"

namespace {

constexpr float kMessageSeconds = 2.5f;
// Seconds of the fade in and of the fade out.
constexpr float kFadeSeconds = 0.3f;

double Now() { return engine::Engine::Get().Time().time; }

}  // namespace

void FeedBackPlayerController::OnStart() {
    ReadTexts();
    // Room on the line for the longest text, so that no message allocates.
    std::size_t longest = 0;
    for (const auto& [key, text] : texts_) longest = std::max(longest, text.size());
    if (engine::UiText* line = feedBackText.Get()) {
        line->text.reserve(longest);
        lineAlpha_ = line->colour.w;
    }
}

void FeedBackPlayerController::OnUpdate() {
    engine::UiText* line = feedBackText.Get();
    if (!line || line->text.empty()) return;
    const double now = Now();
    // With no clear pending, a time one full fade ahead makes `out` 1, so only the fade-in counts.
    const double clearAt = clearCount_ > 0 ? clears_[firstClear_] : now + kFadeSeconds;
    // For a lone message 0.15 s old, `in` is 0.5 and `out` about 7.8, giving half alpha; with 0.06
    // s left, `out` is 0.2 and wins.
    const double in = (now - shownAt_) / kFadeSeconds, out = (clearAt - now) / kFadeSeconds;
    line->colour.w = lineAlpha_ * float(std::clamp(std::min(in, out), 0.0, 1.0));
}

void FeedBackPlayerController::ReadTexts() {
    const engine::JsonNode messages = LocalizationController::Json()["GamePlayScenes"]["FeedBackPlayer"];
    textsRevision_ = LocalizationController::Revision();
    texts_.clear();
    for (const std::string& key : messages.Keys()) texts_.emplace_back(key, messages[key].ToText());
}

std::string_view FeedBackPlayerController::TextOf(std::string_view key) {
    // Rereading destroys the strings that earlier views point into, so a caller must copy the text
    // at once, as Message does.
    if (textsRevision_ != LocalizationController::Revision()) ReadTexts();
    for (const auto& [k, text] : texts_)
        if (k == key) return text;
    return {};
}

void FeedBackPlayerController::ShowFeedBackText(std::string feedBack) { StartRoutine(Message(std::move(feedBack))); }

engine::Routine FeedBackPlayerController::Message(std::string feedBack) {
    // Into the line's own text, its room kept between messages.
    if (engine::UiText* text = feedBackText.Get()) {
        text->text.assign(TextOf(feedBack));
        text->colour.w = 0;  // faded in from the next frame step on
    }
    shownAt_ = Now();
    if (clearCount_ == clears_.size()) {  // full: the oldest's end is forgotten
        firstClear_ = (firstClear_ + 1) % clears_.size();
        --clearCount_;
    }
    // The free slot wraps round: with firstClear_ 6 and clearCount_ 3, 9 % 8 gives slot 1.
    clears_[(firstClear_ + clearCount_++) % clears_.size()] = shownAt_ + kMessageSeconds;
    co_await engine::WaitSeconds{kMessageSeconds};
    // The count may already be zero after a full ring dropped entries, and decrementing it then
    // would wrap the unsigned value.
    if (clearCount_ > 0) {
        firstClear_ = (firstClear_ + 1) % clears_.size();
        --clearCount_;
    }
    if (engine::UiText* text = feedBackText.Get()) {
        text->text.clear();
        text->colour.w = lineAlpha_;
    }
}
