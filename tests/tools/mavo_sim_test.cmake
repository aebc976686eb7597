# mavo-sim on fresh media: the run ends with 0 and a final screenshot; a
# bad script and missing media give clear errors and other exit codes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/media)
execute_process(COMMAND python3 ${SRC}/assets/make_pictures.py ${WORK}/media RESULT_VARIABLE rc)
execute_process(COMMAND python3 ${SRC}/assets/fonts/make_vn_font.py ${WORK}/media/vn.bin RESULT_VARIABLE rc2)
if(NOT rc2 EQUAL 0)
  message(FATAL_ERROR "making vn.bin failed")
endif()
execute_process(COMMAND python3 ${SRC}/assets/make_keytab.py ${WORK}/media/keytab.inp RESULT_VARIABLE rc3)
if(NOT rc3 EQUAL 0)
  message(FATAL_ERROR "making keytab.inp failed")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "making the pictures failed")
endif()
# The widget set's stock pictures, plain grey where the picture maker does
# not draw them yet.
foreach(pic "butt.img;3818" "butt1.img;3450" "butt-def.img;3450" "mini.img;512")
  list(GET pic 0 name)
  list(GET pic 1 size)
  if(NOT EXISTS ${WORK}/media/${name})
    string(REPEAT "B" ${size} bytes)
    file(WRITE ${WORK}/media/${name} "${bytes}")
  endif()
endforeach()

function(run expect_rc expect_out)
  execute_process(COMMAND ${SIM} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expect_rc}")
    message(FATAL_ERROR "mavo-sim ${ARGN}: exit ${rc}, wanted ${expect_rc}\n${out}\n${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${expect_out}")
    message(FATAL_ERROR "mavo-sim ${ARGN}: output does not match '${expect_out}':\n${out}\n${err}")
  endif()
endfunction()

file(WRITE ${WORK}/ok.script "wait 10\nmove 5 5\n")
run(0 "box 'Setup': Setup will diagnose your graphic card" --cwd ${WORK}/media --shots ${WORK}/shots --script ${WORK}/ok.script)
if(NOT EXISTS ${WORK}/shots/final.png)
  message(FATAL_ERROR "no final.png")
endif()
file(WRITE ${WORK}/bad.script "click 1\n")
run(64 "script line 1: click needs x and y" --script ${WORK}/bad.script)
<<<<<<< HEAD
# Without media the start-up ends at the first file it reads.
run(2 "Runtime error 2: open '[^']+'" --cwd ${WORK} --shots ${WORK}/shots2)
# The processor check comes after the start-up has read its files.
=======
run(2 "Runtime error 2: open 'keytab.inp'" --cwd ${WORK} --shots ${WORK}/shots2)
>>>>>>> gui-fields
run(0 "HARDWARE ERROR" --no-mmx --cwd ${WORK}/media --shots ${WORK}/shots3)
