# Fails when a row of a test run in parts (tests/CMakeLists.txt, ORVANE_TEST_SELECTIONS_<test>) is
# in none of them, or a part names no row: the list and the test cannot drift apart.
# Run as: cmake -DTEST_COMMAND=<executable> -DTEST_NAME=<test> -DSELECTIONS=<a;b> -P test_parts.cmake
execute_process(COMMAND ${TEST_COMMAND} ${TEST_NAME} -datatags
  OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_NAME} -datatags failed (${result})")
endif()
# Each line is `<class> <function> [<row>]`; a function without rows is selected by its name.
string(REPLACE "\n" ";" lines "${listed}")
set(rows "")
foreach(line ${lines})
  if(line MATCHES "^[^ ]+ ([^ ]+) (.+)$")
    list(APPEND rows "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[^ ]+ ([^ ]+)$")
    list(APPEND rows "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(unlisted ${rows})
list(REMOVE_ITEM unlisted ${SELECTIONS})
set(unknown ${SELECTIONS})
list(REMOVE_ITEM unknown ${rows})
if(unlisted OR unknown)
  message(FATAL_ERROR "tests/CMakeLists.txt runs ${TEST_NAME} in the parts ${SELECTIONS}; "
    "rows in no part: ${unlisted}; parts of no row: ${unknown}")
endif()
