# File lists and wildcard matching (used by the file groups, deltree, zip); directory enumeration glue.
list(APPEND ZM_BUILTIN_SOURCES builtins/filelist.cpp)
list(APPEND ZM_WIN32_SOURCES platform/dirscan_win32.cpp)
list(APPEND ZM_HOST_SOURCES platform/dirscan_posix.cpp)
