# Checks that nothing swallows ObjectGone (docs/architecture.md, "After a wait"): guarded() ends a
# coroutine whose object went with ObjectGone, so a handler that took it and went on would go on
# with a dead object. Run as a test:
#   cmake -DSOURCE_DIR=<src folder> -P guarded_waits.cmake
# The rule: a handler that takes ObjectGone (`catch (...)`, or one that names it) after a `try`
# whose block holds a wait that may end with ObjectGone lets it through: it rethrows (`throw;`),
# or an earlier handler of the same `try` takes ObjectGone and rethrows it. A wait that may end
# with ObjectGone is, in the floors of the widgets (theme and above), any `co_await`: a widget's
# coroutines all wait through guarded(), so any of its tasks may end so; in the core library's
# floors, where only the controller guards itself, a `try` block that awaits and names
# guarded(). Left out are the project's own forms, which take every failure on purpose (listed
# below); orNothing and its kin stay safe inside a guarded() wait of the same object.
# Every offending handler is printed as "<file>:<line>: <why>"; any of them fails the check. With
# -DEXPECTED=<file> the check passes only when it finds exactly the problems that file lists, one
# a line: the tests prove so on a small tree built to break the rule in each way.
# Read as tokens without a compiler: comments and literals are skipped (a raw string's delimiter
# is not matched to its end), and a `co_await` in a lambda inside a `try` counts for the `try`.

cmake_minimum_required(VERSION 3.25)

set(core_library_floors core models platform services api app)
# guarded.h and fireAndForget are the forms themselves; the change operation holds its page and
# dialog in pointers of its own and looks at them after every step it awaits, so a step that
# ended because its page went ends the change there.
set(own_forms core/guarded.h widgets/fire_and_forget.h
  changes/change_operation.h changes/change_operation.cpp)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()

set(word "[A-Za-z0-9_]")
set(space "[ \t\r\n]*")
# One regular expression reads the file from left to right: comments and literals come first so
# that what they hold is never taken for code.
set(token_patterns
  "//[^\n]*"
  "/\\*([^*]|\\*+[^*/])*\\*+/"
  "R\"${word}*\\(([^)]|\\)+[^)\"A-Za-z0-9_])*\\)+${word}*\""
  "\"([^\"\\\\\n]|\\\\.)*\""
  "'([^'\\\\\n]|\\\\.)*'"
  "[^A-Za-z0-9_]try${space}{"
  "catch${space}\\([^)]*\\)${space}{"
  "[{}]"
  "co_await"
  "[^A-Za-z0-9_]guarded${space}\\("
  "@rethrow@"
  "\n")
list(JOIN token_patterns "|" token_pattern)

set(problems "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
foreach(source ${sources})
  if(source IN_LIST own_forms)
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${source}" text)
  string(FIND "${text}" "catch" has_catch)
  string(FIND "${text}" "co_await" has_wait)
  if(has_catch EQUAL -1 OR has_wait EQUAL -1)
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top "${source}")
  set(in_core OFF)
  if(source MATCHES "/" AND top IN_LIST core_library_floors)
    set(in_core ON)
  endif()
  # Semicolons and brackets would split or join CMake's list of tokens; neither is read here but
  # in a rethrow, which is marked first.
  string(REGEX REPLACE "([^A-Za-z0-9_])throw${space};" "\\1@rethrow@" text "${text}")
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX MATCHALL "${token_pattern}" tokens "${text}")

  set(line 1)
  # One entry per open brace: "other", "try" or "handler"; a try's or a handler's facts are kept
  # in variables named by its depth.
  set(kinds "")
  set(depth 0)
  # The try whose handlers may follow: the depth its block had, while nothing else came since.
  set(after_try "")
  foreach(token IN LISTS tokens)
    if(token STREQUAL "\n")
      math(EXPR line "${line} + 1")
      continue()
    endif()
    string(REGEX MATCHALL "\n" breaks "${token}")
    list(LENGTH breaks break_count)
    if(token MATCHES "^(//|/\\*|R?\"|')")
      math(EXPR line "${line} + ${break_count}")
      continue()
    endif()
    set(opening "")
    if(token MATCHES "try${space}{$")
      set(opening try)
    elseif(token MATCHES "^catch${space}\\(([^)]*)\\)")
      set(declaration "${CMAKE_MATCH_1}")
      if(after_try STREQUAL "")
        # A handler of a function-try-block: not read.
        set(opening other)
      else()
        set(opening handler)
      endif()
    elseif(token STREQUAL "{")
      set(opening other)
    endif()
    if(opening)
      set(try_depth "${after_try}")
      set(after_try "")
      math(EXPR depth "${depth} + 1")
      list(APPEND kinds ${opening})
      if(opening STREQUAL "try")
        set(awaits_${depth} OFF)
        set(names_guarded_${depth} OFF)
        set(gone_passes_${depth} OFF)
      elseif(opening STREQUAL "handler")
        set(handler_try_${depth} ${try_depth})
        set(handler_line_${depth} ${line})
        set(handler_declaration_${depth} "${declaration}")
        set(rethrows_${depth} OFF)
      endif()
    elseif(token STREQUAL "}")
      set(after_try "")
      if(depth EQUAL 0)
        message(FATAL_ERROR "${source}:${line}: a brace closes that never opened")
      endif()
      list(POP_BACK kinds kind)
      if(kind STREQUAL "try")
        set(after_try ${depth})
      elseif(kind STREQUAL "handler")
        set(try ${handler_try_${depth}})
        set(after_try ${try})
        string(STRIP "${handler_declaration_${depth}}" declaration)
        set(takes_gone OFF)
        if(declaration STREQUAL "..." OR declaration MATCHES "(^|[^A-Za-z0-9_])ObjectGone([^A-Za-z0-9_]|$)")
          set(takes_gone ON)
        endif()
        set(may_end_gone ${awaits_${try}})
        if(in_core AND NOT names_guarded_${try})
          set(may_end_gone OFF)
        endif()
        if(takes_gone AND may_end_gone AND NOT gone_passes_${try})
          if(rethrows_${depth})
            set(gone_passes_${try} ON)
          else()
            list(APPEND problems "${source}:${handler_line_${depth}}: catch (${declaration}) takes ObjectGone after a wait and goes on: rethrow it, or take the failure inside guarded() with orNothing, succeeded, failureOf or resultOrFailure")
          endif()
        endif()
      endif()
      math(EXPR depth "${depth} - 1")
    else()
      set(after_try "")
      # A wait or a guard belongs to every try it stands in, a rethrow to the innermost handler.
      set(level 0)
      set(innermost_handler "")
      foreach(kind IN LISTS kinds)
        math(EXPR level "${level} + 1")
        if(kind STREQUAL "try")
          if(token STREQUAL "co_await")
            set(awaits_${level} ON)
          elseif(token MATCHES "guarded")
            set(names_guarded_${level} ON)
          endif()
        elseif(kind STREQUAL "handler")
          set(innermost_handler ${level})
        endif()
      endforeach()
      if(token STREQUAL "@rethrow@" AND innermost_handler)
        set(rethrows_${innermost_handler} ON)
      endif()
    endif()
    math(EXPR line "${line} + ${break_count}")
  endforeach()
  if(NOT depth EQUAL 0)
    message(FATAL_ERROR "${source}: ${depth} braces never close")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/check_report.cmake)
report_problems("${problems}" "handlers that swallow ObjectGone after a guarded wait")
