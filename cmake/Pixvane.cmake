# Shared helpers for the module libraries, their tests and the benchmarks.

set(PIXVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# pixvane_add_library(<module> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Builds src/<module> as the static library pixvane_<module>, reachable as pixvane::<module>.
function(pixvane_add_library module)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(target pixvane_${module})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(pixvane::${module} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${PIXVANE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# pixvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [WHOLE_TIMEOUT s])
# One GoogleTest program; every test case runs as its own process under ctest, so tests that touch
# files or ports stay apart. The shared test main gives each process its own data folder.
# The program also runs whole, as one process (<name>.whole): one process per case hides what a case
# leaves behind for the next (a bus subscription of a destroyed object, a folder, a service).
# Every case carries its module's label, the name of the test folder (`ctest -L '^net$'` runs the
# tests of one module), besides the LABELS given. Programs labelled x11 share one display: they
# take it in turn (focus and window moves would otherwise race between two of them).
function(pixvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;WHOLE_TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # A directory's label reaches every test in it, the discovered cases too (a list of labels
  # cannot pass through the discovery's properties).
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set_property(DIRECTORY PROPERTY LABELS ${module})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PIXVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE pixvane_test_support ${ARG_LIBS})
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
  if("x11" IN_LIST ARG_LABELS)
    list(APPEND shared_props RESOURCE_LOCK x11_display)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${shared_props})
  add_test(NAME ${name}.whole COMMAND ${name})
  set_tests_properties(${name}.whole PROPERTIES TIMEOUT ${ARG_WHOLE_TIMEOUT} ${shared_props})
endfunction()
