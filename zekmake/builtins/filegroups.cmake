# File groups and exec; exec waits with WaitForInputIdle, which lives in the system's USER32.
list(APPEND ZM_BUILTIN_SOURCES builtins/filegroups.cpp)
list(APPEND ZM_WIN32_LIBS user32)
