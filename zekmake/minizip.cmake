# minizip.cmake -- zlib and its zip/unzip layer, compiled with optimisation from zlib's Debian source
# package into static libraries of the build tree (scripts/setup.sh fetches the source; nothing of
# it is committed).
#
# Defines kit_zlib (the deflate and inflate streams under minizip) and kit_minizip (zip.c, unzip.c,
# ioapi.c and, for Windows, iowin32.c); KIT_ZLIB names kit_zlib for the benchmarks.
set(KIT_ZLIB_DIR ${CMAKE_SOURCE_DIR}/third_party/zlib-src)
set(KIT_MINIZIP_DIR ${KIT_ZLIB_DIR}/contrib/minizip)
if(NOT EXISTS ${KIT_MINIZIP_DIR}/zip.c)
  message(FATAL_ERROR "minizip source missing in ${KIT_MINIZIP_DIR}: run scripts/setup.sh")
endif()

if(NOT TARGET kit_minizip)
  set(zlib_sources adler32.c crc32.c deflate.c inflate.c inffast.c inftrees.c trees.c zutil.c)
  list(TRANSFORM zlib_sources PREPEND ${KIT_ZLIB_DIR}/)
  add_library(kit_zlib STATIC ${zlib_sources})
  # Third-party code is compiled without our warnings; -O3 is zlib's own choice for its build.
  target_compile_options(kit_zlib PRIVATE -w -O3)
  if(NOT KIT_NATIVE)
    # x86 reads unaligned 16-bit words as fast as aligned ones: the longest-match loop compares two
    # bytes at a time (as Debian builds it for x86). Not natively: the sanitizers reject such reads.
    target_compile_definitions(kit_zlib PRIVATE UNALIGNED_OK)
  endif()
  target_include_directories(kit_zlib SYSTEM PUBLIC ${KIT_ZLIB_DIR})
  set(KIT_ZLIB kit_zlib CACHE INTERNAL "zlib of the build tree")

  # zip.c writes the central header of a new entry into its block before it checks the block: when
  # memory runs out there, it writes through a null pointer. The build compiles a copy that checks
  # first and gives up, as the function does for its other failures.
  file(READ ${KIT_MINIZIP_DIR}/zip.c zip_source)
  set(unchecked "zi->ci.central_header = (char*)ALLOC((uInt)zi->ci.size_centralheader + zi->ci.size_centralExtraFree);")
  string(FIND "${zip_source}" "${unchecked}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "minizip's zip.c has changed: the central header allocation is not where it was")
  endif()
  string(REPLACE "${unchecked}" "${unchecked}\n    if (zi->ci.central_header == NULL) return ZIP_INTERNALERROR;"
         zip_source "${zip_source}")
  file(WRITE ${CMAKE_BINARY_DIR}/minizip/zip.c.new "${zip_source}")
  configure_file(${CMAKE_BINARY_DIR}/minizip/zip.c.new ${CMAKE_BINARY_DIR}/minizip/zip.c COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KIT_MINIZIP_DIR}/zip.c)
  set(sources ${CMAKE_BINARY_DIR}/minizip/zip.c ${KIT_MINIZIP_DIR}/unzip.c ${KIT_MINIZIP_DIR}/ioapi.c)
  if(WIN32)
    list(APPEND sources ${KIT_MINIZIP_DIR}/iowin32.c)
  endif()
  add_library(kit_minizip STATIC ${sources})
  # No encryption: the archives are plain.
  target_compile_definitions(kit_minizip PRIVATE NOCRYPT NOUNCRYPT)
  target_compile_options(kit_minizip PRIVATE -w -O2)
  target_include_directories(kit_minizip SYSTEM PUBLIC ${KIT_MINIZIP_DIR})
  target_link_libraries(kit_minizip PUBLIC kit_zlib)
endif()
