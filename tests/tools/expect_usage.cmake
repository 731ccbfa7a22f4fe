# Runs TOOL with the one word WORD and expects it to refuse it at once: exit
# status 2, a usage line on standard error and nothing on standard output.
execute_process(COMMAND ${TOOL} ${WORD}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status STREQUAL "2" OR NOT err MATCHES "^usage: " OR NOT out STREQUAL "")
  message(FATAL_ERROR "${TOOL} ${WORD}: status ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
