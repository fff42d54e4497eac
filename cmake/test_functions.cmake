# Adds the test `<test>[<function>]` for each function that the test itself lists (-functions),
# so that no function of the file is left out. ctest includes this whenever it reads the tests
# (tests/CMakeLists.txt names the files as TEST_INCLUDE_FILES). Each needs the ctest `fixture`.
function(orvane_add_function_tests cmake command test environment timeout fixture)
  execute_process(COMMAND ${cmake} -E env ${environment} ${command} ${test} -functions
    OUTPUT_VARIABLE listed ERROR_QUIET RESULT_VARIABLE result)
  string(REGEX MATCHALL "[^\n]+" functions "${listed}")
  list(FILTER functions INCLUDE REGEX "^[A-Za-z_][A-Za-z0-9_]*\\(\\)$")
  list(TRANSFORM functions REPLACE "\\(\\)$" "")
  if(NOT result EQUAL 0 OR NOT functions)
    # Not built, or unable to list its functions: the whole test, which then fails as it does.
    add_test("${test}" ${command} ${test})
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${timeout}
      FIXTURES_REQUIRED ${fixture})
    return()
  endif()
  foreach(function ${functions})
    add_test("${test}[${function}]" ${command} ${test} ${function})
    set_tests_properties("${test}[${function}]" PROPERTIES
      ENVIRONMENT "${environment}" TIMEOUT ${timeout} FIXTURES_REQUIRED ${fixture})
  endforeach()
endfunction()
