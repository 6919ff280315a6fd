# kit.cmake -- the few build rules every deliverable shares.
#
#   kit_dll(target MODULE name.dll DEF file.def SOURCES ... [IMPORTS lib ...] [ENTRY symbol])
#       A freestanding 32-bit DLL for the 80486: no C run-time, its own entry point, exports only from
#       the .def file, imports only from the listed import libraries (kernel32, or another kit DLL
#       target). It links the shared support of freestanding/ (kernel declarations, memcpy and the
#       like, the processor checks) and the compiler's static helpers (libgcc).
#   kit_exe(target SOURCES ... [LIBS ...])
#       An ordinary console program on the platform's msvcrt.
#   kit_test(target SOURCES ... [LIBS ...] [ENV VAR=value ...] [DEPENDS target ...])
#       A GoogleTest program: under Wine in the cross build (sharing one prefix and wineserver),
#       natively with the sanitizers in the native build.
#   kit_fuzz(name SOURCES ... [LIBS ...] [ARGS ...])
#       A libFuzzer target (fuzz preset only) with its corpus in fuzz/corpus/NAME: the fuzz target
#       runs it for KIT_FUZZ_RUNS executions; ctest runs a short smoke pass over the corpus. ARGS
#       are further libFuzzer options for both (-close_fd_mask=3 for a target that prints).
#   kit_copy_as(target new_file_name)
#       Places a copy of a built binary beside it under another name (a renamed DLL that Wine's
#       loader does not confuse with its own module of the real name).
#
# Everything built lands in ${KIT_BIN}, so programs and tests find the kit's DLLs beside them.

set(KIT_BIN ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${KIT_BIN})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${KIT_BIN})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 11)
set(KIT_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(KIT_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts)

option(KIT_FUZZ "With KIT_NATIVE: build the libFuzzer targets (clang) instead of the unit tests" OFF)
option(KIT_TSAN "With KIT_NATIVE: build the threaded logic's tests under ThreadSanitizer (clang)" OFF)

if(KIT_NATIVE AND KIT_TSAN)
  # ThreadSanitizer cannot share a binary with AddressSanitizer: a build of its own.
  set(KIT_SANITIZE -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${KIT_SANITIZE} -Wall -Wextra)
  add_link_options(${KIT_SANITIZE})
elseif(KIT_NATIVE)
  set(KIT_SANITIZE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(KIT_FUZZ)
    list(APPEND KIT_SANITIZE -fsanitize=fuzzer-no-link)
  endif()
  add_compile_options(${KIT_SANITIZE} -Wall -Wextra)
  add_link_options(${KIT_SANITIZE})
else()
  # Tests and tools run under Wine; the emulator wrapper pins the project-local prefix.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_SCRIPTS}/wine-run.sh)
  add_compile_options(-Wall -Wextra)
endif()

# The libraries that run under the extender: no run-time, and code for the 80486 (the compiler's
# default for the target is the i686, whose CMOV the 486 lacks), tuned for later processors (not
# "generic", which writes a trailing-zero count as TZCNT's encoding). The assembler refuses what the
# 486 lacks in inline and hand-written assembly too; freestanding/cpu.cpp alone may use more.
set(KIT_486_FLAGS -march=i486 -mtune=i686 -Wa,-march=i486)
set(KIT_FREESTANDING_FLAGS -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -fno-stack-protector -fno-builtin -O2 ${KIT_486_FLAGS})

function(kit_dll target)
  cmake_parse_arguments(A "" "MODULE;DEF;ENTRY" "SOURCES;IMPORTS" ${ARGN})
  if(NOT A_ENTRY)
    set(A_ENTRY _DllMain@12)
  endif()
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" out ${A_MODULE})
  add_library(${target} SHARED ${A_SOURCES} ${A_DEF})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${out} PREFIX "" SUFFIX ".dll"
      IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
  target_compile_options(${target} PRIVATE ${KIT_FREESTANDING_FLAGS})
  # The processor flags again for the link, where link-time optimisation writes the code.
  target_link_options(${target} PRIVATE ${KIT_486_FLAGS} -nostdlib -nostartfiles -Wl,--kill-at -Wl,-e,${A_ENTRY}
      -Wl,--enable-stdcall-fixup -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--enable-reloc-section)
  target_link_libraries(${target} PRIVATE ${A_IMPORTS} kit_freestanding gcc)
  set_property(GLOBAL APPEND PROPERTY KIT_DLLS ${target})  # for the disassembly scan (tests/audit)
endfunction()

function(kit_exe target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  if(NOT KIT_NATIVE)
    # Fully static run-time support: the posix-thread compilers would otherwise import libwinpthread-1.dll.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
  endif()
endfunction()

function(kit_test target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
  if(KIT_FUZZ)
    # The fuzz build runs fuzz targets only; the target exists (unbuilt) so its settings still apply.
    add_executable(${target} EXCLUDE_FROM_ALL ${A_SOURCES})
    return()
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} kit_gtest_main)
  if(A_DEPENDS)
    add_dependencies(${target} ${A_DEPENDS})
  endif()
  add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${KIT_BIN})
  if(NOT KIT_NATIVE)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine
        ENVIRONMENT "WINEPREFIX=${KIT_WINEPREFIX};${A_ENV}")
  elseif(A_ENV)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${A_ENV}")
  endif()
endfunction()

function(kit_copy_as target name)
  add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${KIT_BIN}/${name})
endfunction()

set(KIT_FUZZ_RUNS 10000000 CACHE STRING "Executions per fuzz target for the fuzz build target")
set(KIT_FUZZ_SMOKE_SECONDS 10 CACHE STRING "Seconds per fuzz target in the test suite's smoke pass")

function(kit_fuzz name)
  if(NOT KIT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${A_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  # New inputs go to the build tree's corpus (libFuzzer writes into the first directory); the
  # committed seeds are read, never rewritten, by the fuzz target and the smoke pass alike.
  file(MAKE_DIRECTORY ${work})
  add_custom_target(fuzz_run_${name}
      COMMAND fuzz_${name} -runs=${KIT_FUZZ_RUNS} -print_final_stats=1 ${A_ARGS} ${work} ${corpus}
      DEPENDS fuzz_${name} USES_TERMINAL)
  add_dependencies(fuzz fuzz_run_${name})
  add_test(NAME fuzz_smoke_${name}
      COMMAND fuzz_${name} -max_total_time=${KIT_FUZZ_SMOKE_SECONDS} -print_final_stats=1 ${A_ARGS} ${work} ${corpus})
endfunction()
