# Runs the game with ARGS (a |-list, and one empty argument more with
# EMPTY_LAST) and passes when it exits with a failure within the time limit
# and its error output matches EXPECT. See BREAK below for broken content.
string(REPLACE "|" ";" ARGS "${ARGS}")
# BREAK=FILE|TEXT: a copy of the content folder in which FILE holds TEXT,
# given to the game with --content.
if(BREAK)
  string(REPLACE "|" ";" BREAK "${BREAK}")
  list(GET BREAK 0 broken_file)
  set(broken_text "")  # no TEXT: an empty file
  list(LENGTH BREAK parts)
  if(parts GREATER 1)
    list(GET BREAK 1 broken_text)
  endif()
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/broken-content-${NAME})
  file(REMOVE_RECURSE ${copy})
  file(COPY ${CONTENT}/ DESTINATION ${copy})
  file(WRITE ${copy}/${broken_file} "${broken_text}")
  list(APPEND ARGS --content ${copy})
endif()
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
