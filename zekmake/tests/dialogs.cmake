# Dialogs, registry and options: tables and scripts in both builds (readreg under Wine only); the
# message box and both dialogs in a real window under Xvfb, driven with xdotool.
kit_test(zekmake_dialogs_test SOURCES dialogs_test.cpp LIBS zekmake_logic zekmake_runner DEPENDS zekmake)
if(NOT KIT_NATIVE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME zekmake_dialogs_interactive
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/dialogs_interactive.py
              $<TARGET_FILE:zekmake> ${KIT_SCRIPTS}/wine-run.sh ${CMAKE_BINARY_DIR}/artefacts/dialogs)
  set_tests_properties(zekmake_dialogs_interactive PROPERTIES FIXTURES_REQUIRED wine
      ENVIRONMENT "WINEPREFIX=${KIT_WINEPREFIX}")
endif()
