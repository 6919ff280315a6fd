# File lists: wildcard table and real directory trees, in both builds.
kit_test(zekmake_filelist_test SOURCES filelist_test.cpp LIBS zekmake_logic)
