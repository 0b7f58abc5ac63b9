# The input doors checked again on the sources as they are now (see InputDoors.cmake): the
# configuration checks them once, and a way in added since shows up here.
#   cmake -DSOURCES=<src dir> -P check_input_doors.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/InputDoors.cmake)
if(NOT IS_DIRECTORY "${SOURCES}")
  message(FATAL_ERROR "usage: cmake -DSOURCES=<src dir> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
pixvane_require_input_doors(${SOURCES})
message(STATUS "Outside input is taken in through its doors")
