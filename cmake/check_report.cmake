# The end of a source check run as a script: with EXPECTED (a fixture's expected problems, one a
# line) it passes only when exactly those were found; otherwise any problem fails it, headed by
# `what`.
function(report_problems problems what)
  if(DEFINED EXPECTED)
    file(STRINGS "${EXPECTED}" expected)
    if(NOT problems STREQUAL expected)
      list(JOIN problems "\n  " found)
      list(JOIN expected "\n  " wanted)
      message(FATAL_ERROR "found:\n  ${found}\nexpected:\n  ${wanted}")
    endif()
  elseif(problems)
    list(JOIN problems "\n" text)
    message("${text}")
    message(FATAL_ERROR "${what}")
  endif()
endfunction()
