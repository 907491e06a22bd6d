// Safe references between scene objects and components. Every object and
// component owns a slot in one process-wide table; a Ref holds the slot's
// index and generation and reads as empty once its target is destroyed,
// because destruction bumps the slot's generation. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Handled;

namespace detail {

struct HandleSlot {
    Handled* target = nullptr;
    std::uint32_t generation = 1;
};

// The slots of every live object and component. Freed slots are reused with a
// new generation, so an old Ref can never reach a newer target.
class HandleTable {
public:
    static std::uint32_t Acquire(Handled* target);
    static void Release(std::uint32_t index);
    static Handled* Lookup(std::uint32_t index, std::uint32_t generation) {
        if (index >= slots_.size()) return nullptr;
        const HandleSlot& s = slots_[index];
        return s.generation == generation ? s.target : nullptr;
    }
    static std::uint32_t Generation(std::uint32_t index) { return slots_[index].generation; }

private:
    static inline std::vector<HandleSlot> slots_{};
    static inline std::vector<std::uint32_t> free_{};
};

}  // namespace detail

// Base of everything a Ref can point at (scene objects and components).
class Handled {
public:
    Handled() : index_(detail::HandleTable::Acquire(this)) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() { detail::HandleTable::Release(index_); }

    // A new identity: every Ref taken so far reads as empty, as if this had
    // been destroyed. For things recycled in place of new ones.
    void Reissue() {
        detail::HandleTable::Release(index_);
        index_ = detail::HandleTable::Acquire(this);
    }

    std::uint32_t HandleIndex() const { return index_; }
    std::uint32_t HandleGeneration() const { return detail::HandleTable::Generation(index_); }

private:
    std::uint32_t index_;
};

// Untyped part of Ref, used by the scene loader to fill references in place.
class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Handled* target)
        : index_(target ? target->HandleIndex() : 0), generation_(target ? target->HandleGeneration() : 0) {}

    Handled* GetHandled() const { return generation_ ? detail::HandleTable::Lookup(index_, generation_) : nullptr; }
    void Reset() { index_ = generation_ = 0; }
    void SetHandled(const Handled* target) { *this = RefBase(target); }
    explicit operator bool() const { return GetHandled() != nullptr; }

    friend bool operator==(const RefBase& a, const RefBase& b) {
        return a.GetHandled() == b.GetHandled();
    }

private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0: never set
};


// A reference to a T that reads as empty (nullptr) once the T is destroyed.
template <class T>
class Ref : public RefBase {
public:
    using Target = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : RefBase(target) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : RefBase(other.Get()) {}

    T* Get() const { return static_cast<T*>(GetHandled()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
};

// Whether a component can do its work without a reference it describes. A
// scene in which a Required reference is left unset is refused when it
// loads, with the object, component and field named. In describe():
//   engine::RequiredRef(v, "camera", camera);
// which is v.ref("camera", camera) for a walk that takes no RefNeed (one that
// only writes numbers or lists names) and v.ref("camera", camera,
// RefNeed::Required) for one that does.
enum class RefNeed { Optional, Required };

template <class V, class T> void RequiredRef(V& v, std::string_view name, Ref<T>& ref) {
    if constexpr (requires { v.ref(name, ref, RefNeed::Required); }) v.ref(name, ref, RefNeed::Required);
    else v.ref(name, ref);
}

// A callback bound to a member of a component or object: calling it after its
// target is destroyed does nothing.
template <class T, class... Args>
auto Bind(T* target, void (T::*method)(Args...)) {
    return [ref = Ref<T>(target), method](Args... args) {
        if (T* t = ref.Get()) (t->*method)(std::forward<Args>(args)...);
    };
}

// The same with the member fixed at compile time: small enough for a
// std::function to hold without a heap allocation, for callbacks set often.
template <auto method, class T>
auto Bind(T* target) {
    return [ref = Ref<T>(target)] {
        if (T* t = ref.Get()) (t->*method)();
    };
}

}  // namespace engine
