# The C++ library qvalea::streams (the module's objects, the reference host as its built-in host, and
# the qvalea::Stream interface), with install rules, an exported CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library: the C++ interface over the module's objects and the reference host's. Every program of
# this tree links the static one, which also shows the tests the layers beneath; with BUILD_SHARED_LIBS
# the shared one (versioned soname, the module's symbols hidden, only qvalea:: and the host exported)
# is what gets installed and exported as qvalea::streams instead.
set(QVALEA_STREAMS_SOURCES api/stream.cpp api/seeds.cpp api/builtin_host.cpp api/method_names.cpp api/stream_state.cpp
    api/distributions.cpp api/location_scale.cpp api/bitgen.cpp api/mersenne_jump.cpp api/stream_positions.cpp
    api/typed_engines.cpp api/exchange_partner.cpp)
function(qvalea_streams_library target type)
  add_library(${target} ${type} ${QVALEA_STREAMS_SOURCES} $<TARGET_OBJECTS:qvalea_host> ${QVALEA_MODULE_OBJECTS})
  set_target_properties(${target} PROPERTIES EXPORT_NAME streams OUTPUT_NAME qvalea_streams)
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${QVALEA_GENERATED_DIR})
  # The library sets streams up through the stream layer and runs them on the reference host, whose
  # objects it holds.
  qvalea_layer_include_dir(api api_include_dir)
  target_include_directories(${target} PRIVATE ${api_include_dir})
  qvalea_see_layers(${target} stream config core math host perm)
  target_compile_options(${target} PRIVATE ${QVALEA_WARNINGS} ${QVALEA_FP_FLAGS})
  # The interface uses std::span and concepts: every consumer compiles as C++20 at least.
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

qvalea_streams_library(qvalea_streams STATIC)
add_library(qvalea::streams ALIAS qvalea_streams)
set(QVALEA_INSTALLED_STREAMS qvalea_streams)
if(BUILD_SHARED_LIBS)
  qvalea_streams_library(qvalea_streams_shared SHARED)
  set_target_properties(qvalea_streams_shared PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
    WINDOWS_EXPORT_ALL_SYMBOLS ON)
  set(QVALEA_INSTALLED_STREAMS qvalea_streams_shared)
endif()

if(CMAKE_DL_LIBS)
  set(CMAKE_DL_LIBS_FLAG "-l${CMAKE_DL_LIBS}")
endif()

install(TARGETS ${QVALEA_INSTALLED_STREAMS} EXPORT qvaleaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/qvalea/stream.hpp include/qvalea/distributions.hpp include/qvalea/state.hpp include/qvalea/bitgen.hpp
              include/qvalea/engines.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qvalea)
# The engine types: the typed engines are made of them, and Stream's inline paths use them.
install(DIRECTORY include/qvalea/engines/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qvalea/engines FILES_MATCHING PATTERN "*.hpp")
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
