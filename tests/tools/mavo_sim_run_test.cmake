# mavo-sim through whole runs of the installer, as its users script them:
# awaits on pages and boxes, the events in order, the installed files, and
# the runs the tool stops itself (stall, an await never met, the time limit).
file(REMOVE_RECURSE ${WORK})
file(COPY ${SRC}/assets/media/ DESTINATION ${WORK}/media)
file(WRITE ${WORK}/main.txt "hello mavo\n")
execute_process(COMMAND ${PACK} pack main.txt WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mavo-pack failed")
endif()
file(RENAME ${WORK}/main.txZ ${WORK}/media/main.txZ)
file(WRITE ${WORK}/media/setup.inf "MAVO\r\nfiles\r\nmain.txZ\r\n[end]\r\n")

# go(NAME EXIT CODE OUT exact-stdout [ERR regex] SCRIPT text ARGS ...): runs the
# script with drive C: in WORK/NAME/c and the shots in WORK/NAME/shots.
function(go)
  cmake_parse_arguments(R "" "NAME;EXIT;OUT;ERR;SCRIPT" "ARGS" ${ARGN})
  set(dir ${WORK}/${R_NAME})
  file(MAKE_DIRECTORY ${dir}/c/Users/an/desktop "${dir}/c/Users/an/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
  file(WRITE ${dir}/run.script "${R_SCRIPT}")
  execute_process(COMMAND ${SIM} --cwd ${WORK}/media --drive C=${dir}/c --shots ${dir}/shots
                          --script ${dir}/run.script ${R_ARGS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${R_EXIT}")
    message(FATAL_ERROR "${R_NAME}: exit ${rc}, wanted ${R_EXIT}\nout:\n${out}\nerr:\n${err}")
  endif()
  if(NOT out STREQUAL "${R_OUT}")
    message(FATAL_ERROR "${R_NAME}: standard output is\n${out}\nwanted\n${R_OUT}\nerr:\n${err}")
  endif()
  if(DEFINED R_ERR AND NOT err MATCHES "${R_ERR}")
    message(FATAL_ERROR "${R_NAME}: standard error does not match '${R_ERR}':\n${err}")
  endif()
endfunction()

# expect_link(path target): the link at path points at target, as Debian's
# lnkinfo reads it.
function(expect_link path target)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no ${path}")
  endif()
  execute_process(COMMAND lnkinfo "${path}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(FIND "${out}" "Local path			: ${target}\n" at)
  if(NOT rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${path} does not point at ${target}:\n${out}")
  endif()
endfunction()

function(expect_file path bytes)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "no ${path}")
  endif()
  file(SIZE ${path} size)
  if(NOT size EQUAL ${bytes})
    message(FATAL_ERROR "${path}: ${size} bytes, wanted ${bytes}")
  endif()
endfunction()

set(notice "box \"Setup\" \"Setup will diagnose your graphic card....\\x0DSetup se kiem tra Card man hinh cua ban\\x0DNhap chuot vao Ok hoac nhan phim Enter\" -> Ok\n")
set(to_details "${notice}page GraphicsCheckPage\npage WelcomePage\npage LicencePage\npage UserDetailsPage\n")
set(shortcut_box "msgbox \" Create a shortcut\" \"B\\xABn mu\\xE8n t\\xABo Shortcut trong Windows kh\\xA3ng ?\"")
set(success_box "msgbox \"Installation successful\" \"C\\xA7i \\xA6\\xB5t th\\xA7nh c\\xA3ng.\\x0DNow enjoy...\" -> Ok\n")
set(first_pages "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\nkey Enter\nawait page LicencePage\nkey Enter\nawait page UserDetailsPage\n")

# The example of docs/mavo-sim.md: every default, by keys; the environment name in
# another case finds the desktop all the same.
go(NAME defaults EXIT 0
   OUT "${to_details}${shortcut_box} -> Yes\npage CopyFilesPage\n${success_box}exit 0\n"
   SCRIPT "${first_pages}key Esc\nawait box  Create a shortcut\nkey Enter\nawait box Installation successful\nshot done\nkey Enter\n"
   ARGS --env userprofile=C:\\Users\\an)
expect_file(${WORK}/defaults/c/mavo/main.txt 11)
expect_link(${WORK}/defaults/c/Users/an/desktop/MAVO.lnk "C:\\mavo\\mavo.exe")
expect_link("${WORK}/defaults/c/Users/an/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/MAVO.lnk"
            "C:\\mavo\\mavo.exe")
expect_file(${WORK}/defaults/c/mavo/userinfo.inp 38)
if(NOT EXISTS ${WORK}/defaults/shots/done.png)
  message(FATAL_ERROR "no done.png")
endif()

# By clicks on the buttons, No to the shortcut, and two missing payload
# files: the boxes of one title that follow each other are each answered
# after an await of their own (first both files are counted, then each is
# copied).
file(WRITE ${WORK}/media/setup.inf "MAVO\r\nfiles\r\nmissing1.txZ\r\nmain.txZ\r\nmissing2.txZ\r\n[end]\r\n")
set(fnf "await box file not found\nkey Enter\n")
set(in "await box in\nkey Enter\n")
set(m1 "msgbox \"file not found\" \"missing1.txZ\" -> Ok\n")
set(m2 "msgbox \"file not found\" \"missing2.txZ\" -> Ok\n")
set(inbox "msgbox \"in\" \"file not found \" -> Ok\n")
go(NAME clicks EXIT 0
   OUT "${to_details}${shortcut_box} -> No\npage CopyFilesPage\n${m1}${m2}${inbox}${m1}${inbox}${m2}${success_box}exit 0\n"
   SCRIPT "await page GraphicsCheckPage\nclick 347 302\nawait page WelcomePage\nclick 437 292\nawait page LicencePage\nclick 417 472\nawait page UserDetailsPage\nkey Esc\nawait box  Create a shortcut\nkey n\n${fnf}${fnf}${in}${fnf}${in}${fnf}await box Installation successful\nkey Enter\n")
expect_file(${WORK}/clicks/c/mavo/main.txt 11)
if(EXISTS ${WORK}/clicks/c/Users/an/desktop/MAVO.lnk)
  message(FATAL_ERROR "a shortcut after No")
endif()
file(WRITE ${WORK}/media/setup.inf "MAVO\r\nfiles\r\nmain.txZ\r\n[end]\r\n")

# The desktop where the shell says it is (redirected to a folder with
# Vietnamese letters), and a shell without a Start menu.
file(MAKE_DIRECTORY "${WORK}/redirected/c/Users/an/OneDrive/Màn hình nền")
go(NAME redirected EXIT 0
   OUT "${to_details}${shortcut_box} -> Yes\npage CopyFilesPage\n${success_box}exit 0\n"
   SCRIPT "${first_pages}key Esc\nawait box  Create a shortcut\nkey Enter\nawait box Installation successful\nkey Enter\n"
   ARGS --env USERPROFILE=C:\\Users\\an --shell-folder "desktop=C:\\Users\\an\\OneDrive\\Màn hình nền"
        --shell-folder programs=)
expect_link("${WORK}/redirected/c/Users/an/OneDrive/Màn hình nền/MAVO.lnk" "C:\\mavo\\mavo.exe")
file(GLOB_RECURSE stray "${WORK}/redirected/c/Users/an/*.lnk")
list(LENGTH stray n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "redirected: links ${stray}, wanted the desktop's alone")
endif()

# The copy's slide show: the first picture is awaited (as 01) and shot once
# it is on the screen; a payload of one file goes no further, so an await
# of the second fails, saying what is open instead.
set(copy_to_box "${first_pages}key Esc\nawait box  Create a shortcut\nkey Enter\nawait slide 01\nshot slide1\n")
go(NAME slide EXIT 0 OUT "${to_details}${shortcut_box} -> Yes\npage CopyFilesPage\n${success_box}exit 0\n"
   SCRIPT "${copy_to_box}await box Installation successful\nkey Enter\n" ARGS --env USERPROFILE=C:\\Users\\an)
if(NOT EXISTS ${WORK}/slide/shots/slide1.png)
  message(FATAL_ERROR "slide: no slide1.png")
endif()
go(NAME noslide EXIT 125 OUT "${to_details}${shortcut_box} -> Yes\npage CopyFilesPage\n"
   ERR "script line 13: await slide 2: not true within 60 s; a box \"Installation successful\" .* is open \\(the installer is on page CopyFilesPage\\)\n"
   SCRIPT "${copy_to_box}await slide 2\nkey Enter\n" ARGS --env USERPROFILE=C:\\Users\\an)

# Runs the tool stops: 125, a message, no exit line.
go(NAME stall EXIT 125 OUT "${notice}page GraphicsCheckPage\npage WelcomePage\n"
   ERR "the script has ended, but the installer still waits for input after 5000 ms"
   SCRIPT "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\n" ARGS --stall 5000)
# The title is exact: without its leading space the box is another one.
# A failed await says what is on the screen: the box that is open, or the page.
go(NAME title EXIT 125 OUT "${to_details}"
   ERR "script line 9: await box Create a shortcut: not true within 60 s; a box \" Create a shortcut\" \"B\\\\xABn mu\\\\xE8n t\\\\xABo Shortcut trong Windows kh\\\\xA3ng \\?\" is open \\(the installer is on page UserDetailsPage\\)\n"
   SCRIPT "${first_pages}key Esc\nawait box Create a shortcut\nkey Enter\n")
go(NAME page EXIT 125 OUT "${notice}page GraphicsCheckPage\npage WelcomePage\n"
   ERR "script line 3: await page LicencePage: not true within 60 s; the installer is on page WelcomePage\n"
   SCRIPT "await page GraphicsCheckPage\nkey Enter\nawait page LicencePage\n")
go(NAME limit EXIT 125 OUT "${notice}page GraphicsCheckPage\npage WelcomePage\n"
   ERR "the run is still going after 10 minutes of virtual time"
   SCRIPT "await page GraphicsCheckPage\nkey Enter\nawait page WelcomePage\n" ARGS --stall 600000)
