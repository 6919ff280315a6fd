# Archives: unzip's name rules and damaged archives in both builds; interoperability of the
# shipped zekmake.exe with Info-ZIP and Python's zipfile on real trees, under Wine.
kit_test(zekmake_archive_test SOURCES archive_test.cpp LIBS zekmake_logic)
if(NOT KIT_NATIVE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME zekmake_archive_interop
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/archive_interop.py
              $<TARGET_FILE:zekmake> ${KIT_SCRIPTS}/wine-run.sh)
  set_tests_properties(zekmake_archive_interop PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "WINEPREFIX=${KIT_WINEPREFIX}")
endif()
