# qvalea_layer_include_dir(<name> <variable>): the include folder that shows only <name>/.
# qvalea_add_layer(<name> [SOURCES files...] [PUBLIC targets...] [PRIVATE targets...])
# Adds the target qvalea_<name> for the folder <name>/. Its include folder holds one folder, <name>, of
# links to that folder's headers, so "<name>/header.h" resolves for the layer itself and for whatever
# links it, and for nothing else. The folder is a real one, not a link to the source folder: a path
# that climbs out of it ("engines/../host/unicode.h") lands in the include folder, which holds nothing
# but <name>, and never in the source tree (house_rules refuses ".." in an include besides). A layer
# without sources is an interface target.
function(qvalea_layer_include_dir name out)
  set(include_dir ${PROJECT_BINARY_DIR}/layers/${name})
  set(links ${include_dir}/${name})
  if(IS_SYMLINK ${links})
    file(REMOVE ${links})  # a link to the whole folder, as earlier builds made it
  endif()
  file(MAKE_DIRECTORY ${links})
  file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/${name}/*)
  list(FILTER headers EXCLUDE REGEX "\\.(c|cpp)$")
  file(GLOB existing LIST_DIRECTORIES false ${links}/*)
  foreach(link ${existing})
    if(NOT EXISTS ${link})
      file(REMOVE ${link})  # the header is gone
    endif()
  endforeach()
  foreach(header ${headers})
    get_filename_component(file_name ${header} NAME)
    if(NOT EXISTS ${links}/${file_name})
      file(CREATE_LINK ${header} ${links}/${file_name} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${include_dir} PARENT_SCOPE)
endfunction()

function(qvalea_add_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  qvalea_layer_include_dir(${name} include_dir)
  set(target qvalea_${name})
  if(LAYER_SOURCES)
    add_library(${target} OBJECT ${LAYER_SOURCES})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${include_dir}>)
    target_compile_options(${target} PRIVATE ${QVALEA_WARNINGS} ${QVALEA_FP_FLAGS})
    if(NOT name STREQUAL "host")
      # The module: no exceptions or run-time type information, hidden symbols but for the exports.
      target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
      if(NOT WIN32)
        set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
      endif()
    endif()
    target_link_libraries(${target} PUBLIC ${LAYER_PUBLIC} PRIVATE ${LAYER_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${include_dir}>)
    target_link_libraries(${target} INTERFACE ${LAYER_PUBLIC})
  endif()
endfunction()

# qvalea_see_layers(<target> <layer>...): lets a target outside the module include the headers of the
# given layers (and of the layers their headers show) without linking their objects again, for
# targets whose library already holds them.
function(qvalea_see_layers target)
  foreach(layer ${ARGN})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:qvalea_${layer},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
