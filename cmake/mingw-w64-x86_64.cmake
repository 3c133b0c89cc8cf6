# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix flavour, whose libstdc++ has std::thread).
# Everything is linked statically, so the programs run under Wine or on Windows without extra DLLs.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DOVEX_BUILD_UI=OFF
# With the windows: -DOVEX_QT_WINDOWS_DIR=<Qt for Windows> -DQT_HOST_PATH=/usr (moc and the other host tools).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ovex_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ovex_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ovex_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${ovex_mingw_triple}-windres)

# OVEX_QT_WINDOWS_DIR: Qt for Windows built by scripts/build_qt_windows.sh, when the windows are built too.
set(CMAKE_FIND_ROOT_PATH /usr/${ovex_mingw_triple} ${OVEX_QT_WINDOWS_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through Wine: ctest, and GoogleTest's test discovery.
find_program(OVEX_WINE wine)
if(OVEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${OVEX_WINE})
endif()

# SimpleIni is one header; Debian puts it among the Linux headers, which must stay out of this build, so it
# is used from a copy of its own.
set(ovex_cross_include ${CMAKE_BINARY_DIR}/cross-include)
if(EXISTS /usr/include/SimpleIni.h AND NOT EXISTS ${ovex_cross_include}/SimpleIni.h)
    file(COPY /usr/include/SimpleIni.h DESTINATION ${ovex_cross_include})
endif()
set(SIMPLEINI_INCLUDE_DIR ${ovex_cross_include} CACHE PATH "Folder holding SimpleIni.h")
