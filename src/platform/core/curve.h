// Curve: a keyframed curve of floats, a value object owned by whatever
// setting holds it (slope-speed factor, camera pitch offset, head bob).
// Evaluating does not change it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine {

// What a curve gives outside its first and last key.
enum class CurveWrap : std::uint8_t {
    Hold,      // the end key's value
    Loop,      // the keys repeat with the period of the key span
    PingPong,  // the keys run forward, then backward, and again
};

class Curve {
public:
    // Tangents are slopes: value units per time unit at the key.
    struct Key {
        float time;
        float value;
        float inTangent;
        float outTangent;
    };

    Curve() = default;
    // The keys are sorted by time (keys of equal time keep their order).
    Curve(std::initializer_list<Key> keys);
    explicit Curve(std::vector<Key> keys);

    // Inserts a key after any key of the same time.
    void AddKey(const Key& key);
    void AddKey(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f) {
        AddKey(Key{time, value, inTangent, outTangent});
    }
    void Clear() { keys_.clear(); }

    const std::vector<Key>& Keys() const { return keys_; }

    // Cubic Hermite between the two keys around t, with the tangents scaled
    // by the key interval; outside the keys as the wrap modes say (Hold by
    // default). No key gives 0, one key gives its value everywhere.
    float Evaluate(float t) const;

    CurveWrap PreWrap() const { return preWrap_; }
    CurveWrap PostWrap() const { return postWrap_; }
    void SetPreWrap(CurveWrap wrap) { preWrap_ = wrap; }
    void SetPostWrap(CurveWrap wrap) { postWrap_ = wrap; }

private:
    std::vector<Key> keys_;  // sorted by time
    CurveWrap preWrap_ = CurveWrap::Hold;
    CurveWrap postWrap_ = CurveWrap::Hold;
};

}  // namespace engine
