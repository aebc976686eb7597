# mavo-sim as its users run it: the events alone on standard output, the
# installer's exit code (the whole code on the "exit" line, the status
# that code modulo 256: 1602 is 66, 1603 is 67), and the tool's own failures as 64 (bad options and
# scripts, with readable messages) and 125 (a run it had to stop).
file(REMOVE_RECURSE ${WORK})
# The installer's own files as they ship (pictures, font, keyboard table).
file(COPY ${SRC}/assets/media/ DESTINATION ${WORK}/media)

# run(EXIT CODE [OUT exact-stdout | NOOUT] [ERR regex] [NOERR regex] ARGS ...)
function(run)
  cmake_parse_arguments(R "NOOUT" "EXIT;OUT;ERR;NOERR" "ARGS" ${ARGN})
  if(R_NOOUT)
    set(R_OUT "")
  endif()
  execute_process(COMMAND ${SIM} ${R_ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${R_EXIT}")
    message(FATAL_ERROR "mavo-sim ${R_ARGS}: exit ${rc}, wanted ${R_EXIT}\nout:\n${out}\nerr:\n${err}")
  endif()
  if(DEFINED R_OUT AND NOT out STREQUAL "${R_OUT}")
    message(FATAL_ERROR "mavo-sim ${R_ARGS}: standard output is\n${out}\nwanted\n${R_OUT}\nerr:\n${err}")
  endif()
  if(DEFINED R_ERR AND NOT err MATCHES "${R_ERR}")
    message(FATAL_ERROR "mavo-sim ${R_ARGS}: standard error does not match '${R_ERR}':\n${err}")
  endif()
  if(DEFINED R_NOERR AND err MATCHES "${R_NOERR}")
    message(FATAL_ERROR "mavo-sim ${R_ARGS}: standard error matches '${R_NOERR}':\n${err}")
  endif()
endfunction()

set(notice "box \"Setup\" \"Setup will diagnose your graphic card....\\x0DSetup se kiem tra Card man hinh cua ban\\x0DNhap chuot vao Ok hoac nhan phim Enter\" -> Ok\n")

# The graphics check unanswered: its page, the time-out notice, exit 1602.
set(timeout "page GraphicsCheckPage\nbox \"Setup\" \"Sorry ! setup can't continous because,Your Vga\\x0Dcard doesn't surport MAVO Graphic Mode.\\x0DBan khong the tiep tuc voi MAVO vi card man hinh\\x0Dkhong ho tro che do do hoa cua MAVO.\\x0DLien he: mavo@example.org\" -> Ok\n")

# Whole media: the start-up notice, exit 1602; the screenshot and the summary
# on standard error only.
file(WRITE ${WORK}/ok.script "wait 10\nmove 5 5\n")
run(EXIT 66 OUT "${notice}${timeout}exit 1602\n" ERR "screenshot .*/shots/final.png.*frames presented"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --script ${WORK}/ok.script --env USERPROFILE=C:\\u)
if(NOT EXISTS ${WORK}/shots/final.png)
  message(FATAL_ERROR "no final.png")
endif()
run(EXIT 66 OUT "${notice}${timeout}exit 1602\n" NOERR "screenshot|frames presented"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --quiet)
# Media with its list of files (named in any case, as Windows finds it)
# gets no warning; the installer's files without the list get one.
file(COPY ${SRC}/assets/media/ DESTINATION ${WORK}/listed)
file(WRITE ${WORK}/listed/SETUP.INF "MAVO\r\nfiles\r\n[end]\r\n")
run(EXIT 66 OUT "${notice}${timeout}exit 1602\n" NOERR "not install media" ARGS --cwd ${WORK}/listed --shots ${WORK}/shots)
run(EXIT 66 OUT "${notice}${timeout}exit 1602\n" ERR "^mavo-sim: warning: [^\n]*/media has no setup.inf: not install media\n"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots)

# The installer's own ends: a run-time error (its code, its report on
# standard error, the final frame still written), the missing MMX box.
# Without media the start-up ends at the first file it reads, before the
# notice; the tool says first, in one line, that the folder is no media.
file(REMOVE ${WORK}/shots2/final.png)
run(EXIT 67 OUT "exit 1603\n"
    ERR "^mavo-sim: warning: [^\n]*/mavo-sim-work has no setup.inf: not install media\nRuntime error 2: open '[^']+'"
    ARGS --cwd ${WORK} --shots ${WORK}/shots2)
if(NOT EXISTS ${WORK}/shots2/final.png)
  message(FATAL_ERROR "no final.png after a run-time error")
endif()
# The processor check comes after the start-up has read its files.
run(EXIT 67 OUT "box \"HARDWARE ERROR !\" \"Your CPU does not support the MMX technology !\" -> Ok\nexit 1603\n"
    ARGS --no-mmx --cwd ${WORK}/media --shots ${WORK}/shots3)

# An await the run never meets: the installer's exit is told, the tool
# ends with 125.
file(WRITE ${WORK}/await.script "await box No such box\nkey Enter\n")
run(EXIT 125 OUT "${notice}${timeout}exit 1602\n"
    ERR "script line 1: await box No such box: the installer ended before it came true"
    ARGS --cwd ${WORK}/media --shots ${WORK}/shots --script ${WORK}/await.script)

# A type line of 10 MB is read and begun without ado.
string(REPEAT "abcdefghij" 1048576 long)
file(WRITE ${WORK}/long.script "type ${long}\n")
run(EXIT 66 OUT "${notice}${timeout}exit 1602\n" ARGS --cwd ${WORK}/media --shots ${WORK}/shots --script ${WORK}/long.script)

# Bad options and scripts: 64 and a readable message, raw bytes escaped.
file(WRITE ${WORK}/bad.script "click 1\n")
run(EXIT 64 NOOUT ERR "script line 1: click needs x and y" ARGS --script ${WORK}/bad.script)
file(WRITE ${WORK}/slide.script "await slide 0\n")
run(EXIT 64 NOOUT ERR "script line 1: await slide needs the picture's number, 1 to 255" ARGS --script ${WORK}/slide.script)
string(ASCII 1 255 27 raw)
file(WRITE ${WORK}/binary.script "wait 5\n${raw}[2J\n")
run(EXIT 64 NOOUT ERR "script line 2: unknown command '\\\\x01\\\\xFF\\\\x1B.2J'" ARGS --script ${WORK}/binary.script)
execute_process(COMMAND ${SIM} --script ${WORK}/binary.script OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "${raw}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "raw bytes echoed on standard error")
endif()
# A screenshot's name is a plain name: nothing is written outside --shots,
# and nothing is run.
foreach(name "../../escape" "../escape" ".." "sub/x" "/tmp/mavo-sim-escape" "sub\\x" "C:x")
  file(REMOVE_RECURSE ${WORK}/shot-names)
  file(WRITE ${WORK}/shot.script "wait 10\nshot ok\nshot ${name}\n")
  run(EXIT 64 NOOUT ERR "script line 3: shot takes a plain name, without a folder, a drive or '..'"
      ARGS --cwd ${WORK}/media --shots ${WORK}/shot-names/shots --script ${WORK}/shot.script)
  file(GLOB_RECURSE written ${WORK}/shot-names/*)
  file(GLOB escaped ${WORK}/*.png ${WORK}/../*.png)
  if(written OR escaped OR EXISTS /tmp/mavo-sim-escape.png)
    message(FATAL_ERROR "shot ${name}: files written: ${written} ${escaped}")
  endif()
endforeach()
# A bad line, however late in the script, is found before the run: the
# installer writes nothing.
string(REPEAT "wait 1000\nkey Enter\n" 200 many)
file(WRITE ${WORK}/late.script "${many}shot ../late\n")
run(EXIT 64 NOOUT ERR "script line 401: shot takes a plain name"
    ARGS --cwd ${WORK}/media --shots ${WORK}/late/shots --drive C=${WORK}/late/c --script ${WORK}/late.script)
file(GLOB_RECURSE written ${WORK}/late/*)
if(written)
  message(FATAL_ERROR "a script refused, yet files written: ${written}")
endif()

file(WRITE ${WORK}/a-file "x")
run(EXIT 64 NOOUT ERR "--script .*: a folder, not a script" ARGS --script ${WORK}/media)
run(EXIT 64 NOOUT ERR "cannot read the script .*/no-such.script" ARGS --script ${WORK}/no-such.script)
run(EXIT 64 NOOUT ERR "--drive C= .*/a-file: not a folder" ARGS --drive C=${WORK}/a-file --shots ${WORK}/shots)
run(EXIT 64 NOOUT ERR "--shots .*/a-file: not a folder" ARGS --shots ${WORK}/a-file)
run(EXIT 64 NOOUT ERR "--cwd .*/a-file: not a folder" ARGS --cwd ${WORK}/a-file --shots ${WORK}/shots)
run(EXIT 64 NOOUT ERR "--stall takes a whole number of milliseconds from 1 to 600000 \\(not 10abc\\)"
    ARGS --stall 10abc)
run(EXIT 64 NOOUT ERR "--stall takes" ARGS --stall 0)
run(EXIT 64 NOOUT ERR "--stall takes" ARGS --stall 99999999999)
run(EXIT 64 NOOUT ERR "--env takes NAME=VALUE \\(not =x\\)" ARGS --env =x)
run(EXIT 64 NOOUT ERR "--env takes NAME=VALUE \\(not HOME\\)" ARGS --env HOME)
run(EXIT 64 NOOUT ERR "--drive takes L=DIR" ARGS --drive 1=x)
run(EXIT 64 NOOUT ERR "--shell-folder takes NAME=PATH, NAME one of desktop, programs, localappdata, common-desktop, common-programs, common-appdata, programfiles-x86, windows, programfiles, profile, documents, appdata \\(not startup=x\\)"
    ARGS --shell-folder startup=x)
run(EXIT 64 NOOUT ERR "--shell-folder takes NAME=PATH" ARGS --shell-folder desktop)
run(EXIT 64 NOOUT ERR "unknown argument '--fast'" ARGS --fast)
run(EXIT 64 NOOUT ERR "--script needs a value" ARGS --script)

# A shot name the folder cannot hold is refused before the run, not
# skipped; 251 bytes and ".png" still fit.
string(REPEAT "s" 300 longshot)
file(WRITE ${WORK}/longshot.script "shot ${longshot}\n")
run(EXIT 64 NOOUT ERR "script line 1: shot takes a name of at most 251 bytes \\(not 300\\)"
    ARGS --script ${WORK}/longshot.script)
string(REPEAT "s" 251 fitshot)
file(WRITE ${WORK}/fitshot.script "wait 10\nshot ${fitshot}\n")
run(EXIT 66 ARGS --cwd ${WORK}/media --shots ${WORK}/fitshots --script ${WORK}/fitshot.script --quiet)
if(NOT EXISTS ${WORK}/fitshots/${fitshot}.png)
  message(FATAL_ERROR "the 251-byte shot was not written")
endif()

# Shots replace links of their names and never write through them.
file(REMOVE_RECURSE ${WORK}/linkshots)
file(MAKE_DIRECTORY ${WORK}/linkshots)
file(WRITE ${WORK}/victim-a "keep")
file(WRITE ${WORK}/victim-b "keep")
file(CREATE_LINK ${WORK}/victim-a ${WORK}/linkshots/one.png SYMBOLIC)
file(CREATE_LINK ${WORK}/victim-b ${WORK}/linkshots/final.png SYMBOLIC)
file(WRITE ${WORK}/one.script "wait 10\nshot one\n")
run(EXIT 66 ARGS --cwd ${WORK}/media --shots ${WORK}/linkshots --script ${WORK}/one.script --quiet)
foreach(v victim-a victim-b)
  file(READ ${WORK}/${v} kept)
  if(NOT kept STREQUAL "keep")
    message(FATAL_ERROR "a shot was written through a link into ${v}")
  endif()
endforeach()
foreach(s one final)
  if(IS_SYMLINK ${WORK}/linkshots/${s}.png OR NOT EXISTS ${WORK}/linkshots/${s}.png)
    message(FATAL_ERROR "${s}.png is not a new file in place of the link")
  endif()
endforeach()

# The run ends with the tool, even when the tool is killed outright. The
# tool and its run are held still between looks, and the run stays still
# when the tool is killed: only the signal the tool's end sends it can end
# it then.
# Typing into the user details page keeps it busy for about a second.
string(REPEAT "ab" 1500 typed)
file(WRITE ${WORK}/hold.script "wait 10\nkey Enter\nawait page WelcomePage\nkey Enter\nawait page LicencePage\n"
     "key Enter\nawait page UserDetailsPage\ntype ${typed}\n")
execute_process(COMMAND bash -c [=[
  setsid "$1" --cwd "$2" --shots "$3" --script "$4" --stall 600000 --quiet >/dev/null 2>&1 &
  tool=$!
  run=
  for _ in $(seq 5000); do
    kill -STOP -- -$tool 2>/dev/null || { kill -0 $tool 2>/dev/null || break; continue; }
    run=$(ps -o pid= --ppid $tool | tr -d ' ')
    # Caught once it has run a while, well past its first steps.
    [ -n "$run" ] && [ "$(awk '{print $14 + $15}' /proc/$run/stat 2>/dev/null || echo 0)" -ge 5 ] && break
    run=
    kill -CONT -- -$tool
  done
  [ -n "$run" ] || { echo "no run started"; exit 1; }
  kill -9 $tool
  # Gone, or dead and not yet reaped by whoever adopted it.
  for _ in $(seq 100); do case $(ps -o stat= -p $run) in ""|Z*) exit 0;; esac; sleep 0.02; done
  kill -9 $run; echo "the run $run outlived the tool"; exit 1
]=] _ ${SIM} ${WORK}/media ${WORK}/shots ${WORK}/hold.script RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "after a SIGKILL of mavo-sim: ${out}")
endif()
