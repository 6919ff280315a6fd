# Archive built-ins zip and unzip: minizip (compiled from zlib's source package) over zlib, and the
# glue for binary files and DOS times; libdeflate deflates and inflates entries that fit in memory.
include(${CMAKE_CURRENT_LIST_DIR}/minizip.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/libdeflate.cmake)
list(APPEND ZM_BUILTIN_SOURCES builtins/archive.cpp builtins/entrycodec.cpp)
list(APPEND ZM_WIN32_SOURCES platform/arcfile_win32.cpp)
list(APPEND ZM_HOST_SOURCES platform/arcfile_posix.cpp)
list(APPEND ZM_LOGIC_LIBS kit_minizip kit_libdeflate)
