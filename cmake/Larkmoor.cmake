# Shared build helpers.
#
# Sources are collected per folder, so adding a file needs no CMake edit.
# Libraries build as unity batches: keep file-local helper names unique
# within a folder (or put them in a named namespace).

function(larkmoor_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A folder that does not exist yet adds nothing. A library whose folders
# hold headers only is an interface library until its first .cpp arrives
# (the glob reconfigures the build then).
function(larkmoor_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  larkmoor_sources(srcs ${ARG_DIRS})
  set(compiled ${srcs})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    add_library(${name} INTERFACE ${srcs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  if(LARKMOOR_SHARED_LAYERS)
    # Every symbol a layer uses comes from a layer it links.
    add_library(${name} SHARED ${srcs})
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
    # No export macro (every symbol is visible), so the objects match those
    # of the static build in the compiler cache.
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${LARKMOOR_LIBRARY_DIR}" DEFINE_SYMBOL "")
    set_property(GLOBAL APPEND PROPERTY LARKMOOR_SHARED_LAYER_TARGETS ${name})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8 AUTOMOC ON)
endfunction()
