# One precompiled header for every library and program of ours, and one with
# GoogleTest for the tests; each is compiled once, in a host target of its
# own, and reused (the targets share gorvane_options, so their flags match).
if(GORVANE_PCH)
  add_library(gorvane_pch_host STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch_host.cpp)
  target_link_libraries(gorvane_pch_host PUBLIC gorvane_options glm::glm)
  target_precompile_headers(gorvane_pch_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/gorvane_pch.h)
endif()

# gorvane_use_pch(TARGET [TEST]): TARGET reuses the library header, or with
# TEST the test header (its host is made in tests/).
function(gorvane_use_pch target)
  if(NOT GORVANE_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM gorvane_test_pch_host)
  else()
    target_precompile_headers(${target} REUSE_FROM gorvane_pch_host)
  endif()
endfunction()

# gorvane_test_code(TARGET): test code (bodies, fixtures, the test main) is
# compiled for debugging speed: GoogleTest's macros make large functions that
# take the optimiser most of a build's time, and the code they test (our
# libraries) keeps the build type's optimisation.
function(gorvane_test_code target)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Og)
  endif()
  gorvane_use_pch(${target} TEST)
endfunction()

# gorvane_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of our own code with the house warnings and options.
function(gorvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC gorvane_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  gorvane_use_pch(${name})
endfunction()

# gorvane_test(NAME SOURCES ... [DEPS ...])
# One GoogleTest binary; every TEST becomes its own CTest case.
function(gorvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE gorvane_options ${ARG_DEPS} GTest::gtest GTest::gmock gorvane_test_main)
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
