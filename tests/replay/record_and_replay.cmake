# cmake -DGORVANE=exe -DSCRIPT=input.txt -DWORK=dir [-DEXTRA=options] -P record_and_replay.cmake
# Records a headless run of "The Lobby", replays it, and fails unless both
# print the same end state; then checks that a recording of another build
# and a malformed one are refused with their reasons.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(recording "${WORK}/run.replay")

function(state_line output out)
  string(REGEX MATCH "state: [^\n]*" line "${output}")
  if(line STREQUAL "")
    message(FATAL_ERROR "no state line in:\n${output}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

execute_process(
  COMMAND "${GORVANE}" --headless --scene "The Lobby" --frames 420 --seed 5 --input "${SCRIPT}"
          --record "${recording}" --data-dir "${WORK}/data" ${EXTRA}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "recording run failed (${rc}):\n${out}\n${err}")
endif()
state_line("${out}" recorded)

execute_process(COMMAND "${GORVANE}" --replay "${recording}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay failed (${rc}):\n${out}\n${err}")
endif()
state_line("${out}" replayed)
if(NOT recorded STREQUAL replayed)
  message(FATAL_ERROR "the replay ends elsewhere:\nrecorded: ${recorded}\nreplayed: ${replayed}")
endif()
message(STATUS "${recorded}")

# A changed copy of the recording must be refused with `reason`.
function(expect_refused name text reason)
  file(WRITE "${WORK}/${name}" "${text}")
  execute_process(COMMAND "${GORVANE}" --replay "${WORK}/${name}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "${reason}")
    message(FATAL_ERROR "${name} was not refused as it should be (${rc}):\n${err}")
  endif()
endfunction()

file(READ "${recording}" text)
string(REGEX REPLACE "\nversion [^\n]*" "\nversion 0.0.0-other" other "${text}")
expect_refused(other.replay "${other}" "recorded by gorvane 0\\.0\\.0-other; this is gorvane ")
string(REGEX REPLACE "\nframe [0-9a-f]+\n" "\nframe twelve\n" bad "${text}")
expect_refused(bad.replay "${bad}" "bad\\.replay:[0-9]+: a frame line")
