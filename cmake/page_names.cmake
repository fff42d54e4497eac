# Checks the naming rule of pages (docs/architecture.md, "Pages"): every file of
# src/screens sits in the folder of its feature (src/screens/<feature>/); a destination of the
# home screen's navigation is a *Page class in a *_page.h/.cpp pair, its object name
# <lowerCamel>Page, its test tests/screens/<feature>/test_<name>_page.cpp, beside the page's own
# folder, with <Name>PageTest; only the whole-window screens HomeScreen and LoginScreen are
# *Screen. Every test file follows the same rule: tests/<folder>/.../test_<name>.cpp holds the
# test class <Name>Test. Run as a test:
#   cmake -DSOURCE_DIR=<src folder> -DTESTS_DIR=<tests folder> -P page_names.cmake
# Every fault is printed as "<file>: <why>"; any of them fails the check. With -DEXPECTED=<file>
# the check passes only when it finds exactly the faults that file lists, one a line.

cmake_minimum_required(VERSION 3.25)

set(whole_window_screens home_screen login_screen)

foreach(folder SOURCE_DIR TESTS_DIR)
  get_filename_component(${folder} "${${folder}}" ABSOLUTE)
  if(NOT IS_DIRECTORY "${${folder}}/screens")
    message(FATAL_ERROR "${folder} has no screens folder: '${${folder}}'")
  endif()
endforeach()

# CashMovementsPage -> cash_movements_page
function(snake_of name out)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" snake "${name}")
  string(TOLOWER "${snake}" snake)
  set(${out} "${snake}" PARENT_SCOPE)
endfunction()
# cash_movements -> CashMovements
function(pascal_of snake out)
  string(REPLACE "_" ";" parts "${snake}")
  set(pascal "")
  foreach(part ${parts})
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND pascal "${first}${rest}")
  endforeach()
  set(${out} "${pascal}" PARENT_SCOPE)
endfunction()

set(problems "")
file(GLOB stray RELATIVE "${SOURCE_DIR}/.." "${SOURCE_DIR}/screens/*")
foreach(file ${stray})
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/../${file}")
    list(APPEND problems "${file}: lies in no feature folder: move it to src/screens/<feature>/")
  endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}/.." "${SOURCE_DIR}/screens/*/*.h")
list(SORT headers)
set(pages "")
foreach(header ${headers})
  get_filename_component(stem "${header}" NAME_WE)
  get_filename_component(folder "${header}" DIRECTORY)
  if(stem MATCHES "_screen$" AND NOT stem IN_LIST whole_window_screens)
    list(APPEND problems "${header}: a page's files end in _page (only home_screen and login_screen are screens)")
  endif()
  file(STRINGS "${SOURCE_DIR}/../${header}" declarations
       REGEX "^class [A-Za-z0-9_]+( final)? *: *public ")
  set(named_after_file FALSE)
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "^class ([A-Za-z0-9_]+)( final)? *: *public ([A-Za-z0-9_:]+)" _ "${declaration}")
    set(name "${CMAKE_MATCH_1}")
    set(base "${CMAKE_MATCH_3}")
    snake_of("${name}" name_snake)
    if(name_snake STREQUAL stem)
      set(named_after_file TRUE)
    endif()
    if(name MATCHES "Screen$" AND NOT name_snake IN_LIST whole_window_screens)
      list(APPEND problems "${header}: ${name} is a page: its name ends in Page")
    endif()
    if(base STREQUAL "BackOfficePage")
      if(NOT name MATCHES "Page$")
        list(APPEND problems "${header}: ${name} derives BackOfficePage: its name ends in Page")
      elseif(NOT name_snake STREQUAL stem)
        list(APPEND problems "${header}: ${name} lives in ${folder}/${name_snake}.h")
      endif()
    endif()
  endforeach()
  # A page's pair holds the page named after it, and gives it its object name.
  if(stem MATCHES "_page$")
    pascal_of("${stem}" page)
    string(SUBSTRING "${page}" 0 1 first)
    string(SUBSTRING "${page}" 1 -1 rest)
    string(TOLOWER "${first}" first)
    set(object "${first}${rest}")
    set(source "${SOURCE_DIR}/../${folder}/${stem}.cpp")
    list(APPEND pages "${folder}/${stem}")
    if(NOT named_after_file)
      list(APPEND problems "${header}: declares no class ${page}")
    elseif(NOT EXISTS "${source}")
      list(APPEND problems "${header}: has no ${folder}/${stem}.cpp")
    else()
      file(READ "${source}" text)
      if(NOT text MATCHES "((BackOffice|Controller)Page\\([^,()]*,[ \t\r\n]*|setObjectName\\()QStringLiteral\\(\"${object}\"\\)")
        list(APPEND problems "${folder}/${stem}.cpp: ${page}'s object name is ${object}")
      endif()
    endif()
  endif()
endforeach()

# The test files of every folder, as the build takes them; the tests' support holds none, and
# the checks' own fixtures are trees of their own.
file(GLOB_RECURSE tests RELATIVE "${TESTS_DIR}/.." "${TESTS_DIR}/*/test_*.cpp")
list(FILTER tests EXCLUDE REGEX "^[^/]+/(support|page_names|floors)/")
list(SORT tests)
foreach(test ${tests})
  get_filename_component(stem "${test}" NAME_WE)
  string(REGEX REPLACE "^test_" "" tested "${stem}")
  if(test MATCHES "^[^/]+/screens/" AND tested MATCHES "_screen$"
     AND NOT tested IN_LIST whole_window_screens)
    list(APPEND problems "${test}: a page's test is test_<name>_page.cpp")
  endif()
  # A page's test sits in the tests' folder of the page's feature.
  if(test MATCHES "^[^/]+/screens/" AND tested MATCHES "_page$")
    string(REGEX REPLACE "^[^/]+/screens/(.*)/test_([^/]+)\\.cpp$" "src/screens/\\1/\\2" expected
           "${test}")
    if(NOT expected IN_LIST pages)
      list(APPEND problems "${test}: tests no page of its folder (${expected}.h)")
    endif()
  endif()
  pascal_of("${tested}" tested_class)
  file(STRINGS "${TESTS_DIR}/../${test}" classes REGEX "^class ${tested_class}Test ")
  if(NOT classes)
    list(APPEND problems "${test}: its test class is ${tested_class}Test")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
report_problems("${problems}" "pages or tests named against the rule")
