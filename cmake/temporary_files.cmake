# Checks that the tests leave nothing in their temporary folder: what a test or a stand-in makes
# there goes when it ends. Run as the suite's first and last tests (tests/CMakeLists.txt):
#   cmake -DMODE=record -DTEMP_DIR=<folder> -DRECORD=<file> -P temporary_files.cmake
#   cmake -DMODE=check -DTEMP_DIR=<folder> -DRECORD=<file> -P temporary_files.cmake
# The first writes what the folder holds; the second names, as "<name>: left behind", each entry
# of the project's own (orvane*, a test executable's default `<folder>_tests-*`, Qt's `qt_temp-*`)
# that is there now and was not then; any of them fails the check. With -DEXPECTED=<file> the
# check passes only when it names exactly what that file lists, one a line: the tests prove so on
# a small folder and record (tests/temporary_files).

cmake_minimum_required(VERSION 3.25)

if(NOT MODE MATCHES "^(record|check)$" OR NOT DEFINED TEMP_DIR OR NOT DEFINED RECORD)
  message(FATAL_ERROR "usage: -DMODE=record|check -DTEMP_DIR=<folder> -DRECORD=<file>")
endif()
get_filename_component(TEMP_DIR "${TEMP_DIR}" ABSOLUTE)
file(MAKE_DIRECTORY "${TEMP_DIR}")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${TEMP_DIR}" "${TEMP_DIR}/*")
list(SORT entries)

if(MODE STREQUAL "record")
  list(JOIN entries "\n" text)
  file(WRITE "${RECORD}" "${text}\n")
  return()
endif()

file(STRINGS "${RECORD}" recorded)
set(problems "")
foreach(entry ${entries})
  if(entry MATCHES "^(orvane|[a-z0-9_]+_tests-|qt_temp-)" AND NOT entry IN_LIST recorded)
    list(APPEND problems "${entry}: left behind")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
report_problems("${problems}" "the tests left these in ${TEMP_DIR}")
