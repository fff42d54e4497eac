# Checks that the CI build fails on a warning (docs/architecture.md, "Build"). Run as a test:
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DCXX=<compiler> -DGENERATOR=<name>
#         [-DMAKE_PROGRAM=<tool>] [-DCOMPILE_COMMANDS=<this build's compile_commands.json>]
#         -P ci_warnings.cmake
# 1. A small project (tests/warnings/fixture) configured with the project's warnings and the cache
#    settings of the `ci` preset builds its quiet file and fails on the one that warns.
# 2. Given the compile commands of a build made with the preset, each of them carries -Werror:
#    no target of the project opted out.

cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE_DIR}/CMakePresets.json" presets)
string(JSON preset_count LENGTH "${presets}" configurePresets)
math(EXPR last "${preset_count} - 1")
set(cache_arguments "")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${index} name)
  if(NOT name STREQUAL "ci")
    continue()
  endif()
  string(JSON variables ERROR_VARIABLE none GET "${presets}" configurePresets ${index} cacheVariables)
  string(JSON variable_count LENGTH "${variables}")
  math(EXPR last_variable "${variable_count} - 1")
  foreach(position RANGE ${last_variable})
    string(JSON key MEMBER "${variables}" ${position})
    string(JSON kind TYPE "${variables}" ${key})
    if(kind STREQUAL "OBJECT")
      string(JSON value GET "${variables}" ${key} value)
      string(JSON type GET "${variables}" ${key} type)
      list(APPEND cache_arguments "-D${key}:${type}=${value}")
    else()
      string(JSON value GET "${variables}" ${key})
      list(APPEND cache_arguments "-D${key}=${value}")
    endif()
  endforeach()
endforeach()
if(NOT cache_arguments)
  message(FATAL_ERROR "CMakePresets.json has no `ci` configure preset with cache variables")
endif()

# Afresh each time: a setting taken out of the preset must not linger in the fixture's cache.
file(REMOVE_RECURSE "${WORK_DIR}")
set(tool_arguments -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}")
if(MAKE_PROGRAM)
  list(APPEND tool_arguments "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/warnings/fixture" -B "${WORK_DIR}"
          ${tool_arguments} "-DORVANE_SOURCE_DIR=${SOURCE_DIR}" ${cache_arguments}
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture does not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}" --target quiet
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the fixture's quiet file does not build:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}" --target warns
  RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(built EQUAL 0 OR NOT output MATCHES "Werror=missing-field-initializers")
  message(FATAL_ERROR "a file with a warning builds with the ci preset's settings:\n${output}")
endif()

if(COMPILE_COMMANDS)
  file(STRINGS "${COMPILE_COMMANDS}" commands REGEX "^[ \t]*\"command\":")
  if(NOT commands)
    message(FATAL_ERROR "no compile commands in ${COMPILE_COMMANDS}")
  endif()
  set(lenient "")
  foreach(command IN LISTS commands)
    if(NOT command MATCHES " -Werror( |\")")
      string(REGEX MATCH "-c [^ \"]+" compiled "${command}")
      list(APPEND lenient "${compiled}")
    endif()
  endforeach()
  if(lenient)
    list(JOIN lenient "\n  " text)
    message(FATAL_ERROR "compiled without -Werror in a build made with the ci preset:\n  ${text}")
  endif()
endif()
