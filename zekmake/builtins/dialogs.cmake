# Message box, the list and input dialogs, registry values and command-line options. The dialogs are
# resources of zekmake.exe itself (zekmake.rc), added to the program once it is defined.
list(APPEND ZM_BUILTIN_SOURCES builtins/dialogs.cpp)
list(APPEND ZM_WIN32_SOURCES platform/desktop_win32.cpp)
list(APPEND ZM_HOST_SOURCES platform/desktop_posix.cpp)
list(APPEND ZM_WIN32_LIBS user32 advapi32)
if(NOT KIT_NATIVE)
  # A resource in a static library would be dropped by the linker: it belongs to the program.
  cmake_language(DEFER CALL target_sources zekmake PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/zekmake.rc)
endif()
