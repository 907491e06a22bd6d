/*
 * Pins down how Event delivers calls: subscribers run in subscription order, and ids returned by
 * Subscribe remove them again. Each callback appends to a list or bumps a counter, so a test
 * compares what ran, and in what order, after one or more raises. The fixture tests change the
 * subscriber list from inside a callback and raise twice, once for the running pass and once for
 * the next.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(EventTest, CallsSubscribersInSubscriptionOrderWithTheArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    // Each callback copies its own name but shares calls by reference, so one list shows the order
    // across subscribers: Raise(1, "x") must append a1x, b1x, c1x before the second raise adds
    // anything.
    for (const char* name : {"a", "b", "c"})
        event.Subscribe([&calls, name](int n, const std::string& s) { calls.push_back(name + std::to_string(n) + s); });
    event.Raise(1, "x");
    event.Raise(2, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "c1x", "a2y", "b2y", "c2y"}));
}

TEST(EventTest, RaiseWithoutSubscribersDoesNothing) {
    Event<> event;
    event.Raise();
    EXPECT_EQ(event.SubscriberCount(), 0u);

    int calls = 0;
    SubscriptionId a = event.Subscribe([&] { ++calls; });
    SubscriptionId b = event.Subscribe([&] { ++calls; });
    // No subscription gets id 0, so 0 can mean "none yet", as the tests below use it.
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    event.Unsubscribe(a);
    event.Unsubscribe(b);
    event.Raise();
    EXPECT_EQ(calls, 0);

    event.Subscribe([&] { ++calls; });
    event.Clear();
    event.Raise();
    EXPECT_EQ(calls, 0);
}

TEST(EventTest, UnsubscribingAnUnknownIdChangesNothing) {
    Event<> event;
    std::vector<int> calls;
    SubscriptionId a = event.Subscribe([&] { calls.push_back(1); });
    event.Subscribe([&] { calls.push_back(2); });
    event.Unsubscribe(a + 100);
    event.Unsubscribe(0);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    event.Unsubscribe(a);
    event.Unsubscribe(a);  // twice: still only the first goes
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

// Changes made by a callback during a Raise take effect from the next Raise:
// the current one walks the list as it was when it began.
class EventChangeDuringRaiseTest : public testing::Test {
protected:
    SubscriptionId Add(int tag) {
        return event.Subscribe([this, tag] { calls.push_back(tag); });
    }
    // Clearing first makes the result cover this raise alone.
    std::vector<int> RaiseAndTake() {
        calls.clear();
        event.Raise();
        return calls;
    }
    Event<> event;
    std::vector<int> calls;
};

TEST_F(EventChangeDuringRaiseTest, CallbackUnsubscribesItself) {
    Add(1);
    // The id exists only once Subscribe returns, so the callback captures the variable by
    // reference and reads it when raised.
    SubscriptionId self = 0;
    self = event.Subscribe([this, &self] {
        calls.push_back(2);
        event.Unsubscribe(self);
    });
    Add(3);
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 3}));
}

TEST_F(EventChangeDuringRaiseTest, CallbackUnsubscribesAnother) {
    SubscriptionId later = 0;
    event.Subscribe([this, &later] {
        calls.push_back(1);
        event.Unsubscribe(later);
    });
    later = Add(2);
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 2}));
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1}));
}

TEST_F(EventChangeDuringRaiseTest, CallbackSubscribesANewOne) {
    // Limits the callback to one new subscription, however often it is raised.
    bool added = false;
    event.Subscribe([this, &added] {
        calls.push_back(1);
        if (!added) Add(3);
        added = true;
    });
    Add(2);
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 2}));
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 2, 3}));
}

TEST_F(EventChangeDuringRaiseTest, CallbackClearsTheEvent) {
    event.Subscribe([this] {
        calls.push_back(1);
        event.Clear();
    });
    Add(2);
    // Subscriber 2 still runs although 1 has already cleared the list.
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{1, 2}));
    EXPECT_EQ(RaiseAndTake(), (std::vector<int>{}));
}

}  // namespace
}  // namespace engine
