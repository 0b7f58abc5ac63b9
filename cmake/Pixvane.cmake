# Shared helpers for the module libraries, their tests and the benchmarks.

set(PIXVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# What the build costs. Figures are from tools/measure-build (two cores, ccache off); most of a
# translation unit's time goes to the templates every file instantiates (QCoro, JSON, GoogleTest)
# and to the debug information they carry, little to linking.
#
# Debug information: line tables are enough for backtraces (function, file and line of every
# frame) and cut a file's compile time by a quarter to a third against full information; "full"
# adds variables and types, for stepping through the program in a debugger.
# "none" is for throwaway trees: a first build (scripts/setup gives build-unity/ none and -O1).
set(PIXVANE_DEBUG_INFO lines CACHE STRING "Debug information in builds that carry it: lines, full or none")
set_property(CACHE PIXVANE_DEBUG_INFO PROPERTY STRINGS lines full none)
if(PIXVANE_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:RelWithDebInfo,Debug>>:-g1>)
elseif(PIXVANE_DEBUG_INFO STREQUAL "none")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-g0>)
endif()

# The modules' and doubles' optimisation when it should differ from the build type's (-O2 in
# RelWithDebInfo). A first build takes -O1: an eighth less time to compile, and nothing of the
# program runs long enough for the difference to show.
set(PIXVANE_OPTIMIZATION "" CACHE STRING "Optimisation of the modules, e.g. -O1; empty keeps the build type's")
if(PIXVANE_OPTIMIZATION)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${PIXVANE_OPTIMIZATION}>)
endif()

# The sanitizer pass (scripts/sanitize, in build-asan/): everything the tree builds is checked by
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer. Every report ends the process,
# so a test program that meets one fails. Out-of-range conversions of reals to integers are not in
# GCC's "undefined" group; readers of outside numbers can meet them, so they are checked too. The
# standard library checks its containers' indexes as well: ASan sees no read past a vector's size
# that stays within its capacity.
option(PIXVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (the sanitizer pass)" OFF)
if(PIXVANE_SANITIZE)
  set(pixvane_sanitize_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${pixvane_sanitize_flags} $<$<COMPILE_LANGUAGE:CXX>:-D_GLIBCXX_ASSERTIONS>)
  add_link_options(${pixvane_sanitize_flags})
  # A unity batch includes its sources by their full path, so __FILE__ (in GoogleTest's assertions,
  # in Qt's log calls of a Debug build) would put the checkout's folder into the objects and another
  # checkout would miss the compiler cache. Relative to the checkout, CI's clean clone hits it.
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  # Every program sends UBSan's reports to the pass's log path too (see the file).
  add_library(pixvane_ubsan_log_path OBJECT ${PROJECT_SOURCE_DIR}/tests/sanitizer/ubsan_log_path.cpp)
  set_target_properties(pixvane_ubsan_log_path PROPERTIES AUTOMOC OFF)
  target_link_libraries(pixvane_ubsan_log_path INTERFACE ${CMAKE_DL_LIBS})
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:pixvane_ubsan_log_path>")
endif()

# The test programs' own code runs in milliseconds and is compiled unoptimised, which takes a
# third less time; the modules they test keep the build's optimisation.
set(PIXVANE_TEST_OPTIMIZATION -O0 CACHE STRING "Optimisation of the test programs' own sources")

# Precompiled headers: the stable third-party headers that nearly every file includes, parsed once
# per kind of target instead of once per file. Two anchors hold them, one for the modules and the
# programs beside them, one for the tests (with GoogleTest, unoptimised like the tests); every
# other target reuses an anchor's header, so the build compiles them twice in all. GCC takes a
# precompiled header built with other -D macros as long as the header does not use them, which is
# why one anchor serves modules that link different Qt libraries.
option(PIXVANE_PRECOMPILED_HEADERS "Precompile the common third-party headers" ON)
set(PIXVANE_PCH_HEADERS
  <algorithm> <functional> <map> <memory> <optional> <string> <vector>
  <nlohmann/json.hpp>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
  <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <qcoro/qcorotask.h>)

# pixvane_add_pch_anchor(<name> [TEST])
# The target whose precompiled header the others reuse (pixvane_use_pch).
function(pixvane_add_pch_anchor name)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(NOT PIXVANE_PRECOMPILED_HEADERS)
    return()
  endif()
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  set(headers ${PIXVANE_PCH_HEADERS})
  if(ARG_TEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(${name} PRIVATE ${PIXVANE_TEST_OPTIMIZATION})
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# pixvane_use_pch(<target> <anchor>)
# The target must be compiled with the anchor's flags (optimisation, debug level, -fPIC from Qt).
# The file of moc output that AUTOMOC compiles for each target is empty (every source includes its
# own), and loading the precompiled header would be all it costs: a second or two per target.
function(pixvane_use_pch target anchor)
  if(PIXVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${anchor})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

pixvane_add_pch_anchor(pixvane_pch)

# Qt's test library gives every file that links it its target's source and build folders as
# definitions (for QFINDTESTDATA, which no test uses). Paths of the checkout on the compile line
# make ccache miss every test object in another checkout; tests reach their data through paths
# given to the one file that reads them.
if(TARGET Qt6::Test)
  get_target_property(pixvane_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
  list(FILTER pixvane_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
  set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${pixvane_qt_test_definitions}")
endif()

# Unity build: each target's sources compiled together as one file. A file's own code is a small
# part of what it costs to compile: the rest is parsing the headers and instantiating and
# optimising the templates they bring (JSON, QCoro, GoogleTest), paid again by every file. One
# file per target pays them once: a cold build takes about half the time of batches of 8 sources.
# It makes every edit recompile the whole target, so it suits throwaway builds (a first build, CI
# without a cache), not a developer's tree. A target's sources share one namespace: no two may
# define the same name at file scope, in an anonymous namespace or not.
option(PIXVANE_UNITY_BUILD "Compile each target's sources together as one file" OFF)
set(PIXVANE_UNITY_BATCH_SIZE 0 CACHE STRING "Sources per batch in a unity build; 0 puts all of a target's in one")
if(PIXVANE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${PIXVANE_UNITY_BATCH_SIZE})
  # A batch includes its sources like headers, so test fixtures in anonymous namespaces warn.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# pixvane_add_library(<module> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Builds src/<module> as the library pixvane_<module> (static, or shared in a developer's tree, see
# PIXVANE_SHARED_MODULES), reachable as pixvane::<module>.
function(pixvane_add_library module)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(target pixvane_${module})
  add_library(${target} ${PIXVANE_MODULE_KIND} ${ARG_SOURCES})
  add_library(pixvane::${module} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${PIXVANE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  pixvane_use_pch(${target} pixvane_pch)
endfunction()

# pixvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [WHOLE_TIMEOUT s]
#                  [COST s] [LARGE_PICTURE_CASES pattern...])
# One GoogleTest program, run by ctest whole, as one process (<name>.whole): one process per case
# would hide what a case leaves behind for the next (a bus subscription of a destroyed object, a
# folder, a service), and a process start per case doubled the suite's time. Every case is also
# registered as an entry of its own, labelled "case", which the README's test command leaves out:
# `ctest -L case -R Suite.name` runs one case in a process of its own. The shared test main gives
# each process its own data folder, and each case its own folders below it.
# COST is the whole program's seconds on two cores, for a first run without ctest's own timings:
# the longest programs start first, so none is left running alone at the end.
# Every case carries its module's label, the name of the test folder (`ctest -L '^net$'` runs the
# tests of one module), besides the LABELS given. Programs labelled x11 share one display: they
# take it in turn (focus and window moves would otherwise race between two of them).
# LARGE_PICTURE_CASES names the cases (GoogleTest filter patterns, "Suite.case*") that work on
# pictures of the largest size: each takes gigabytes and long seconds of both cores, so they hold
# one lock ("large_pictures", the program's .whole entry too) and never run beside each other, and
# get LARGE_PICTURE_TIMEOUT seconds (600) as a busy two-core machine needs; the .whole entry gets
# them on top of its own.
# pixvane_add_test_library(<name> SOURCES ... [LIBS ...])
# Test helpers that more than one test program uses (fakes, recorders), compiled once like the
# tests themselves. Reached as "<folder>/<file>.h" from any test.
function(pixvane_add_test_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PIXVANE_WARNINGS} ${PIXVANE_TEST_OPTIMIZATION})
  target_link_libraries(${name} PUBLIC pixvane_test_support ${ARG_LIBS})
  pixvane_use_pch(${name} pixvane_pch_test)
endfunction()

# Every test program, and through their dependencies every program they start: what
# scripts/test builds, so that a first test run waits for no benchmark or preview.
add_custom_target(pixvane_tests)

function(pixvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WHOLE_TIMEOUT;LARGE_PICTURE_TIMEOUT;COST" "SOURCES;LIBS;LABELS;LARGE_PICTURE_CASES" ${ARGN})
  # A directory's label reaches every test in it, the discovered cases too (a list of labels
  # cannot pass through the discovery's properties).
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_property(DIRECTORY PROPERTY LABELS ${module})
  add_executable(${name} ${ARG_SOURCES})
  add_dependencies(pixvane_tests ${name})
  target_compile_options(${name} PRIVATE ${PIXVANE_WARNINGS} ${PIXVANE_TEST_OPTIMIZATION})
  target_link_libraries(${name} PRIVATE pixvane_test_support ${ARG_LIBS})
  pixvane_use_pch(${name} pixvane_pch_test)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  if(NOT ARG_WHOLE_TIMEOUT)
    set(ARG_WHOLE_TIMEOUT 300)
  endif()
  set(shared_props)
  if(ARG_LABELS)
    list(APPEND shared_props LABELS "${ARG_LABELS}")
  endif()
  # The discovered cases get their labels from a file ctest reads after the discovery's own: a list
  # of labels cannot pass through the discovery's properties.
  set(case_labels ${ARG_LABELS} case)
  set(label_cases ${CMAKE_CURRENT_BINARY_DIR}/${name}_case_labels.cmake)
  file(WRITE ${label_cases}
    "foreach(list IN ITEMS ${name}_cases ${name}_large_cases)\n"
    "  if(\${list})\n"
    "    set_tests_properties(\${\${list}} PROPERTIES LABELS \"${case_labels}\")\n"
    "  endif()\n"
    "endforeach()\n")
  set(locks)
  if("x11" IN_LIST ARG_LABELS)
    list(APPEND locks x11_display)
  endif()
  if(ARG_LARGE_PICTURE_CASES)
    if(locks)
      # A discovered case's properties cannot carry a list of locks.
      message(FATAL_ERROR "${name}: a program with large-picture cases cannot also share the display")
    endif()
    if(NOT ARG_LARGE_PICTURE_TIMEOUT)
      set(ARG_LARGE_PICTURE_TIMEOUT 600)
    endif()
    list(JOIN ARG_LARGE_PICTURE_CASES ":" large)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_FILTER "-${large}"
                         TEST_LIST ${name}_cases PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_FILTER "${large}"
                         TEST_LIST ${name}_large_cases
                         PROPERTIES TIMEOUT ${ARG_LARGE_PICTURE_TIMEOUT} RESOURCE_LOCK large_pictures)
    list(APPEND locks large_pictures)
    # The program run whole does the large cases' work besides its own.
    math(EXPR ARG_WHOLE_TIMEOUT "${ARG_WHOLE_TIMEOUT} + ${ARG_LARGE_PICTURE_TIMEOUT}")
  else()
    set(lock_props)
    if(locks)
      set(lock_props RESOURCE_LOCK ${locks})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_LIST ${name}_cases
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${lock_props})
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_cases})
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT ${ARG_WHOLE_TIMEOUT} ${shared_props})
  if(ARG_COST)
    set_tests_properties(${name}.whole PROPERTIES COST ${ARG_COST})
  endif()
  if(locks)
    set_tests_properties(${name}.whole PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()

# pixvane_link_with_lld()
# The test and benchmark programs of the calling folder and those below it link with lld: an edit
# of a module relinks some forty of them, and lld links one in a quarter of ld.bfd's time. The
# program itself keeps the system linker for its packed relative relocations, which lld 14 lacks.
# A tree with shared modules links everything with lld already.
function(pixvane_link_with_lld)
  if(NOT PIXVANE_HAS_LLD OR PIXVANE_SHARED_MODULES)
    return()
  endif()
  get_directory_property(options LINK_OPTIONS)
  list(REMOVE_ITEM options "-Wl,-z,pack-relative-relocs")
  list(APPEND options -fuse-ld=lld)
  set_directory_properties(PROPERTIES LINK_OPTIONS "${options}")
endfunction()

# pixvane_add_group_target(<name> <folder>)
# One target that builds every program and library defined in <folder> and the folders below it.
function(pixvane_add_group_target name folder)
  add_custom_target(${name})
  set(folders ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  while(folders)
    list(POP_FRONT folders dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        add_dependencies(${name} ${target})
      endif()
    endforeach()
    get_property(below DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()

# pixvane_require_window_floor(): no window module includes another but its bases.
include(${CMAKE_CURRENT_LIST_DIR}/WindowFloor.cmake)
# pixvane_require_input_doors(): outside input is taken in through its doors only.
include(${CMAKE_CURRENT_LIST_DIR}/InputDoors.cmake)

# pixvane_require_no_widgets(<module>...)
# Fails the configuration when one of the modules links Qt Widgets, publicly, privately or through
# any library it links, and names the chain that brings it in. The modules below the windows
# (records, stores, the HTTP client, engines, the Photoshop link) are meant to build and be tested
# without a widget; a Widgets link slipping in would make every tool built on them drag the whole
# widget stack along. Run once the whole tree is defined, so every link of every target is known.
function(pixvane_require_no_widgets)
  foreach(module IN LISTS ARGN)
    set_property(GLOBAL PROPERTY pixvane_no_widgets_seen "")
    pixvane_widgets_chain(pixvane_${module} chain)
    if(chain)
      list(JOIN chain " -> " shown)
      message(FATAL_ERROR "pixvane::${module} must not link Qt Widgets, but does: ${shown}")
    endif()
  endforeach()
endfunction()

# pixvane_widgets_chain(<target> <out>)
# The targets from <target> to Qt6::Widgets through their links (LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES, $<LINK_ONLY:...> unwrapped); empty when there is no such chain.
function(pixvane_widgets_chain target out)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(real ${target} ALIASED_TARGET)
  if(real)
    set(target ${real})
  endif()
  if(target STREQUAL "Qt6::Widgets")
    set(${out} ${target} PARENT_SCOPE)
    return()
  endif()
  get_property(seen GLOBAL PROPERTY pixvane_no_widgets_seen)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY pixvane_no_widgets_seen ${target})
  set(links)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
    get_target_property(own ${target} LINK_LIBRARIES)
    if(own)
      list(APPEND links ${own})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    pixvane_widgets_chain("${link}" chain)
    if(chain)
      set(${out} ${target} ${chain} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()
