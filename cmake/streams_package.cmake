# The C++ library qvalea::streams (the module's objects, the reference host as its built-in host, and
# the qvalea::Stream interface), with install rules, an exported CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(qvalea_streams STATIC api/stream.cpp api/seeds.cpp api/builtin_host.cpp api/method_names.cpp
            api/stream_state.cpp api/distributions.cpp api/location_scale.cpp api/bitgen.cpp api/mersenne_jump.cpp api/stream_positions.cpp api/typed_engines.cpp $<TARGET_OBJECTS:qvalea_host> ${QVALEA_MODULE_OBJECTS})
add_library(qvalea::streams ALIAS qvalea_streams)
set_target_properties(qvalea_streams PROPERTIES EXPORT_NAME streams)
target_include_directories(qvalea_streams
  PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${QVALEA_GENERATED_DIR})
# The library sets streams up through the stream layer and runs them on the reference host, whose
# objects it holds.
qvalea_layer_include_dir(api api_include_dir)
target_include_directories(qvalea_streams PRIVATE ${api_include_dir})
qvalea_see_layers(qvalea_streams stream config core math host)
target_compile_options(qvalea_streams PRIVATE ${QVALEA_WARNINGS} ${QVALEA_FP_FLAGS})
# The interface uses std::span and concepts: every consumer compiles as C++20 at least.
target_compile_features(qvalea_streams PUBLIC cxx_std_20)
target_link_libraries(qvalea_streams PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

if(CMAKE_DL_LIBS)
  set(CMAKE_DL_LIBS_FLAG "-l${CMAKE_DL_LIBS}")
endif()

install(TARGETS qvalea_streams EXPORT qvaleaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/qvalea/stream.hpp include/qvalea/distributions.hpp include/qvalea/state.hpp include/qvalea/bitgen.hpp include/qvalea/seeds.hpp include/qvalea/engines.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qvalea)
install(DIRECTORY include/qvalea/engines DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qvalea FILES_MATCHING PATTERN "*.hpp")
install(TARGETS qvalea qvrand
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT qvaleaTargets NAMESPACE qvalea:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qvalea)
configure_package_config_file(cmake/qvaleaConfig.cmake.in ${PROJECT_BINARY_DIR}/qvaleaConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qvalea)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvaleaConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qvaleaConfig.cmake ${PROJECT_BINARY_DIR}/qvaleaConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qvalea)
configure_file(cmake/qvalea.pc.in ${PROJECT_BINARY_DIR}/qvalea.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qvalea.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
