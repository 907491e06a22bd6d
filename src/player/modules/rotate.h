// rotate: spins its own object about the world X, Y and Z axes by fixed
// angles every frame (degrees per frame: the rate follows the frame rate),
// directly, without physics.
#pragma once

#include "platform/scene/component.h"

class rotate : public engine::Component {
public:
    float XSpeed = 2, YSpeed = 2, ZSpeed = 2;  // degrees per frame

    template <class V> void describe(V& v) {
        v.field("XSpeed", XSpeed);
        v.field("YSpeed", YSpeed);
        v.field("ZSpeed", ZSpeed);
    }

protected:
    void OnUpdate() override;
};
