// AudioMixerGroup: a named output group with its own volume ("Master",
// "Effects", "Music", "Interface"). Sources routed to a group are multiplied
// by its volume and by every parent's up to "Master". Owned by the
// AudioSystem's small group table; sources and the game hold Ref<> to them,
// which read empty once the audio service is gone.
#pragma once

#include <string>

#include "platform/scene/handle.h"

namespace engine {

class AudioMixerGroup : public Handled {
public:
    AudioMixerGroup(std::string name, AudioMixerGroup* parent) : name_(std::move(name)), parent_(parent) {}

    const std::string& Name() const { return name_; }
    // nullptr for "Master".
    AudioMixerGroup* Parent() const { return parent_; }

    // Linear gain, 0 (silent) to 1 (unchanged); values outside are clamped
    // where the gain is used.
    float volume = 1;

    // This group's volume times its parents': what a source routed here is
    // multiplied by.
    float Gain() const;

private:
    std::string name_;
    AudioMixerGroup* parent_;
};

}  // namespace engine
