# Checks of what a user of a release reads: one version everywhere, and a C++ reference that documents
# every public name of include/qvalea/. They run on the build machine only.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(QVALEA_SYSTEM_PYTHON3 NAMES python3 HINTS /usr/bin NO_DEFAULT_PATH)
if(NOT QVALEA_SYSTEM_PYTHON3)
  find_program(QVALEA_SYSTEM_PYTHON3 NAMES python3)
endif()

# The Python package's metadata is read through its setup.py, which needs numpy and setuptools.
set(python_for_metadata "")
if(QVALEA_SYSTEM_PYTHON3)
  execute_process(COMMAND ${QVALEA_SYSTEM_PYTHON3} -c "import numpy, setuptools"
                  RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
  if(missing EQUAL 0)
    set(python_for_metadata ${QVALEA_SYSTEM_PYTHON3})
  endif()
endif()
add_test(NAME version_is_the_same_everywhere
         COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DQVRAND=$<TARGET_FILE:qvrand>
                 -DBINARY_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DPYTHON=${python_for_metadata} -P ${PROJECT_SOURCE_DIR}/cmake/check_version.cmake)

if(QVALEA_SYSTEM_PYTHON3)
  add_test(NAME cpp_reference_documents_every_public_name
           COMMAND ${QVALEA_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check_cpp_reference.py)
endif()
