# The release build's origin rule (cmake/ReleaseOrigins.cmake), run in CMake's script mode:
#   cmake -P release_origins_test.cmake
# Each origin of the table is accepted, or refused with its reason; then the configure-time check
# is run as its own CMake process, which must stop on a refused origin and name it.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/ReleaseOrigins.cmake")

if(DEFINED CHECK_ONLY)
  skrivo_require_release_origins()
  return()
endif()

# origin | what the refusal says ("" when the origin is accepted)
set(cases
  "https://api.skrivo.example|"
  "https://skrivo.example:8443|"
  "https://localhost.example.com|"
  "https://[2001:db8::1]|"
  "https://127.example|"
  "|is empty"
  "http://api.skrivo.example|is not an https:// origin"
  "HTTPS://api.skrivo.example|is not an https:// origin"
  "ws://api.skrivo.example|is not an https:// origin"
  "https://api.skrivo.example/|is not an origin"
  "https://api.skrivo.example/v1|is not an origin"
  "https://user@api.skrivo.example|is not an origin"
  "https://api.skrivo.example:|is not an origin"
  "https://localhost|names this machine (localhost)"
  "https://LocalHost:8443|names this machine (localhost)"
  "https://localhost.|names this machine (localhost)"
  "https://skrivo.localhost|names this machine (skrivo.localhost)"
  "https://127.0.0.1:8787|names this machine (127.0.0.1)"
  "https://127.1.2.3|names this machine (127.1.2.3)"
  "https://127.1|names this machine (127.1)"
  "https://0.0.0.0|names this machine (0.0.0.0)"
  "https://[::1]:8787|names this machine ([::1])"
  "https://[0:0:0:0:0:0:0:1]|names this machine"
  "https://[::ffff:127.0.0.1]|names this machine"
  "https://[::]|names this machine ([::])"
)

set(failures "")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} origin)
  math(EXPR after "${bar} + 1")
  string(SUBSTRING "${case}" ${after} -1 expected)
  skrivo_release_origin_problem(problem "${origin}")
  if(expected STREQUAL "" AND NOT problem STREQUAL "")
    string(APPEND failures "\n  \"${origin}\" was refused: ${problem}")
  elseif(NOT expected STREQUAL "")
    string(FIND "${problem}" "${expected}" found)
    if(found EQUAL -1)
      string(APPEND failures "\n  \"${origin}\": expected \"${expected}\", got \"${problem}\"")
    endif()
  endif()
endforeach()

# The configure-time check: both origins must pass, and a refusal names the one that did not.
function(run_check api app out_result out_errors)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DCHECK_ONLY=1 "-DSKRIVO_API_ORIGIN=${api}" "-DSKRIVO_APP_ORIGIN=${app}"
      -P "${CMAKE_CURRENT_LIST_FILE}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()
run_check("https://api.skrivo.example" "https://app.skrivo.example" result errors)
if(NOT result EQUAL 0)
  string(APPEND failures "\n  two https:// origins were refused: ${errors}")
endif()
run_check("https://api.skrivo.example" "http://127.0.0.1:8787" result errors)
if(result EQUAL 0 OR NOT errors MATCHES "SKRIVO_APP_ORIGIN \"http://127.0.0.1:8787\" is not an https:// origin"
   OR errors MATCHES "SKRIVO_API_ORIGIN \"")
  string(APPEND failures "\n  the local service's origin passed, or the refusal did not name it:\n${errors}")
endif()

if(failures)
  message(FATAL_ERROR "Release origins:${failures}")
endif()
message(STATUS "Release origins: every case as expected")
