# One precompiled header for every library and program of ours, and one with
# GoogleTest for the tests; each is compiled once, in a host target of its
# own, and reused (the targets share gorvane_options, so their flags match).
# A header carries the optimisation level it was compiled with into every
# source that uses it (GCC restores its default function options from it), so
# a release build makes a second library header for the HOT libraries' -O3.
if(GORVANE_PCH)
  add_library(gorvane_pch_host STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch_host.cpp)
  target_link_libraries(gorvane_pch_host PUBLIC gorvane_options glm::glm)
  target_precompile_headers(gorvane_pch_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/gorvane_pch.h)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    add_library(gorvane_hot_pch_host STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch_host.cpp)
    target_link_libraries(gorvane_hot_pch_host PUBLIC gorvane_options glm::glm)
    set_property(TARGET gorvane_hot_pch_host PROPERTY GORVANE_HOT_CODE ON)
    target_precompile_headers(gorvane_hot_pch_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/gorvane_pch.h)
  endif()
endif()

# gorvane_use_pch(TARGET [TEST|HOT]): TARGET reuses the library header, with
# TEST the test header (its host is made in tests/), with HOT the library
# header at the hot level.
function(gorvane_use_pch target)
  if(NOT GORVANE_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM gorvane_test_pch_host)
  elseif(ARGV1 STREQUAL "HOT" AND TARGET gorvane_hot_pch_host)
    target_precompile_headers(${target} REUSE_FROM gorvane_hot_pch_host)
  else()
    target_precompile_headers(${target} REUSE_FROM gorvane_pch_host)
  endif()
endfunction()

# gorvane_test_optimisation(TARGET): TARGET is test code, compiled at
# GORVANE_TEST_OPT (see the top CMakeLists.txt).
function(gorvane_test_optimisation target)
  set_property(TARGET ${target} PROPERTY GORVANE_TEST_CODE ON)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE ${GORVANE_TEST_OPT})
  endif()
endfunction()

# gorvane_test_code(TARGET): test code (bodies, fixtures, the test main) with
# the test optimisation and the test header.
function(gorvane_test_code target)
  gorvane_test_optimisation(${target})
  gorvane_use_pch(${target} TEST)
endfunction()

# gorvane_library(NAME [HOT] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of our own code with the house warnings and options.
# HOT: its code runs many times a frame; release builds keep -O3 for it.
function(gorvane_library name)
  cmake_parse_arguments(ARG "HOT" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC gorvane_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_HOT)
    set_property(TARGET ${name} PROPERTY GORVANE_HOT_CODE ON)
    gorvane_use_pch(${name} HOT)
  else()
    gorvane_use_pch(${name})
  endif()
endfunction()

# gorvane_test(NAME SOURCES ... [DEPS ...])
# One GoogleTest binary; every TEST becomes its own CTest case.
function(gorvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE gorvane_options ${ARG_DEPS} GTest::gtest gorvane_test_main)
  gorvane_test_code(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GORVANE_CONTENT_DIR=${CMAKE_SOURCE_DIR}/content")
endfunction()

# gorvane_bench(NAME SOURCES ... [DEPS ...])
function(gorvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE gorvane_options ${ARG_DEPS} benchmark::benchmark)
  gorvane_use_pch(${name})
endfunction()
