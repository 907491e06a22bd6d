// Timed routines: C++20 coroutines owned by a component and resumed by the
// frame loop after the components' frame steps.
//
//   Routine Splash() {
//       co_await WaitSeconds{0.5f};
//       co_await NextFrame{};
//   }
//   StartRoutine(Splash());
//
// A routine runs synchronously up to its first wait when started. A wait of
// t seconds begun in a frame whose game time is T resumes in the first frame
// whose game time is at least T + t (within 1 µs, so that 150 frames of 1/60 s
// make exactly 2.5 s). NextFrame resumes in the next frame. Stopping all
// routines of the owner, disabling the owner, destroying it or ending its
// scene destroys the coroutine frame. Take parameters by value: a routine
// outlives the call that created it.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace engine {

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame };
        Wait wait = Wait::None;
        float seconds = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // Frames come from the freed frames of earlier routines where one of
        // the size is kept, so routines started in play cost no heap
        // allocation once as many have run at once.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    // Keeps `count` frames of every pooled size ready (this thread's pool),
    // made now: the first routines of play (a fade, a message) then take
    // kept frames instead of the heap. For start-up; a few tens of kB.
    static void KeepFrames(std::size_t count);

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the frame over (to the scheduler).
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// co_await WaitSeconds{t}: resume once t seconds of game time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Frame;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
