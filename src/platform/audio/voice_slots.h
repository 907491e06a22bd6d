// VoiceSlots: the voice table of an audio output: values in reusable slots,
// named by VoiceIds that carry the slot's generation, so the id of a voice
// that ended never reaches a newer voice in the same slot. Grows to the
// largest number of voices ever alive at once (room for kFirstSlots from
// the start), then reuses (no allocation in steady play).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio_output.h"

namespace engine {

template <class T>
class VoiceSlots {
public:
    // An id layout of 16 bits of slot index + 1 and 16 bits of generation.
    static constexpr std::size_t kMaxSlots = 0xFFFE;
    // Room made at once for the voices a level plays together.
    static constexpr std::size_t kFirstSlots = 64;

    VoiceSlots() {
        slots_.reserve(kFirstSlots);
        free_.reserve(kFirstSlots);
    }

    // 0 when the table is full.
    VoiceId Add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return 0;
            index = std::uint32_t(slots_.size());
            slots_.emplace_back();
            free_.reserve(slots_.capacity());  // so that Remove never allocates
        }
        Slot& s = slots_[index];
        s.value = std::move(value);
        s.used = true;
        ++count_;
        return (std::uint32_t(s.generation) << 16) | (index + 1);
    }

    T* Find(VoiceId id) {
        std::uint32_t index = (id & 0xFFFFu) - 1;
        if (id == 0 || index >= slots_.size()) return nullptr;
        Slot& s = slots_[index];
        return s.used && s.generation == (id >> 16) ? &s.value : nullptr;
    }
    const T* Find(VoiceId id) const { return const_cast<VoiceSlots*>(this)->Find(id); }

    void Remove(VoiceId id) {
        if (!Find(id)) return;
        std::uint32_t index = (id & 0xFFFFu) - 1;
        Slot& s = slots_[index];
        s.value = T{};
        s.used = false;
        s.generation = s.generation == 0xFFFF ? std::uint16_t(1) : std::uint16_t(s.generation + 1);
        --count_;
        free_.push_back(index);
    }

    // Calls f(id, value) for every voice.
    template <class F> void ForEach(F&& f) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].used) f((std::uint32_t(slots_[i].generation) << 16) | std::uint32_t(i + 1), slots_[i].value);
    }

    std::size_t Count() const { return count_; }

private:
    struct Slot {
        T value{};
        std::uint16_t generation = 1;
        bool used = false;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
};

}  // namespace engine
