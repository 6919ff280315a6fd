# minizip.cmake -- zlib's zip/unzip layer, compiled from zlib's Debian source package into a static
# library of the build tree (scripts/setup.sh fetches the source; nothing of it is committed).
#
# Defines the target kit_minizip (zip.c, unzip.c, ioapi.c and, for Windows, iowin32.c), linked with the
# static zlib of the cross toolchain or the host's zlib in the native build.
set(KIT_MINIZIP_DIR ${CMAKE_SOURCE_DIR}/third_party/zlib-src/contrib/minizip)
if(NOT EXISTS ${KIT_MINIZIP_DIR}/zip.c)
  message(FATAL_ERROR "minizip source missing in ${KIT_MINIZIP_DIR}: run scripts/setup.sh")
endif()

if(NOT TARGET kit_minizip)
  set(sources ${KIT_MINIZIP_DIR}/zip.c ${KIT_MINIZIP_DIR}/unzip.c ${KIT_MINIZIP_DIR}/ioapi.c)
  if(WIN32)
    list(APPEND sources ${KIT_MINIZIP_DIR}/iowin32.c)
    find_library(KIT_ZLIB NAMES libz.a REQUIRED)   # libz-mingw-w64-dev, searched in the MinGW sysroot
  else()
    find_library(KIT_ZLIB NAMES z REQUIRED)
  endif()
  add_library(kit_minizip STATIC ${sources})
  # No encryption: the archives are plain; third-party code is compiled without our warnings.
  target_compile_definitions(kit_minizip PRIVATE NOCRYPT NOUNCRYPT)
  target_compile_options(kit_minizip PRIVATE -w -O2)
  target_include_directories(kit_minizip SYSTEM PUBLIC ${KIT_MINIZIP_DIR})
  target_link_libraries(kit_minizip PUBLIC ${KIT_ZLIB})
endif()
