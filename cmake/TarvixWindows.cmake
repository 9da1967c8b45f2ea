# What the Windows x64 build (MinGW-w64, cross-compiled on Debian) does differently from Linux.
# Included by the top-level CMakeLists.txt when WIN32.

# Audio devices through WASAPI and DirectSound; ASIO needs Steinberg's SDK, which Debian does not
# ship. Debian's JUCE takes FLAC and Ogg Vorbis from the system libraries instead of its bundled
# copies, and Debian builds neither for MinGW, so the Windows build reads and writes WAV and AIFF.
set(TARVIX_WINDOWS_JUCE_DEFINITIONS
  JUCE_WASAPI=1
  JUCE_DIRECTSOUND=1
  JUCE_ASIO=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0)

# Debian's JUCE uses the system zlib (libz-mingw-w64-dev), linked statically like the runtime.
find_library(TARVIX_MINGW_ZLIB NAMES libz.a z REQUIRED)
set(TARVIX_PLATFORM_LIBRARIES ${TARVIX_MINGW_ZLIB})

# CLI11 and nlohmann-json are header-only. Their Debian packages describe /usr/include, which must
# not reach the cross compiler (it would see the Linux C library's headers), so the Windows build
# sees only their own folders.
set(TARVIX_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TARVIX_HOST_HEADERS})
foreach(folder CLI nlohmann)
  if(NOT EXISTS ${TARVIX_HOST_HEADERS}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${TARVIX_HOST_HEADERS}/${folder} SYMBOLIC)
  endif()
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TARVIX_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TARVIX_HOST_HEADERS})

# juce_graphics without libpng and libjpeg: juce-fixes/7.0.5-mingw/juce_graphics says why.
function(tarvix_windows_juce_library target)
  set(fixed ${PROJECT_SOURCE_DIR}/juce-fixes/${JUCE_VERSION}-mingw/juce_graphics/juce_graphics.cpp)
  if(NOT EXISTS ${fixed})
    message(FATAL_ERROR "No MinGW fix of juce_graphics for JUCE ${JUCE_VERSION}")
  endif()
  get_target_property(sources juce_graphics INTERFACE_SOURCES)
  list(TRANSFORM sources REPLACE ".*/juce_graphics/juce_graphics\\.cpp$" ${fixed})
  set_target_properties(juce_graphics PROPERTIES INTERFACE_SOURCES "${sources}")
  set_source_files_properties(${fixed} TARGET_DIRECTORY ${target}
    PROPERTIES INCLUDE_DIRECTORIES ${JUCE_MODULES_DIR}/juce_graphics)
endfunction()
