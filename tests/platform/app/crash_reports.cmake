# cmake -DGORVANE=exe -DWORK=dir -P crash_reports.cmake
# Crashes the game on purpose (GORVANE_FORCE_CRASH) and checks its report,
# the preferences and what the next start says.
file(REMOVE_RECURSE "${WORK}")
set(data "${WORK}/data")
set(run --headless --scene ControllerTest --frames 3 --data-dir "${data}")

function(run_game out_rc out_err)
  execute_process(COMMAND ${ARGN} "${GORVANE}" ${run}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

# A clean run first, so the preferences exist before the crash.
run_game(rc err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the clean run failed (${rc}):\n${err}")
endif()

foreach(kind signal exception)
  file(SHA256 "${data}/preferences.db" before)
  run_game(rc err ${CMAKE_COMMAND} -E env GORVANE_FORCE_CRASH=${kind})
  if(rc EQUAL 0)
    message(FATAL_ERROR "GORVANE_FORCE_CRASH=${kind}: the game did not crash")
  endif()
  file(GLOB reports "${data}/crash-*.txt")
  list(LENGTH reports count)
  if(kind STREQUAL "signal")
    set(expected 1)
    set(why "SIGSEGV")
  else()
    set(expected 2)
    set(why "an uncaught exception: forced by GORVANE_FORCE_CRASH")
  endif()
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${kind}: ${count} crash files, not ${expected}: ${reports}\n${err}")
  endif()
  # The newest report is the one the marker names.
  file(STRINGS "${data}/last-crash" report)
  file(READ "${report}" text)
  foreach(part "crashed \\([0-9]+-[0-9]+ UTC\\): [^\n]*${why}"
               "The log's last lines:\n"
               "\\[info\\] assets: content folder "      # a line from the run's start
               "\\[info\\] GORVANE_FORCE_CRASH"          # the last line before the crash
               "Backtrace \\(innermost first\\):\n"
               "gorvane\\(main\\+0x")                       # the game's own frames named
    if(NOT text MATCHES "${part}")
      message(FATAL_ERROR "${kind}: the report ${report} lacks '${part}':\n${text}")
    endif()
  endforeach()
  if(NOT err MATCHES "crashed; the report is in ${report}")
    message(FATAL_ERROR "${kind}: the crash did not name its report on stderr:\n${err}")
  endif()
  file(SHA256 "${data}/preferences.db" after)
  if(NOT before STREQUAL after)
    message(FATAL_ERROR "${kind}: the crash changed the preferences")
  endif()

  # The next start says where the report is, in one line; the one after it
  # says nothing more.
  run_game(rc err)
  string(REGEX MATCHALL "last run crashed" lines "${err}")
  list(LENGTH lines said)
  if(NOT rc EQUAL 0 OR NOT said EQUAL 1 OR NOT err MATCHES "last run crashed. its report is ${report}\n")
    message(FATAL_ERROR "${kind}: the next start (${rc}) should name ${report} once:\n${err}")
  endif()
  run_game(rc err)
  if(err MATCHES "last run crashed")
    message(FATAL_ERROR "${kind}: the crash is reported twice:\n${err}")
  endif()
endforeach()
