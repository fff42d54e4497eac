# Checks that the client's own files link what they use (docs/architecture.md, "Floors"), read
# from their direct dependencies (readelf's NEEDED entries; what a library pulls in itself, as Qt
# Pdf pulls in Qt Network, is out of our hands): none links Qt Network or Qt Svg, and the core
# links libcurl and libcups as ordinary libraries and never Qt Widgets. Run as a test:
#   cmake -DREADELF=<readelf> -DCLIENT=<orvane_pos> -DUI=<liborvane_ui.so>
#         -DCORE=<liborvane_core.so> -P client_libraries.cmake
# Any of CLIENT, UI and CORE may be left out. Every fault is printed as "<file name>: <why>"; any
# of them fails the check. With -DEXPECTED=<file> the check passes only when it finds exactly the
# faults that file lists, one a line: the tests prove so on a small library built to break each
# rule (tests/client_libraries).

cmake_minimum_required(VERSION 3.25)

if(NOT READELF)
  message(FATAL_ERROR "READELF names no program")
endif()

function(needed_by file out)
  execute_process(COMMAND "${READELF}" -d "${file}" OUTPUT_VARIABLE dynamic
    ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" entries "${dynamic}")
  list(TRANSFORM entries REPLACE "^.*\\[(.*)\\].*$" "\\1")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(part CLIENT UI CORE)
  if(NOT DEFINED ${part})
    continue()
  endif()
  needed_by("${${part}}" needed)
  get_filename_component(name "${${part}}" NAME)
  set(refused "Network|Svg")
  if(part STREQUAL "CORE")
    set(refused "Network|Svg|Widgets")
  endif()
  foreach(library ${needed})
    if(library MATCHES "^libQt6(${refused})\\.")
      list(APPEND problems "${name}: links ${library}")
    endif()
  endforeach()
  if(part STREQUAL "CORE")
    foreach(wanted curl cups)
      set(found ${needed})
      list(FILTER found INCLUDE REGEX "^lib${wanted}\\.so")
      if(NOT found)
        list(APPEND problems "${name}: does not link lib${wanted}")
      endif()
    endforeach()
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
report_problems("${problems}" "the client's files link against the rule")
