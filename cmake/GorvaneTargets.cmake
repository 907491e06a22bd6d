# gorvane_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of our own code with the house warnings and options.
function(gorvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC gorvane_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# gorvane_test(NAME SOURCES ... [DEPS ...])
# One GoogleTest binary; every TEST becomes its own CTest case.
function(gorvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE gorvane_options ${ARG_DEPS} GTest::gtest GTest::gmock gorvane_test_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GORVANE_CONTENT_DIR=${CMAKE_SOURCE_DIR}/content")
endfunction()

# gorvane_bench(NAME SOURCES ... [DEPS ...])
function(gorvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE gorvane_options ${ARG_DEPS} benchmark::benchmark)
endfunction()
