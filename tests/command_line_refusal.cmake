# Runs the game with ARGS (a |-list, and one empty argument more with
# EMPTY_LAST) and passes when it exits with a failure within the time limit
# and its error output matches EXPECT.
string(REPLACE "|" ";" ARGS "${ARGS}")
if(EMPTY_LAST)
  execute_process(COMMAND ${GAME} ${ARGS} "" RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output
                  TIMEOUT 30)
else()
  execute_process(COMMAND ${GAME} ${ARGS} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_VARIABLE output
                  TIMEOUT 30)
endif()
if(result EQUAL 0 OR NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "expected a refusal, got '${result}'\n${errors}${output}")
endif()
if(NOT errors MATCHES "${EXPECT}")
  message(FATAL_ERROR "the message does not match '${EXPECT}':\n${errors}")
endif()
