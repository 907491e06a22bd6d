/*
 * Evaluates a curve over keys held sorted by time. Sorting and inserting both keep keys of equal
 * time in the order given, and Evaluate's binary search depends on that order. A time outside the
 * keys is first folded into their span, or clamped to an end value, before two neighbouring keys
 * are blended.
 */
#include "platform/core/curve.h"

#include <algorithm>
#include <utility>

#include "platform/core/math.h"

namespace engine {
namespace {

bool EarlierKey(const Curve::Key& a, const Curve::Key& b) { return a.time < b.time; }

}  // namespace

Curve::Curve(std::initializer_list<Key> keys) : Curve(std::vector<Key>(keys)) {}

Curve::Curve(std::vector<Key> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), EarlierKey);
}

void Curve::AddKey(const Key& key) {
    keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key, EarlierKey), key);
}

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    const Key& first = keys_.front();
    const Key& last = keys_.back();
    float span = last.time - first.time;
    // A zero span (one key, or all at one time) cannot serve as a period.
    if (span > 0.0f) {
        CurveWrap wrap = t < first.time ? preWrap_ : t > last.time ? postWrap_ : CurveWrap::Hold;
        if (wrap == CurveWrap::Loop) t = first.time + Repeat(t - first.time, span);
        if (wrap == CurveWrap::PingPong) t = first.time + PingPong(t - first.time, span);
    }
    if (t <= first.time) return first.value;
    if (t >= last.time) return last.value;

    // first.time < t < last.time, so both neighbours exist and dt > 0.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                                 [](float time, const Key& key) { return time < key.time; });
    // Among keys of equal time the last becomes k0, which makes a step.
    const Key& k0 = *(next - 1);
    const Key& k1 = *next;
    float dt = k1.time - k0.time;
    float s = (t - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    // At s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine
