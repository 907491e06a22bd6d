/*
 * Offers its item to the inventory and, once accepted, makes itself unseen and plays the sound,
 * while its object stays active.
 */
#include "items/item_behaviour.h"

#include "audio/interface_sounds.h"
#include "items/inventory_system.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/box_collider.h"

void ItemBehaviour::OnCreate() {
    _audioS = GetComponent<engine::AudioSource>();
    _collider = GetComponent<engine::BoxCollider>();
}

void ItemBehaviour::OnInteract() {
    InventorySystem* inventory = InventorySystem::_instance.Get();
    if (!inventory || !inventory->TryAddItem(item)) return;
    // With this collider off, the look ray no longer finds it to take again.
    if (engine::BoxCollider* c = _collider.Get()) c->SetEnabled(false);
    if (engine::SceneObject* m = mesh.Get()) m->SetActive(false);
    interface_sounds::PlaySourceOr(_audioS.Get(), interface_sounds::kPickUp);
}
