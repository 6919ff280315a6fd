# The text conversion benchmark (convert_bench.cpp): included by this folder's CMakeLists.txt.
kit_exe(bench_oleaut32_convert SOURCES ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_options(bench_oleaut32_convert PRIVATE -static)   # no winpthread DLL beside it
add_dependencies(bench_oleaut32_convert oleaut32 cellar)
add_custom_target(bench_oleaut32_convert_run
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${KIT_WINEPREFIX} LC_ALL=C.UTF-8
        ${KIT_SCRIPTS}/wine-run.sh ${KIT_BIN}/bench_oleaut32_convert.exe
    DEPENDS bench_oleaut32_convert USES_TERMINAL)
add_dependencies(bench bench_oleaut32_convert_run)
