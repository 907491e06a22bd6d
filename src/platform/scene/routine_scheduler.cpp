#include "platform/scene/routine_scheduler.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/component.h"

namespace engine {
namespace {
// Float frame times add up with rounding errors; a wait counts as due when
// the clock is within this of its end (far below any frame time).
constexpr double kDueTolerance = 1e-6;

// Freed routine frames by size, in steps of kFrameStep bytes up to
// kFrameStep * kFrameClasses (larger ones go straight to the heap). Kept per
// thread; everything kept is freed when the thread ends, and frames freed
// after that go straight back to the heap.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 32;

struct FramePool {
    static constexpr std::size_t kFirstRoom = 16;  // frames of a size kept before a list grows
    std::vector<void*> kept[kFrameClasses];
    FramePool() {
        for (auto& frames : kept) frames.reserve(kFirstRoom);
    }
    ~FramePool() {
        for (auto& frames : kept)
            for (void* f : frames) ::operator delete(f);
        gone = true;
    }
    static inline thread_local bool gone = false;
};
thread_local FramePool t_frames;

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }  // 1-based
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (c <= kFrameClasses && !FramePool::gone) {
        std::vector<void*>& kept = t_frames.kept[c - 1];
        if (!kept.empty()) {
            void* frame = kept.back();
            kept.pop_back();
            return frame;
        }
        return ::operator new(c * kFrameStep);
    }
    return ::operator new(size);
}

void Routine::KeepFrames(std::size_t count) {
    if (FramePool::gone) return;
    for (std::size_t c = 1; c <= kFrameClasses; ++c) {
        std::vector<void*>& kept = t_frames.kept[c - 1];
        kept.reserve(std::max(kept.capacity(), count + FramePool::kFirstRoom));
        while (kept.size() < count) kept.push_back(::operator new(c * kFrameStep));
    }
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (c > kFrameClasses || FramePool::gone) {
        ::operator delete(frame);
        return;
    }
    std::vector<void*>& kept = t_frames.kept[c - 1];
    try {
        kept.push_back(frame);
    } catch (...) {  // no room to keep it
        ::operator delete(frame);
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : entries_)
        if (!e.dead && e.handle) e.handle.destroy();
}

void RoutineScheduler::Start(Component& owner, Routine routine, double now, std::int64_t frame) {
    Routine::Handle h = routine.Release();
    if (!h) return;
    entries_.push_back({h, &owner});
    ++owner.routineCount_;
    Resume(entries_.size() - 1, now, frame);
}

void RoutineScheduler::Resume(std::size_t index, double now, std::int64_t frame) {
    Routine::Handle h = entries_[index].handle;
    entries_[index].running = true;
    h.promise().wait = Routine::promise_type::Wait::None;
    ++resumeDepth_;
    h.resume();
    --resumeDepth_;
    // The routine may have started others: entries_ may have moved.
    Entry& e = entries_[index];
    e.running = false;
    if (e.dead) {  // stopped while it ran
        h.destroy();
        e.handle = {};
        return;
    }
    auto& p = h.promise();
    if (h.done() || p.wait == Routine::promise_type::Wait::None) {
        if (p.error) {
            try {
                std::rethrow_exception(p.error);
            } catch (const std::exception& ex) {
                LogError("routine of ", e.owner->TypeName(), " on '", e.owner->Object().Name(), "' failed: ", ex.what());
            } catch (...) {
                LogError("routine of ", e.owner->TypeName(), " on '", e.owner->Object().Name(), "' failed");
            }
        }
        Finish(e);
        return;
    }
    if (p.wait == Routine::promise_type::Wait::Seconds) {
        e.waitsSeconds = true;
        e.due = now + double(p.seconds);
    } else {
        e.waitsSeconds = false;
        e.readyFrame = frame + 1;
    }
}

void RoutineScheduler::Finish(Entry& e) {
    if (e.handle) e.handle.destroy();
    e.handle = {};
    if (!e.dead) {
        e.dead = true;
        ++deadCount_;
        if (e.owner) --e.owner->routineCount_;
    }
    e.owner = nullptr;
}

void RoutineScheduler::StopAll(Component& owner) {
    if (owner.routineCount_ == 0) return;
    for (Entry& e : entries_) {
        if (e.dead || e.owner != &owner) continue;
        if (e.running) {  // destroyed by Resume once it suspends
            e.dead = true;
            ++deadCount_;
            --owner.routineCount_;
            e.owner = nullptr;
        } else {
            Finish(e);
        }
    }
}

void RoutineScheduler::ResumeDue(double now, std::int64_t frame) {
    const std::size_t n = entries_.size();  // routines started meanwhile wait
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        if (e.dead || e.running) continue;
        bool due = e.waitsSeconds ? now + kDueTolerance >= e.due : frame >= e.readyFrame;
        if (due) Resume(i, now, frame);
    }
    if (resumeDepth_ == 0 && deadCount_ > 0) Compact();
}

void RoutineScheduler::Compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.dead && !e.running; });
    deadCount_ = 0;
    for (const Entry& e : entries_) deadCount_ += e.dead;
}

std::size_t RoutineScheduler::Count() const { return entries_.size() - deadCount_; }

}  // namespace engine
