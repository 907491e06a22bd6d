// EnabledList: the components of one type that are enabled and active right
// now, kept by the components themselves (OnEnable adds, OnDisable removes),
// so the renderer never walks the scene tree. Internal to platform/render.
#pragma once

#include <algorithm>
#include <vector>

namespace engine::detail {

template <class T>
class EnabledList {
public:
    void Add(T* item) { items_.push_back(item); }
    // Keeps the order of the others (draw order of overlays follows it).
    void Remove(T* item) {
        auto it = std::find(items_.begin(), items_.end(), item);
        if (it != items_.end()) items_.erase(it);
    }
    const std::vector<T*>& Items() const { return items_; }

private:
    std::vector<T*> items_;
};

}  // namespace engine::detail
