// Scene files: any text either loads or is refused with one error line; the
// current scene stays, nothing crashes. The registry holds the interface and
// physics components plus one with every kind of field.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/log.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/register_ui.h"

namespace {

// Used both as a single member and as a list element, so a text can put a list inside an object
// inside a list.
struct Inner {
    float f = 0;
    std::vector<int> list;
    template <class V> void describe(V& v) {
        v.field("f", f);
        v.field("list", list);
    }
};

class Everything : public engine::Component {
public:
    int i = 0;
    bool b = false;
    std::string s;
    engine::Vector3 v{0.0f};
    engine::Vector4 c{1.0f};
    engine::Quaternion q{1, 0, 0, 0};
    engine::Curve curve;
    Inner inner;
    std::vector<Inner> inners;
    engine::Ref<engine::SceneObject> object;
    engine::Ref<Everything> other;
    engine::ObjectTemplate tmpl;
    engine::ActionList actions;
    // Empty targets, one without an argument and one with a text, so an action list from the file
    // can name either signature without changing any state.
    void Poke() {}
    void Say(const std::string&) {}
    template <class V> void describe(V& v) {
        v.field("i", i);
        v.field("b", b);
        v.field("s", s);
        // The parameter v hides the member of the same name, so the member needs this->.
        v.field("v", this->v);
        v.field("c", c);
        v.field("q", q);
        v.field("curve", curve);
        v.field("inner", inner);
        v.field("inners", inners);
        v.ref("object", object);
        v.ref("other", other);
        v.field("tmpl", tmpl);
        v.field("actions", actions);
        v.action("Poke", &Everything::Poke);
        v.action("Say", &Everything::Say);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::LogCapture quiet;  // keep the fuzzer's output readable
    quiet.Clear();
    // A new engine for each input: no scene or object of one input reaches the next.
    engine::Engine engine;
    engine::RegisterUiComponents(engine.Registry());
    engine::RegisterPhysicsComponents(engine.Registry());
    // Registered before the load, so the text can name this type along with the interface and
    // physics ones.
    engine.Registry().Add<Everything>("Everything");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (engine.Scenes().LoadFromText("Fuzz", text, "fuzz.json")) {
        engine.Run(2);
        // Instantiating adds roots: take the components first.
        std::vector<engine::Ref<Everything>> found;
        for (const auto& root : engine.Roots())
            if (auto* e = root->GetComponent<Everything>()) found.emplace_back(e);
        // Get() is checked again for each entry, because an action or a new object from an earlier
        // pass may have removed this component.
        for (const auto& ref : found)
            if (Everything* e = ref.Get()) {
                e->actions.Invoke();
                if (e->tmpl.Valid()) engine.Instantiate(e->tmpl, {0, 0, 0}, engine::QuaternionIdentity());
            }
        // Runs once more so that what the actions changed and the templates added is stepped too.
        engine.Run(1);
    }
    return 0;
}
