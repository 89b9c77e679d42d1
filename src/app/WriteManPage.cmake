# cmake -DPROGRAM=kadrex -DOUTPUT=kadrex.1 -P WriteManPage.cmake
# Runs the program's hidden --man mode without a screen; a failed run fails the build.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND ${PROGRAM} --man OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.part)
  message(FATAL_ERROR "kadrex --man failed (${status}): ${errors}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
