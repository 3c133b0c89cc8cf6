# GoogleTest for a cross build, compiled from Debian's sources (the installed libraries are for Linux).
# Gives the same GTest::gtest, GTest::gmock and GTest::gtest_main targets as find_package(GTest).
set(ovex_googletest_source /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ovex_googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
