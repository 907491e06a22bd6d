// RoutineScheduler: runs every timed routine of the engine, in the order they
// were started, once per frame after the components' frame steps, against one
// clock reading. Owned by the Engine. See routine.h for the waiting rules.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/routine.h"

namespace engine {

class Component;

class RoutineScheduler {
public:
    // Room for the routines a scene runs at once, so that starting one in
    // play does not grow the list.
    RoutineScheduler() { entries_.reserve(64); }
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Takes the routine over and runs it up to its first wait.
    void Start(Component& owner, Routine routine, double now, std::int64_t frame);
    // Destroys every routine of the owner (a running one as soon as it waits).
    void StopAll(Component& owner);
    // Resumes the routines that are due, then forgets finished ones.
    void ResumeDue(double now, std::int64_t frame);

    std::size_t Count() const;

private:
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        double due = 0;            // for a seconds wait
        std::int64_t readyFrame = 0;  // for a frame wait
        bool waitsSeconds = false;
        bool running = false;
        bool dead = false;
    };
    void Resume(std::size_t index, double now, std::int64_t frame);
    void Finish(Entry& e);
    void Compact();

    std::vector<Entry> entries_;
    std::size_t deadCount_ = 0;
    int resumeDepth_ = 0;
};

}  // namespace engine
