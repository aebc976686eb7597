# mavo_windows_program(TARGET): what makes TARGET a proper Windows program
# besides its resources (manifest, version, icon in assets/setup.rc):
# - user32 and gdi32 are delay-loaded, from import libraries made here out
#   of our own lists of the functions we call (platform/win32/*.def), so
#   that they, and the DLLs they load at their start, are loaded only after
#   platform/win32/dll_search.cpp has limited the DLL search to the system
#   folder. The static imports left are KERNEL32 and msvcrt, which Windows
#   always takes from the system folder;
# - statically linked, no console window;
# - the same bytes from any build folder at any time: no link time stamp,
#   no build paths, no symbols.

# Archives without time stamps, owners or modes, whatever binutils' default.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

# No build paths in what the compiler writes, for every target of the
# build (this file is included before the first of them).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)

function(mavo_windows_program target)
  set(win32_dir ${CMAKE_SOURCE_DIR}/platform/win32)
  set(delay_libs)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delayload)
  foreach(dll user32 gdi32)
    # Relative names in the build folder: dlltool names its symbols after
    # the output file.
    set(lib ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
    string(TOUPPER ${dll} dll_name)
    if(NOT TARGET mavo_delay_${dll})
      add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${win32_dir}/${dll}.def
                --dllname ${dll_name}.dll --output-delaylib lib${dll}_delay.a
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delayload
        DEPENDS ${win32_dir}/${dll}.def
        COMMENT "Delay-load import library for ${dll}.dll"
        VERBATIM)
      add_custom_target(mavo_delay_${dll} DEPENDS ${lib})
    endif()
    add_dependencies(${target} mavo_delay_${dll})
    list(APPEND delay_libs ${lib})
  endforeach()
  target_sources(${target} PRIVATE ${win32_dir}/dll_search.cpp)
  # The platform room is what calls user32 and gdi32: the delay-load
  # libraries follow it on the link line of every program that asks for them.
  set_target_properties(${target} PROPERTIES MAVO_DELAY_LOAD ON)
  get_property(done GLOBAL PROPERTY MAVO_DELAY_LOAD_LINKED)
  if(NOT done)
    # binutils' delay-load libraries work only for calls through the
    # function's own name: a call through the dllimport pointer (__imp_)
    # reads a slot that is still empty and jumps to 0. The platform room
    # makes every user32 and gdi32 call, so it declares them without
    # dllimport; the regular import libraries have the same names.
    target_compile_definitions(mavo_platform PRIVATE DECLSPEC_IMPORT=)
    foreach(lib ${delay_libs})
      target_link_libraries(mavo_platform INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:MAVO_DELAY_LOAD>>:${lib}>")
    endforeach()
    set_property(GLOBAL PROPERTY MAVO_DELAY_LOAD_LINKED ON)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${delay_libs})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -mwindows
    -s -Wl,--no-insert-timestamp)
endfunction()
