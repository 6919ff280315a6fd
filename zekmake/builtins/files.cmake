# File and directory built-ins; their glue (files, directories, environment, child processes) also
# serves the file groups, and starts programs through the kit's shared childproc helpers.
list(APPEND ZM_BUILTIN_SOURCES builtins/files.cpp)
list(APPEND ZM_WIN32_SOURCES platform/fsys_win32.cpp)
list(APPEND ZM_WIN32_LIBS kit_childproc)
list(APPEND ZM_HOST_SOURCES platform/fsys_posix.cpp)
