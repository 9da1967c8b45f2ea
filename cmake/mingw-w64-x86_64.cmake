# Cross-compiles Tarvix for Windows x64 with Debian's MinGW-w64 (GCC, posix threads).
# `make windows` configures build-windows with this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIX_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW sysroot only; programs (juceaide, pkg-config) and the
# JUCE package itself (module sources, no binaries) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Static runtime: the .exe files and the plug-in need no MinGW DLLs on a Windows machine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests that run a built program go through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

# JUCE's CMake package (module sources only) lives under the build machine's library folder.
if(NOT JUCE_DIR)
  file(GLOB TARVIX_JUCE_PACKAGE_DIRS /usr/lib/*-linux-gnu/cmake/JUCE-*)
  list(GET TARVIX_JUCE_PACKAGE_DIRS 0 TARVIX_JUCE_PACKAGE_DIR)
  set(JUCE_DIR ${TARVIX_JUCE_PACKAGE_DIR} CACHE PATH "JUCE's CMake package")
endif()
