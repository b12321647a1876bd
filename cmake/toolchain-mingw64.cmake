# Cross build for 64-bit Windows with MinGW-w64. The -posix compilers carry the winpthreads threading
# model, which std::thread and std::mutex need. Tests run under Wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QVALEA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QVALEA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QVALEA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QVALEA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QVALEA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and the DLL carry their runtime (libgcc, libstdc++, winpthreads) so that they import
# only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs run under Wine: ctest and gtest discovery go through this wrapper, with a Wine prefix of
# their own inside the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
