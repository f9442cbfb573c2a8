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
  # Whether it links Qt, itself or through a layer it links: only then do its
  # units take the precompiled header (Qt's headers tag each unit with Qt's
  # version, a symbol of Qt's core library).
  set(uses_qt OFF)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^(Qt6|QCoro6)::")
      set(uses_qt ON)
    elseif(TARGET ${lib})
      get_target_property(lib_uses_qt ${lib} LARKMOOR_USES_QT)
      if(lib_uses_qt)
        set(uses_qt ON)
      endif()
    endif()
  endforeach()
  if(NOT compiled)
    add_library(${name} INTERFACE ${srcs})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES LARKMOOR_USES_QT ${uses_qt})
    return()
  endif()
  if(LARKMOOR_SHARED_LAYERS)
    # Every symbol a layer uses comes from a layer it links.
    add_library(${name} SHARED ${srcs})
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
    # No export macro: every symbol but the inline member functions is
    # visible.
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY "${LARKMOOR_LIBRARY_DIR}" DEFINE_SYMBOL "")
    set_property(GLOBAL APPEND PROPERTY LARKMOOR_SHARED_LAYER_TARGETS ${name})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # Clang's sanitizer units take 12 files: the twelve layers of more than 8
  # files took 840 CPU s in batches of 8 and take 673 s in batches of 12, the
  # largest under 1.5 GB. GCC's release units keep 8.
  if(LARKMOOR_SHARED_LAYERS)
    set(batch 12)
  else()
    set(batch 8)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch} AUTOMOC ON
    LARKMOOR_USES_QT ${uses_qt})
  if(uses_qt)
    larkmoor_use_precompiled_header(${name} larkmoor_pch)
  endif()
endfunction()

# A precompiled header of its own target (an object library of one empty
# unit), for others to reuse: HEADERS are what it includes, INCLUDES the
# targets whose include folders it needs, LIBS those whose defines every user
# has too. It links Qt's core library for Qt's options and core define only,
# so that a unit sees no define its own target does not give it.
function(larkmoor_precompiled_header name)
  cmake_parse_arguments(ARG "" "" "HEADERS;INCLUDES;LIBS" ${ARGN})
  set(anchor "${CMAKE_CURRENT_BINARY_DIR}/${name}_anchor.cpp")
  file(CONFIGURE OUTPUT "${anchor}" CONTENT "// The unit that builds the precompiled header ${name}.\n")
  add_library(${name} OBJECT "${anchor}")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LIBS})
  foreach(dep IN LISTS ARG_INCLUDES)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  # The file holds its tree's path, so it is built outside the compiler cache
  # (a tree must not get another's), and its users are keyed by a checksum
  # of what it was built from (cmake/pch_checksum.cmake) beside it.
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir")
  set(flags "$<TARGET_PROPERTY:${name},COMPILE_OPTIONS>"
    "-D$<JOIN:$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>,;-D>"
    "-I$<JOIN:$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>,;-I>"
    -std=c++${CMAKE_CXX_STANDARD})
  add_custom_command(OUTPUT "${dir}/cmake_pch.hxx.pch.sum"
    COMMAND "${CMAKE_COMMAND}" "-DCOMPILER=${CMAKE_CXX_COMPILER}" "-DHEADER=${dir}/cmake_pch.hxx"
      "-DOUTPUT=${dir}/cmake_pch.hxx.pch.sum" "-DFLAGS=${flags}" -P "${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake"
    DEPENDS "${dir}/cmake_pch.hxx.pch" "${PROJECT_SOURCE_DIR}/cmake/pch_checksum.cmake"
    VERBATIM)
  add_custom_target(${name}_checksum DEPENDS "${dir}/cmake_pch.hxx.pch.sum")
endfunction()

# Compiles TARGET's units over the precompiled header of PCH, when it is built.
function(larkmoor_use_precompiled_header target pch)
  if(TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
    add_dependencies(${target} ${pch}_checksum)
  endif()
endfunction()
