# The window modules stand on one floor: a window module includes no other window module, except
# the bases named for it (fusion and expand build on toolwin), so that what two windows share goes
# down into the window kit. Every module sees all of src/, so the compiler takes such an include
# without a word: these functions read the includes themselves. Included by Pixvane.cmake for the
# configuration, and by check_window_floor.cmake, which the test suite runs, as an include may
# come after the configuration.

# pixvane_window_floor_breaches(<src dir> <windows> <bases> <out>)
# <windows>: the window modules, a list. <bases>: "<module>=<base>" pairs, a list. Sets <out> to one
# line per include that breaks the floor: "<file, from the folder above src dir>:<line>: <the include>"
# ("src/panel/index_view.cpp:12: #include "fusion/art_merge_page.h"").
function(pixvane_window_floor_breaches src windows bases out)
  set(breaches)
  list(JOIN windows "|" alternatives)
  get_filename_component(root ${src} DIRECTORY)
  foreach(module IN LISTS windows)
    set(allowed ${module})
    foreach(pair IN LISTS bases)
      if(pair MATCHES "^${module}=(.+)$")
        list(APPEND allowed ${CMAKE_MATCH_1})
      endif()
    endforeach()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root}
         ${src}/${module}/*.h ${src}/${module}/*.hpp ${src}/${module}/*.cpp ${src}/${module}/*.cc
         ${src}/${module}/*.inl)
    list(SORT files)
    foreach(file IN LISTS files)
      # The text is searched whole: CMake's lists of lines lose the numbers (a line with a
      # bracket or a non-ASCII character is split or joined).
      file(READ ${root}/${file} content)
      set(text "\n${content}")
      string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})/[^\n\">]*[\">]" includes "${text}")
      set(searched 0)
      foreach(include IN LISTS includes)
        # Found again where the search left off, for its line number.
        string(SUBSTRING "${text}" ${searched} -1 rest)
        string(FIND "${rest}" "${include}" at)
        math(EXPR at "${searched} + ${at}")
        string(LENGTH "${include}" length)
        math(EXPR searched "${at} + ${length}")
        string(REGEX MATCH "[<\"](${alternatives})/" named "${include}")
        if(CMAKE_MATCH_1 IN_LIST allowed)
          continue()
        endif()
        math(EXPR through "${at} + 1")
        string(SUBSTRING "${text}" 0 ${through} before)
        string(REGEX MATCHALL "\n" newlines "${before}")
        list(LENGTH newlines number)
        string(STRIP "${include}" shown)
        list(APPEND breaches "${file}:${number}: ${shown}")
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${breaches} PARENT_SCOPE)
endfunction()

# pixvane_require_window_floor(<src dir> <windows> <bases>)
# Fails (FATAL_ERROR) naming each include that breaks the floor: the rule, then one indented line
# per include, which CMake prints as it is.
function(pixvane_require_window_floor src windows bases)
  pixvane_window_floor_breaches(${src} "${windows}" "${bases}" breaches)
  if(breaches)
    list(JOIN breaches "\n  " shown)
    list(JOIN bases ", " allowed)
    string(REPLACE "=" " on " allowed "${allowed}")
    message(FATAL_ERROR "A window module includes another window module. Only a module's bases may "
                        "be included (${allowed}); what two windows share goes into src/winkit, or "
                        "lower:\n  ${shown}")
  endif()
endfunction()
