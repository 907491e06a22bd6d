// The allocation counter that the no-allocation checks rely on does count.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "allocation_counter.h"

TEST(AllocationCounterTest, CountsEveryOperatorNew) {
    const long long before = AllocationCount();
    auto one = std::make_unique<int>(3);
    std::vector<int> many(100);
    EXPECT_EQ(AllocationCount() - before, 2);
    const long long after = AllocationCount();
    int local = 4;
    (void)local;
    EXPECT_EQ(AllocationCount(), after);
}
