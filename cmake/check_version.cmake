# Checks that every place a user reads the version shows the one in project(): qvrand --version, the
# module's version-control record (through qvrand info), qvalea.pc, the CMake package's version file,
# the changelog's heading and the Python package's metadata. Run by CTest as
#   cmake -DVERSION=... -DQVRAND=... -DBINARY_DIR=... -DSOURCE_DIR=... [-DPYTHON=...] -P check_version.cmake
set(failures "")

function(expect_in what text pattern)
  string(FIND "${text}" "${pattern}" position)
  if(position EQUAL -1)
    string(STRIP "${pattern}" shown)
    set(failures "${failures}\n  ${what} does not show '${shown}'" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND ${QVRAND} --version OUTPUT_VARIABLE text ERROR_VARIABLE text)
expect_in("qvrand --version" "${text}" "qvrand ${VERSION} (")

execute_process(COMMAND ${QVRAND} info OUTPUT_VARIABLE text ERROR_VARIABLE text)
expect_in("the module's product build" "${text}" "\"QVALEA ${VERSION}+")
expect_in("the module's component build" "${text}" "\"${VERSION}+")

file(READ ${BINARY_DIR}/qvalea.pc text)
expect_in("qvalea.pc" "${text}" "\nVersion: ${VERSION}\n")

file(READ ${BINARY_DIR}/qvaleaConfigVersion.cmake text)
expect_in("qvaleaConfigVersion.cmake" "${text}" "set(PACKAGE_VERSION \"${VERSION}\")")

file(READ ${SOURCE_DIR}/CHANGELOG.md text)
expect_in("CHANGELOG.md" "${text}" "\n## [${VERSION}] - ")

if(PYTHON)
  execute_process(COMMAND ${PYTHON} setup.py --version WORKING_DIRECTORY ${SOURCE_DIR}/python
                  OUTPUT_VARIABLE text ERROR_QUIET)
  expect_in("the Python package's version" "${text}" "${VERSION}\n")
endif()

if(failures)
  message(FATAL_ERROR "The version ${VERSION} is not carried everywhere:${failures}")
endif()
message(STATUS "version ${VERSION} everywhere")
