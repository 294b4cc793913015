# Compiler settings shared by every target of the project.
option(SKRIVO_DEVELOPMENT_BUILD "Development build: reads origins from the environment, never adds a login item" ON)
option(SKRIVO_CORE_ONLY "Build only the portable core (used for the Windows cross-compile check)" OFF)
option(SKRIVO_WITH_DEVSERVICE "Build the local stand-in of the service" ON)
option(SKRIVO_WITH_WEB "Build the pages with Vite and embed them" ON)
option(SKRIVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(SKRIVO_WITH_TESTS "Build the test programs and register the suites" ON)
set(SKRIVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined or thread")

set(SKRIVO_API_ORIGIN "http://127.0.0.1:8787" CACHE STRING "Origin of the Skrivo API")
set(SKRIVO_APP_ORIGIN "http://127.0.0.1:8787" CACHE STRING "Origin of the Skrivo web app")
# The defaults are the local service, which a release build cannot use.
include("${CMAKE_CURRENT_LIST_DIR}/ReleaseOrigins.cmake")
if(NOT SKRIVO_DEVELOPMENT_BUILD)
  skrivo_require_release_origins()
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Warnings are errors for the project's own code.
add_library(skrivo_warnings INTERFACE)
target_compile_options(skrivo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Werror
  # GCC 12 reports impossible overlaps inside std::string concatenation when optimising.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

if(SKRIVO_SANITIZE)
  add_compile_options(-fsanitize=${SKRIVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SKRIVO_SANITIZE})
  # GCC cannot instrument the fences inside asio's strands and says so for every user of asio;
  # the hand-overs between threads go through mutexes, which ThreadSanitizer does see.
  if(SKRIVO_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Header-only libraries for the cross compiler: it must not search the host's /usr/include,
# so it gets a folder of links to just these.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(SKRIVO_CROSS_INCLUDE "${CMAKE_BINARY_DIR}/cross-include")
  file(MAKE_DIRECTORY "${SKRIVO_CROSS_INCLUDE}")
  foreach(entry nlohmann asio asio.hpp)
    if(NOT EXISTS "${SKRIVO_CROSS_INCLUDE}/${entry}")
      file(CREATE_LINK "/usr/include/${entry}" "${SKRIVO_CROSS_INCLUDE}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${SKRIVO_CROSS_INCLUDE}")
  set(ASIO_INCLUDE_DIR "${SKRIVO_CROSS_INCLUDE}" CACHE PATH "Where asio.hpp is" FORCE)
  add_compile_definitions(_WIN32_WINNT=0x0A00)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
endif()
