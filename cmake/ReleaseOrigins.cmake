# The origins a release build is made for. A development build reads them from the environment
# and defaults to the local service; a release build has only what it was configured with, so a
# release for users must name the real service: https://, and a host that is not this machine.

# Sets <out> to why <origin> cannot be a release build's origin, or to "" when it can.
function(skrivo_release_origin_problem out origin)
  set(problem "")
  if(origin STREQUAL "")
    set(problem "is empty")
  elseif(NOT origin MATCHES "^https://")
    set(problem "is not an https:// origin")
  # An origin is the scheme, the host and maybe a port: no user, path, query or trailing slash.
  elseif(NOT origin MATCHES "^https://([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]+)?$")
    set(problem "is not an origin (https://host or https://host:port, nothing after it)")
  else()
    if(origin MATCHES "^https://(\\[[^]]*\\])")
      set(host "${CMAKE_MATCH_1}")
    else()
      string(REGEX MATCH "^https://([^:]+)" host "${origin}")
      set(host "${CMAKE_MATCH_1}")
    endif()
    string(TOLOWER "${host}" host)
    string(REGEX REPLACE "\\.$" "" host "${host}")
    # Loopback and "any address", in the spellings a resolver takes for them.
    if(host MATCHES "^(.+\\.)?localhost$"
       OR host MATCHES "^127(\\.[0-9]+)*$"
       OR host MATCHES "^0+\\.0+\\.0+\\.0+$"
       OR host MATCHES "^\\[(0*:)*:?0*1\\]$"
       OR host MATCHES "^\\[(0*:)*:?(ffff:)?(127\\.[0-9.]+|0*)\\]$")
      set(problem "names this machine (${host}), not the service")
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# Stops the configure unless SKRIVO_API_ORIGIN and SKRIVO_APP_ORIGIN can both be a release
# build's origins.
function(skrivo_require_release_origins)
  set(problems "")
  foreach(name SKRIVO_API_ORIGIN SKRIVO_APP_ORIGIN)
    skrivo_release_origin_problem(problem "${${name}}")
    if(problem)
      string(APPEND problems "\n  ${name} \"${${name}}\" ${problem}")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "A release build (SKRIVO_DEVELOPMENT_BUILD=OFF) talks only to the Skrivo "
      "service, over https:// to a host that is not this machine:${problems}\n"
      "Give both origins when configuring, e.g. -DSKRIVO_API_ORIGIN=https://api.example.com "
      "-DSKRIVO_APP_ORIGIN=https://app.example.com")
  endif()
endfunction()
