# Checks that the includes of src/ climb one way (docs/architecture.md, "Floors"): a file
# includes files of its own floor and of the floors below it, never of a floor above, and the
# core library's floors include no Qt Widgets header. Run as a test:
#   cmake -DSOURCE_DIR=<src folder> -DWIDGETS_HEADERS=<QtWidgets header folder> -P include_floors.cmake
# Every offending include is printed as "<file>: <why>"; any of them fails the check. With
# -DEXPECTED=<file> the check passes only when it finds exactly the problems that file lists, one
# a line: the tests prove so on a small tree built to break every rule once.

cmake_minimum_required(VERSION 3.25)

# Lowest first. main.cpp, alone at the top, is the floor "main".
set(floors core models platform services api app theme widgets platform_ui changes screens main)
# The floors of the core library, which never links Qt Widgets.
set(core_library_floors core models platform services api app)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()
set(widget_headers "")
if(WIDGETS_HEADERS)
  file(GLOB widget_headers RELATIVE "${WIDGETS_HEADERS}" "${WIDGETS_HEADERS}/*")
  if(NOT widget_headers)
    message(FATAL_ERROR "no Qt Widgets headers in '${WIDGETS_HEADERS}'")
  endif()
endif()

function(floor_of relative out)
  if(relative STREQUAL "main.cpp")
    set(${out} main PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "^[^/]+" top "${relative}")
  if(NOT relative MATCHES "/" OR NOT top IN_LIST floors)
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} ${top} PARENT_SCOPE)
  endif()
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
foreach(source ${sources})
  floor_of("${source}" floor)
  if(NOT floor)
    list(APPEND problems "${source}: lies on no floor: give its folder a place in cmake/include_floors.cmake")
    continue()
  endif()
  list(FIND floors ${floor} rank)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      floor_of("${included}" target)
      # A name without a floor is a neighbour in the same folder (moc output, for one).
      if(target)
        list(FIND floors ${target} target_rank)
        if(target_rank GREATER rank)
          list(APPEND problems "${source}: ${floor} includes ${included}, a floor above it (${target})")
        endif()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>" AND floor IN_LIST core_library_floors)
      set(included "${CMAKE_MATCH_1}")
      get_filename_component(name "${included}" NAME)
      if(included MATCHES "^QtWidgets(/|$)" OR name IN_LIST widget_headers)
        list(APPEND problems "${source}: ${floor} is in the core library, which never uses Qt Widgets (${included})")
      endif()
    endif()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
report_problems("${problems}" "includes that run against the floors")
