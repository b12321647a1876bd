# Values of the build that the module's version-control record carries: build time (seconds since
# 1970), date text, source identifier and platform tag. Written into a generated header.
string(TIMESTAMP QVALEA_BUILD_TIME "%s" UTC)
string(TIMESTAMP QVALEA_BUILD_DATE "%a %b %d %H:%M:%S UTC %Y" UTC)
execute_process(COMMAND git rev-parse --short=12 HEAD
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE QVALEA_SOURCE_ID OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE QVALEA_GIT_RESULT)
if(NOT QVALEA_GIT_RESULT EQUAL 0 OR QVALEA_SOURCE_ID STREQUAL "")
  set(QVALEA_SOURCE_ID "unversioned")
endif()
if(WIN32)
  set(QVALEA_PLATFORM "X64_WIN")
else()
  set(QVALEA_PLATFORM "LINUX_X64")
endif()
set(QVALEA_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_info.h.in ${QVALEA_GENERATED_DIR}/build_info.h @ONLY)
