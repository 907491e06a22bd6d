/*
 * Builds the state line by appending to one string in a fixed order, reading the scene, the tagged
 * player and the shared instances of life, creature and inventory. It changes nothing in the game.
 * A missing player is written as such, while a missing life controller, creature or inventory
 * leaves its part out.
 */
#include "replay/game_state_summary.h"

#include <cstdio>

#include "creature/gorvane_ai.h"
#include "items/inventory_system.h"
#include "items/ui_slot_item.h"
#include "life/player_life_controller.h"
#include "localization/localization_controller.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "player/player.h"

namespace {

// Text longer than 159 characters is cut: snprintf returns the length it wanted, so the count is
// limited to what the buffer holds. A negative return adds nothing. Scene and item names bypass
// this buffer and so keep their full length.
void Append(std::string& out, const char* format, auto... values) {
    char buf[160];
    const int n = std::snprintf(buf, sizeof buf, format, values...);
    if (n > 0) out.append(buf, std::size_t(n) < sizeof buf ? std::size_t(n) : sizeof buf - 1);
}

// %a prints a float's exact value (hexadecimal mantissa and exponent).
void AppendVector(std::string& out, const char* name, engine::Vector3 v) {
    Append(out, " %s (%a, %a, %a)", name, double(v.x), double(v.y), double(v.z));
}

// The w component comes first, then x, y and z.
void AppendRotation(std::string& out, const char* name, engine::Quaternion q) {
    Append(out, " %s (%a, %a, %a, %a)", name, double(q.w), double(q.x), double(q.y), double(q.z));
}

}  // namespace

std::string GameStateSummary(engine::Engine& engine) {
    std::string out = "state: scene \"" + engine.Scenes().ActiveSceneName() + "\"";
    Append(out, " frame %lld", static_cast<long long>(engine.Time().frameCount));
    out += " language " + LocalizationController::Language();
    if (engine::SceneObject* player = engine.FindWithTag("Player")) {
        AppendVector(out, "player", player->GetTransform().Position());
        AppendRotation(out, "rotation", player->GetTransform().Rotation());
        if (const Kestrum::Player* p = player->GetComponent<Kestrum::Player>())
            if (engine::SceneObject* camera = p->Main().Camera())
                AppendRotation(out, "camera", camera->GetTransform().Rotation());
    } else {
        out += " player none";
    }
    if (const PlayerLifeController* life = PlayerLifeController::_instance.Get())
        Append(out, " life %a", double(life->currentLife));
    if (const GorvaneAI* ai = GorvaneAI::_instance.Get()) {
        // The null pointer only carries the enum's type to EnumNames.
        const auto names = EnumNames(static_cast<EnemyState*>(nullptr));
        const auto state = std::size_t(ai->currentEnemyState);
        // A value past the last name gives "?"; a negative one does too, since it turns into a
        // huge size_t.
        const std::string_view name = state < names.size() ? names[state] : "?";
        // A string_view need not end in a zero byte, so its length is passed along.
        Append(out, " creature %.*s", int(name.size()), name.data());
        AppendVector(out, "at", ai->Object().GetTransform().Position());
        Append(out, " life %d", int(ai->currentEnemyLife));
    }
    if (const InventorySystem* inventory = InventorySystem::_instance.Get()) {
        out += " inventory [";
        bool first = true;
        for (const auto& slot : inventory->slot) {
            const engine::SceneObject* o = slot.Get();
            const UISlotItem* s = o ? o->GetComponent<UISlotItem>() : nullptr;
            // Slots without an item are skipped, which is why the comma depends on `first` and not
            // on the slot's index. Slots with the same item stay separate entries, as in "[A x2, A
            // x1]".
            if (!s || !s->item) continue;
            out += first ? "" : ", ";
            first = false;
            out += s->item->name;
            Append(out, " x%d", int(s->amount));
        }
        out += "]";
    }
    return out;
}
