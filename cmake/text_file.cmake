# Script mode (cmake -P): writes OUTPUT, the text of INPUT with CR LF line
# ends, for a Windows user's editor. With MANUAL=ON, INPUT is a manual page,
# formatted by groff as plain text first (no bold or underline overstrikes).
#   cmake -DINPUT=docs/kalvoro.1 -DOUTPUT=kalvoro.txt -DMANUAL=ON -P text_file.cmake
if(MANUAL)
  find_program(GROFF groff REQUIRED)
  execute_process(
    COMMAND ${GROFF} -t -man -Tascii -P -cbou ${INPUT}
    OUTPUT_VARIABLE text
    RESULT_VARIABLE failed
    ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "groff failed on ${INPUT}: ${errors}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
