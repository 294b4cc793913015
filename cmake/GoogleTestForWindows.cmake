# GoogleTest for the Windows build: Debian ships its sources (package googletest), which the
# cross compiler builds like any other part of the project. Its build names its targets as
# find_package(GTest) does on the host (GTest::gtest, GTest::gtest_main, GTest::gmock), so the
# suites link them the same way.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
