// Item: a kind of thing the player can carry (ammunition, a medical kit). A
// shared data asset compared by identity: every pick-up, slot and user of a
// kind holds the same object. Content code makes them and keeps them in a
// library by name, which scene files use ("item": "Pistol Ammo").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Item {
public:
    std::string name;         // display name
    std::string description;  // display text
    std::string iconItem;     // the slot's picture, by name
    bool quantitativeItem = false;  // countable: pick-ups of the kind add up in one slot
    std::int32_t amount = 1;        // how many one pick-up adds

    static void Register(std::string key, std::shared_ptr<Item> item);
    static std::shared_ptr<Item> Find(const std::string& key);
};
