# Archive built-ins zip and unzip: minizip (compiled from zlib's source package) over zlib, and the
# glue for binary files and DOS times.
include(${CMAKE_CURRENT_LIST_DIR}/minizip.cmake)
list(APPEND ZM_BUILTIN_SOURCES builtins/archive.cpp)
list(APPEND ZM_WIN32_SOURCES platform/arcfile_win32.cpp)
list(APPEND ZM_HOST_SOURCES platform/arcfile_posix.cpp)
list(APPEND ZM_LOGIC_LIBS kit_minizip)
