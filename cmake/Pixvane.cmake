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

# pixvane_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# One GoogleTest program; every test case runs as its own process under ctest, so tests that touch
# files or ports stay apart. The shared test main gives each process its own data folder.
function(pixvane_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PIXVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE pixvane_test_support ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30
                       PROPERTIES ${props})
endfunction()
