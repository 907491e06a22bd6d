// ItemBehaviour: an item lying in the level whose object stays after it is
// picked up, so that its pick-up sound plays to the end: using it adds its
// item to the inventory, turns its box collider off and hides its model. A
// component on the pick-up object, used through the interaction controller.
#pragma once

#include <memory>

#include "items/interactive_base.h"
#include "items/item.h"
#include "platform/scene/handle.h"

namespace engine {
class AudioSource;
class BoxCollider;
}  // namespace engine

class ItemBehaviour : public InteractiveBase {
public:
    std::shared_ptr<Item> item;
    engine::Ref<engine::SceneObject> mesh;       // the visible model, hidden once taken
    engine::Ref<engine::AudioSource> _audioS;    // on this object, at creation
    engine::Ref<engine::BoxCollider> _collider;  // on this object, at creation

    // Refused (nothing changes) while the inventory is full.
    void OnInteract() override;

    template <class V> void describe(V& v) {
        v.field("item", item);
        v.ref("mesh", mesh);
    }

protected:
    void OnCreate() override;
};
