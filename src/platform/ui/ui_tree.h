// The interface in drawing order: every active object under each active
// Canvas, canvases by sortingOrder (equal orders in scene order), each tree
// depth first in sibling order, parents before children. What is visited
// later draws on top. Used by the renderer and by pointer hit testing.
#pragma once

#include <functional>
#include <vector>

namespace engine {

class Engine;
class SceneObject;
class Canvas;

// Calls `visit` for each element in drawing order. The buffer holds the
// canvases between calls (no allocation per frame once it has grown).
void VisitInterface(Engine& engine, std::vector<Canvas*>& canvasBuffer,
                    const std::function<void(SceneObject&)>& visit);

}  // namespace engine
