// Timed routines: when waits resume, and how routines end with their owner.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_counter.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"

namespace engine {
namespace {

class Waiter : public Component {
public:
    std::vector<std::int64_t> marks;  // frame numbers at each step
    int finished = 0;

    Routine WaitThenMark(float seconds) {
        marks.push_back(Time().frameCount);
        co_await WaitSeconds{seconds};
        marks.push_back(Time().frameCount);
        co_await NextFrame{};
        marks.push_back(Time().frameCount);
        ++finished;
    }
    Routine Forever() {
        for (;;) co_await NextFrame{};
    }
    Routine StopsItself() {
        co_await NextFrame{};
        StopAllRoutines();
        co_await NextFrame{};
        ++finished;  // never reached
    }
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("routine failed on purpose");
    }
};

class RoutineTest : public testing::Test {
protected:
    Engine engine;
    SceneObject& object = engine.CreateObject("W");
    Waiter& w = object.AddComponent<Waiter>();
};

TEST_F(RoutineTest, WaitOfTwoAndAHalfSecondsAt60HzResumes150FramesLater) {
    engine.Run(3);  // start in the middle of a run, at frame 3
    w.StartRoutine(w.WaitThenMark(2.5f));
    ASSERT_EQ(w.marks.size(), 1u);  // ran synchronously to its first wait
    EXPECT_EQ(w.marks[0], 3);
    engine.Run(149);
    EXPECT_EQ(w.marks.size(), 1u) << "resumed a frame early";
    engine.Run(1);
    ASSERT_EQ(w.marks.size(), 2u);
    EXPECT_EQ(w.marks[1], 3 + 150);
    engine.Run(1);
    ASSERT_EQ(w.marks.size(), 3u);
    EXPECT_EQ(w.marks[2], 3 + 151);
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(w.RoutineCount(), 0);
}

TEST_F(RoutineTest, RoutinesEndWithDisablingStoppingDestructionAndScene) {
    w.StartRoutine(w.Forever());
    w.StartRoutine(w.Forever());
    EXPECT_EQ(w.RoutineCount(), 2);
    w.SetEnabled(false);
    EXPECT_EQ(w.RoutineCount(), 0);
    w.SetEnabled(true);

    w.StartRoutine(w.Forever());
    object.SetActive(false);
    EXPECT_EQ(engine.Routines().Count(), 0u);
    object.SetActive(true);

    w.StartRoutine(w.StopsItself());
    engine.Run(3);
    EXPECT_EQ(w.finished, 0);
    EXPECT_EQ(engine.Routines().Count(), 0u);

    w.StartRoutine(w.Forever());
    engine.DestroyImmediate(&object);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(RoutineTest, InactiveOwnerStartsNothingAndErrorsAreLogged) {
    LogCapture log;
    object.SetActive(false);
    w.StartRoutine(w.WaitThenMark(1));
    EXPECT_TRUE(w.marks.empty());
    EXPECT_EQ(log.Count("not started"), 1);
    object.SetActive(true);

    w.StartRoutine(w.Throws());
    engine.Run(2);
    EXPECT_EQ(log.Count("routine failed on purpose"), 1);
    EXPECT_EQ(w.RoutineCount(), 0);
}

TEST_F(RoutineTest, ScalesWithTimeScaleAndRunsInStartOrder) {
    struct Order : Component {
        std::vector<int>* out;
        Routine Mark(int id) {
            co_await NextFrame{};
            out->push_back(id);
        }
    };
    std::vector<int> order;
    Order& o = engine.CreateObject("O").AddComponent<Order>();
    o.out = &order;
    for (int i = 0; i < 5; ++i) o.StartRoutine(o.Mark(i));
    engine.Run(1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    engine.MutableTime().timeScale = 0.5f;
    w.StartRoutine(w.WaitThenMark(1.0f));
    engine.Run(119);
    EXPECT_EQ(w.marks.size(), 1u);
    engine.Run(1);
    EXPECT_EQ(w.marks.size(), 2u);
}

// Frames of finished routines are kept for the next ones of their size: a
// routine started over and over in play (the music fades) costs no heap
// allocation after the first, and a kept frame starts clean.
TEST_F(RoutineTest, AFinishedRoutinesFrameServesTheNext) {
    w.marks.reserve(64);
    long long before = 0;
    for (int i = 0; i < 6; ++i) {
        if (i == 2) before = AllocationCount();  // the frames and lists have grown to their most
        w.StartRoutine(w.WaitThenMark(0.05f));
        w.StartRoutine(w.Forever());
        engine.Run(10);
        w.StopAllRoutines();
    }
    EXPECT_EQ(AllocationCount() - before, 0);
    EXPECT_EQ(w.finished, 6);
    EXPECT_EQ(w.marks.size(), 18u) << "each run marked its three steps";
}

}  // namespace
}  // namespace engine
