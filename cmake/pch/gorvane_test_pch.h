// The precompiled header of the test programs: the library one and GoogleTest.
// No test uses GoogleMock; its headers would make this one an eighth bigger,
// and each test source loads all of it.
#pragma once

#include "gorvane_pch.h"

#include <gtest/gtest.h>
