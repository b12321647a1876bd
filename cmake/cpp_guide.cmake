# The C++ guide's code blocks are one program, built from docs/cpp-guide.md whenever it changes and run
# as a test, so that the tutorial compiles and does what it says.
find_program(QVALEA_GUIDE_PYTHON3 NAMES python3 REQUIRED)
set(guide ${PROJECT_SOURCE_DIR}/docs/cpp-guide.md)
set(guide_program ${PROJECT_BINARY_DIR}/cpp_guide.cpp)
add_custom_command(OUTPUT ${guide_program}
                   COMMAND ${QVALEA_GUIDE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/cpp_guide_program.py ${guide} ${guide_program}
                   DEPENDS ${guide} ${PROJECT_SOURCE_DIR}/scripts/cpp_guide_program.py
                   COMMENT "The program of docs/cpp-guide.md")
add_executable(cpp_guide ${guide_program})
target_link_libraries(cpp_guide PRIVATE qvalea::streams)
target_compile_options(cpp_guide PRIVATE ${QVALEA_WARNINGS} ${QVALEA_FP_FLAGS})
add_test(NAME cpp_guide_runs COMMAND cpp_guide)
set_tests_properties(cpp_guide_runs PROPERTIES LABELS unit)
