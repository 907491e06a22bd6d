#include "platform/navigation/nav_mesh_settings.h"

#include <string>

#include "platform/core/log.h"
#include "platform/storage/json.h"

namespace engine {

namespace {

struct Key {
    const char* name;
    float NavMeshSettings::*value;
    float min;       // smallest accepted value
    bool minIsOpen;  // the minimum itself is refused
    float max;
};

// Limits: a zero radius or climb is allowed (no erosion, no steps), a zero
// size is not; the voxel sizes have a floor so a typo cannot ask for
// billions of cells.
constexpr Key kKeys[] = {
    {"agentRadius", &NavMeshSettings::agentRadius, 0.0f, false, 50.0f},
    {"agentHeight", &NavMeshSettings::agentHeight, 0.0f, true, 100.0f},
    {"agentClimb", &NavMeshSettings::agentClimb, 0.0f, false, 100.0f},
    {"agentSlope", &NavMeshSettings::agentSlope, 0.0f, false, 89.0f},
    {"cellSize", &NavMeshSettings::cellSize, 0.01f, false, 10.0f},
    {"cellHeight", &NavMeshSettings::cellHeight, 0.01f, false, 10.0f},
};

}  // namespace

bool NavMeshSettings::ReadJson(std::string_view json, std::string_view label) {
    std::string error;
    auto doc = JsonNode::Parse(json, &error);
    if (!doc) {
        LogError(label, ": navigation: ", error);
        return false;
    }
    if (!doc->IsObject()) {
        LogError(label, ": navigation must be an object");
        return false;
    }
    bool good = true;
    for (const std::string& name : doc->Keys()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) {
            LogError(label, ": navigation.", name, " is not a navigation setting");
            good = false;
            continue;
        }
        JsonNode node = (*doc)[name];
        float v = node.AsFloat(-1e30f);
        bool inRange = node.IsNumber() && (key->minIsOpen ? v > key->min : v >= key->min) && v <= key->max;
        if (!inRange) {
            LogError(label, ": navigation.", name, " must be a number ", key->minIsOpen ? "above " : "from ", key->min,
                     key->minIsOpen ? " up to " : " to ", key->max, ", not ", node.ToText());
            good = false;
            continue;
        }
        this->*(key->value) = v;
    }
    return good;
}

}  // namespace engine
