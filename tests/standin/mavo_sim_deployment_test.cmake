# mavo-sim's options for deployment (--args for the installer, --as,
# --elevation, --hold) and the script's hold and release lines, run as its
# users run it: bad values are refused with 64 and a message before
# anything runs; good ones reach the run.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SRC}/assets/media/ DESTINATION ${WORK}/media)

# run(EXIT CODE|ANY [OUT regex] [NOTOUT regex] [NOOUT] [ERR regex] [NOERR regex] ARGS ...);
# ANY: the installer's own code, whatever it is.
function(run)
  cmake_parse_arguments(R "NOOUT" "EXIT;OUT;NOTOUT;ERR;NOERR" "ARGS" ${ARGN})
  execute_process(COMMAND ${SIM} ${R_ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "mavo-sim ${R_ARGS}: exit ${rc}\nout:\n${out}\nerr:\n${err}")
  if(NOT rc STREQUAL "${R_EXIT}" AND NOT (R_EXIT STREQUAL "ANY" AND rc MATCHES "^[0-9]+$" AND NOT rc MATCHES "^(64|125)$"))
    message(FATAL_ERROR "wanted exit ${R_EXIT}: ${said}")
  endif()
  if(R_NOOUT AND NOT out STREQUAL "")
    message(FATAL_ERROR "wanted nothing on standard output: ${said}")
  endif()
  if(DEFINED R_OUT AND NOT out MATCHES "${R_OUT}")
    message(FATAL_ERROR "standard output does not match '${R_OUT}': ${said}")
  endif()
  if(DEFINED R_NOTOUT AND out MATCHES "${R_NOTOUT}")
    message(FATAL_ERROR "standard output matches '${R_NOTOUT}': ${said}")
  endif()
  if(DEFINED R_ERR AND NOT err MATCHES "${R_ERR}")
    message(FATAL_ERROR "standard error does not match '${R_ERR}': ${said}")
  endif()
  if(DEFINED R_NOERR AND err MATCHES "${R_NOERR}")
    message(FATAL_ERROR "standard error matches '${R_NOERR}': ${said}")
  endif()
endfunction()

# Bad values: 64, the option's own message, the usage, nothing run
# (no drive made below --shots).
set(bad_options
  "--as|root|--as takes user, admin or system \\(not root\\)"
  "--as|Admin|--as takes user, admin or system \\(not Admin\\)"
  "--elevation|yes|--elevation takes declined, failed or ran=CODE"
  "--elevation|ran=|--elevation takes declined, failed or ran=CODE"
  "--elevation|ran=-1|--elevation takes declined, failed or ran=CODE, CODE a whole number from 0 to 4294967295 \\(not ran=-1\\)"
  "--elevation|ran=4294967296|--elevation takes declined, failed or ran=CODE"
  "--elevation|ran=1x|--elevation takes declined, failed or ran=CODE"
  "--hold| |--hold takes a file's Windows path \\(not a blank one\\)"
  "--shell-folder|common-desk=D:\\\\x|--shell-folder takes NAME=PATH, NAME one of desktop, programs, localappdata, common-desktop, common-programs, common-appdata, programfiles-x86")
foreach(case IN LISTS bad_options)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 message)
  file(REMOVE_RECURSE ${WORK}/bad)
  run(EXIT 64 NOOUT ERR "^mavo-sim: ${message}.*usage: mavo-sim"
      ARGS --shots ${WORK}/bad/shots ${option} "${value}")
  if(EXISTS ${WORK}/bad/shots/drive-C)
    message(FATAL_ERROR "${option} ${value}: refused, yet the run's drive was made")
  endif()
endforeach()
# An empty value does not pass through a list of arguments: on its own.
execute_process(COMMAND ${SIM} --shots ${WORK}/bad/shots --hold "" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 64 OR NOT out STREQUAL "" OR NOT err MATCHES "^mavo-sim: --hold takes a file's Windows path \\(not an empty one\\)")
  message(FATAL_ERROR "--hold \"\": exit ${rc}\nout:\n${out}\nerr:\n${err}")
endif()
foreach(option --as --elevation --hold --args)
  run(EXIT 64 NOOUT ERR "^mavo-sim: ${option} needs a value" ARGS ${option})
endforeach()

# The script's hold and release need a path: the rest of the line after one
# space, found bad before the run like every other line, however late.
foreach(line "hold" "hold " "release" "release  \t")
  string(REPEAT "wait 1000\nkey Enter\n" 50 many)
  file(WRITE ${WORK}/bad.script "hold C:\\mavo\\mavo.exe\n${many}${line}\n")
  string(REGEX REPLACE " .*" "" command "${line}")
  run(EXIT 64 NOOUT ERR "^mavo-sim: [^\n]*bad.script: script line 102: ${command} needs a file's path"
      ARGS --cwd ${WORK}/media --shots ${WORK}/bad/shots --script ${WORK}/bad.script)
endforeach()

# A held picture: the licence page cannot open it ("file in use", a
# run-time error), named in any case; let go of before the page, it opens.
set(to_licence "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\n")
file(WRITE ${WORK}/held.script "${to_licence}key Enter\nawait page LicencePage\n")
run(EXIT 125 OUT "page WelcomePage\n" ERR "Runtime error 32: open 'user3232.img': file in use\n"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --script ${WORK}/held.script --hold USER3232.IMG)
file(WRITE ${WORK}/release.script "${to_licence}release User3232.img\nkey Enter\nawait page LicencePage\n")
run(EXIT 125 OUT "page LicencePage\n" NOERR "Runtime error|await page LicencePage"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --stall 1000 --script ${WORK}/release.script
         --hold user3232.img --hold C:\\other.txt)
# Taken by a script line at that moment: the pages before it still open it.
file(WRITE ${WORK}/hold.script "${to_licence}hold .\\user3232.IMG\nkey Enter\nawait page LicencePage\n")
run(EXIT 125 ERR "Runtime error 32: open 'user3232.img': file in use\n"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --script ${WORK}/hold.script)

# --args is the installer's command line too; --elevation and --as are
# what its request for an administrator's rights meets, told on standard
# error alone.
run(EXIT 7 OUT "^exit 7\n$" ERR "mavo-sim: elevation asked: /ALLUSERS -> ran=7\n"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --args /ALLUSERS --elevation ran=7)
run(EXIT 125 OUT "page GraphicsCheckPage\n" NOERR "elevation asked"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --stall 1000 --args /ALLUSERS --as admin)
foreach(answer "" declined failed)
  set(option)
  set(told declined)
  if(answer)
    set(option --elevation ${answer})
    set(told ${answer})
  endif()
  run(EXIT ANY NOTOUT "elevation" ERR "mavo-sim: elevation asked: /ALLUSERS -> ${told}\n"
      ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet --args /ALLUSERS ${option})
endforeach()
