/*
 * Gathers the topmost active canvases from the scene roots, sorts them, then walks each canvas's
 * tree and hands its active objects to the callback. The caller's vector is rebuilt on each call.
 */
#include "platform/ui/ui_tree.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/ui/rect_layout.h"

namespace engine {
namespace {

void Walk(SceneObject& o, const std::function<void(SceneObject&)>& visit) {
    if (!o.ActiveInHierarchy()) return;
    visit(o);
    // Indexed, with the size read again each turn, so children a visit appends are walked too.
    for (std::size_t i = 0; i < o.Children().size(); ++i) Walk(*o.Children()[i], visit);
}

void FindCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.ActiveInHierarchy()) return;
    if (Canvas* c = o.GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) {
        out.push_back(c);
        return;  // a canvas inside a canvas is part of the outer tree
    }
    for (const auto& child : o.Children()) FindCanvases(*child, out);
}

}  // namespace

void VisitInterface(Engine& engine, std::vector<Canvas*>& canvases, const std::function<void(SceneObject&)>& visit) {
    canvases.clear();
    for (const auto& root : engine.Roots()) FindCanvases(*root, canvases);
    // Must be stable: orders 0, 5, 0 become 0, 0, 5 with the two zeros as found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) Walk(c->Object(), visit);
}

}  // namespace engine
