# File groups, exec, make_tree and delete_tree over real trees and child processes, and portable
# script rows (both builds); the built-ins as scripts run by zekmake.exe under Wine.
kit_exe(zmchild SOURCES zmchild.cpp)
kit_test(zekmake_files_unit_test SOURCES files_unit_test.cpp LIBS zekmake_logic DEPENDS zmchild)
kit_test(zekmake_files_rows_test SOURCES files_rows_test.cpp LIBS zekmake_runner DEPENDS zekmake)
if(NOT KIT_NATIVE)
  kit_test(zekmake_files_test SOURCES files_script_test.cpp LIBS zekmake_runner DEPENDS zekmake zmchild)
  target_compile_definitions(zekmake_files_test PRIVATE EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
