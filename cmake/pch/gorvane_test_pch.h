// The precompiled header of the test programs: the library one and GoogleTest.
#pragma once

#include "gorvane_pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
