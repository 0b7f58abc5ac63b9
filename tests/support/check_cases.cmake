# Runs a source check of `cmake -P` form (the window floor's, the input doors') on fixture trees
# and judges each run: the check prints each breach on a line of its own, indented under its rule.
# The including script sets CHECK (the check's script) and CHECK_ARGS (its arguments besides
# -DSOURCES), writes a tree for each case and calls check_tree, and ends with check_cases_end.

# check_tree(<name> <tree> [<expected breach>...])
# Runs the check on <tree>/src. It must fail with exactly the expected breaches, or pass when none
# is expected; a case where it does not is kept for check_cases_end.
function(check_tree name tree)
  set(expected ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCES=${tree}/src ${CHECK_ARGS} -P ${CHECK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCHALL "\n    src/[^\n]*" lines "${output}")
  set(reported)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND reported "${line}")
  endforeach()
  set(verdict)
  if(expected AND code EQUAL 0)
    set(verdict "passed, but must fail")
  elseif(NOT expected AND NOT code EQUAL 0)
    set(verdict "failed, but must pass")
  elseif(NOT "${reported}" STREQUAL "${expected}")
    set(verdict "reported [${reported}], not [${expected}]")
  endif()
  if(verdict)
    set_property(GLOBAL APPEND PROPERTY check_case_failures "${name}: ${verdict}\n${output}")
  endif()
endfunction()

# check_cases_end(<the check's name>)
# Fails naming each case that went wrong, or says that every case went as expected.
function(check_cases_end what)
  get_property(failures GLOBAL PROPERTY check_case_failures)
  if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "${shown}")
  endif()
  message(STATUS "${what}: every case as expected")
endfunction()
