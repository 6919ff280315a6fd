# libdeflate.cmake -- libdeflate, the whole-buffer deflate, inflate and CRC-32 of zip's and unzip's
# in-memory path, compiled with optimisation from its Debian source package into a static library
# of the build tree (scripts/setup.sh fetches the source; nothing of it is committed).
#
# Defines kit_libdeflate. Its faster x86 routines (SSE2, PCLMUL, AVX2, BMI2) are chosen at run time
# from CPUID; entrycodec.cpp keeps that probe away from processors without CPUID.
set(KIT_LIBDEFLATE_DIR ${CMAKE_SOURCE_DIR}/third_party/libdeflate-src)
if(NOT EXISTS ${KIT_LIBDEFLATE_DIR}/libdeflate.h)
  message(FATAL_ERROR "libdeflate source missing in ${KIT_LIBDEFLATE_DIR}: run scripts/setup.sh")
endif()

if(NOT TARGET kit_libdeflate)
  set(sources deflate_compress.c deflate_decompress.c crc32.c utils.c x86/cpu_features.c)
  list(TRANSFORM sources PREPEND ${KIT_LIBDEFLATE_DIR}/lib/)
  add_library(kit_libdeflate STATIC ${sources})
  target_compile_options(kit_libdeflate PRIVATE -w -O2)
  target_include_directories(kit_libdeflate SYSTEM PUBLIC ${KIT_LIBDEFLATE_DIR})
endif()
