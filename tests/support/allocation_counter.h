// Counts heap allocations, for checks and benchmarks that per-frame code
// allocates nothing. Linking allocation_counter.cpp into a program replaces
// its global operator new and delete (all forms) with counting ones on top
// of malloc and free.
#pragma once

// Allocations made through operator new since the program started.
long long AllocationCount();
