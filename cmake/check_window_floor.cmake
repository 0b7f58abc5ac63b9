# The window floor checked again on the sources as they are now (see WindowFloor.cmake): the
# configuration checks it once, and an include added since shows up here.
#   cmake -DSOURCES=<src dir> -DWINDOWS=<module,...> -DBASES=<module=base,...> -P check_window_floor.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/WindowFloor.cmake)
string(REPLACE "," ";" windows "${WINDOWS}")
string(REPLACE "," ";" bases "${BASES}")
if(NOT IS_DIRECTORY "${SOURCES}" OR NOT windows)
  message(FATAL_ERROR "usage: cmake -DSOURCES=<src dir> -DWINDOWS=<module,...> -DBASES=<module=base,...> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
pixvane_require_window_floor(${SOURCES} "${windows}" "${bases}")
message(STATUS "No window module includes another but its bases")
