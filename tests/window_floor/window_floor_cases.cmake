# The window floor's check on small fixture trees: each case adds one file to a tree of window
# modules that keeps the floor, and names the includes the check must report (none: it passes).
#   cmake -DCHECK=<check_window_floor.cmake> -DWORK=<scratch folder> -P window_floor_cases.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_cases.cmake)
set(CHECK_ARGS -DWINDOWS=panel,toolwin,fusion,expand,prompts -DBASES=fusion=toolwin,expand=toolwin)

# check_case(<name> <file> <text> [<expected breach>...])
function(check_case name file text)
  set(expected ${ARGN})
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  # A tree that keeps the floor: modules include themselves, lower modules and their bases.
  file(WRITE ${tree}/src/panel/index_view.cpp "#include \"panel/index_view.h\"\n#include \"winkit/generate_button.h\"\n")
  file(WRITE ${tree}/src/fusion/art_merge_bloc.h "#pragma once\n#include \"toolwin/base_ai_bloc.h\"\n")
  file(WRITE ${tree}/src/toolwin/base_ai_bloc.h "#pragma once\n#include \"engine/ai_engine.h\"\n")
  file(WRITE ${tree}/src/${file} "${text}")
  check_tree(${name} ${tree} ${expected})
endfunction()

check_case(windowIncludesAnother panel/index_view_extra.cpp
  "#include \"panel/index_view.h\"\n\n// 生成 [ a bracket and other characters that split CMake's lists\n#include \"fusion/art_merge_page.h\"\n"
  "src/panel/index_view_extra.cpp:4: #include \"fusion/art_merge_page.h\"")
check_case(baseOnlyForItsOwnUsers prompts/prompt_view.h
  "#pragma once\n#include <toolwin/arrow.h>\n"
  "src/prompts/prompt_view.h:2: #include <toolwin/arrow.h>")
check_case(baseForItsUsers expand/crop_image_bloc.h
  "#pragma once\n#include \"toolwin/base_ai_bloc.h\"\n#include \"expand/edit_data.h\"\n")
check_case(spacedDirectiveInANestedFolder panel/parts/sections.cpp
  "#include \"core/json.h\"\n  #  include \"expand/edit_data.h\" // for the frame\n"
  "src/panel/parts/sections.cpp:2: #  include \"expand/edit_data.h\"")
check_case(commentsAndLookAlikes panel/panel_ports.h
  "// #include \"fusion/art_merge_page.h\"\n/* #include \"fusion/art_merge_page.h\" */\n#include \"panelkit/x.h\"\n#include \"ui/panel/x.h\"\n")
check_case(sameIncludeTwice toolwin/ai_loading_ui.cpp
  "#include \"panel/index_bloc.h\"\nint a;\n#include \"panel/index_bloc.h\"\n"
  "src/toolwin/ai_loading_ui.cpp:1: #include \"panel/index_bloc.h\""
  "src/toolwin/ai_loading_ui.cpp:3: #include \"panel/index_bloc.h\"")

check_cases_end("the window floor's check")
