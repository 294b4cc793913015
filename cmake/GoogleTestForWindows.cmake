# GoogleTest for the Windows build: Debian ships its sources (package googletest), which the
# cross compiler builds like any other part of the project. The targets get the names that
# find_package(GTest) gives on the host, so the suites link them the same way.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
foreach(name gtest gtest_main gmock gmock_main)
  add_library(GTest::${name} ALIAS ${name})
endforeach()
