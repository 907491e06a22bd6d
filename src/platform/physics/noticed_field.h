// NoticedField: a field of a physics component (a collider's size, a body's
// mass...) that tells its owner of every write, so that the physics world
// looks only at the components whose fields changed instead of reading every
// one at each full pass. It reads as its value. Written whole:
// `box.size = {2, 1, 1}`, never `box.size.x = 2` (which does not compile, so
// no write can bypass the notice). The owner provides FieldChanged().
#pragma once

#include <utility>

namespace engine {

template <class T, class Owner> class NoticedField {
public:
    using WrappedValue = T;  // scene files read and write the value itself
    NoticedField(Owner& owner, T value) : value_(std::move(value)), owner_(&owner) {}
    NoticedField(const NoticedField&) = delete;
    NoticedField& operator=(const NoticedField& other) { return *this = other.value_; }
    NoticedField& operator=(const T& value) {
        value_ = value;
        owner_->FieldChanged();
        return *this;
    }

    operator const T&() const { return value_; }
    const T& Get() const { return value_; }
    friend bool operator==(const NoticedField& a, const T& b) { return a.value_ == b; }

private:
    T value_;
    Owner* owner_;
};

}  // namespace engine
