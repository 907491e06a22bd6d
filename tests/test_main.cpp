// Entry point of every test binary: GoogleTest with stdout unbuffered, so a
// sanitizer report at exit never swallows what the tests printed.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
