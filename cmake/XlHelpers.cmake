# Build helpers shared by every directory. Each leaf directory owns one CMakeLists.txt that calls
# these; no directory edits another's list.

set_property(GLOBAL PROPERTY XL_DRIVER_COMPONENTS "")

# The layer table (cmake/layers.txt): for each layer its folders and the layers it may use. The
# include check reads the same table.
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt _xl_layer_lines REGEX "^[^#].*[|].*[|]")
set(XL_LAYERS "")
foreach(line ${_xl_layer_lines})
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 folders)
  list(LENGTH fields n)
  set(uses "")
  if(n GREATER 2)
    list(GET fields 2 uses)
  endif()
  string(STRIP "${name}" name)
  string(REGEX REPLACE "[ \t]+" ";" folders "${folders}")
  string(REGEX REPLACE "[ \t]+" ";" uses "${uses}")
  list(REMOVE_ITEM folders "")
  list(REMOVE_ITEM uses "")
  list(APPEND XL_LAYERS ${name})
  set(XL_LAYER_FOLDERS_${name} ${folders})
  set(XL_LAYER_USES_${name} ${name} ${uses})
endforeach()

# The layer of a folder (relative to the source root, ending with '/'): the layer of the longest
# folder of the table that holds it; empty when none does.
function(xl_layer_of folder out)
  set(best "")
  set(best_length 0)
  foreach(layer ${XL_LAYERS})
    foreach(f ${XL_LAYER_FOLDERS_${layer}})
      string(LENGTH "${f}" length)
      string(FIND "${folder}" "${f}" at)
      if(at EQUAL 0 AND length GREATER best_length)
        set(best ${layer})
        set(best_length ${length})
      endif()
    endforeach()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Fails the configuration when a driver component names a dependency that its layer may not use.
function(_xl_check_component_layers)
  get_property(components GLOBAL PROPERTY XL_DRIVER_COMPONENTS)
  foreach(component ${components})
    get_target_property(folder ${component} XL_FOLDER)
    xl_layer_of("${folder}" layer)
    get_target_property(deps ${component} XL_DEPS)
    foreach(dep ${deps})
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(real ${dep} ALIASED_TARGET)
      if(NOT real)
        set(real ${dep})
      endif()
      get_target_property(dep_folder ${real} XL_FOLDER)
      if(NOT dep_folder)
        continue()
      endif()
      xl_layer_of("${dep_folder}" dep_layer)
      if(NOT dep_layer IN_LIST XL_LAYER_USES_${layer})
        message(FATAL_ERROR "component ${component} (layer ${layer}) may not depend on ${dep} (layer ${dep_layer}): "
                            "a lower layer reaches a higher one through a function table it owns (cmake/layers.txt)")
      endif()
    endforeach()
  endforeach()
endfunction()

# Adds ROOT and every directory below it (sorted) that holds a CMakeLists.txt. A directory's
# list never adds its children itself: this walk does, so a new directory needs only its own list.
function(xl_add_subdirectories root)
  if(NOT EXISTS ${root})
    return()
  endif()
  if(EXISTS ${root}/CMakeLists.txt AND NOT root STREQUAL CMAKE_SOURCE_DIR)
    add_subdirectory(${root})
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${root}/${child} AND NOT child MATCHES "^\\.|^corpus$|^data$")
      xl_add_subdirectories(${root}/${child})
    endif()
  endforeach()
endfunction()

# The sources of a directory: every .cpp in it (not below it).
macro(xl_glob_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
endmacro()

# The sources of a component spread over folders by concern: every .cpp in this directory and
# below it, leaving out each folder (and what lies below it) that has a list of its own.
function(xl_glob_tree_sources var)
  set(found "")
  _xl_glob_tree(${CMAKE_CURRENT_SOURCE_DIR} found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

function(_xl_glob_tree dir out)
  file(GLOB here CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(all ${${out}} ${here})
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND NOT EXISTS ${child}/CMakeLists.txt)
      _xl_glob_tree(${child} all)
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Shared objects must resolve every symbol at link time. Not in the fuzz build: clang leaves the
# sanitizer runtime to the executable, so its symbols stay open in shared objects.
function(_xl_no_undefined target)
  if(NOT XL_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

function(_xl_common_target target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/include)
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# xl_driver_component(NAME SOURCES ... [DEPS ...])
# A static, position-independent piece of the driver file. Every component is linked whole into
# libxldrv.so; tests link the components they exercise directly. DEPS names only components of
# the layers the component's layer may use (checked when the driver file is configured).
function(xl_driver_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${CMAKE_SOURCE_DIR}/cmake/empty_component.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  _xl_common_target(${name})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC xlplatform ${ARG_DEPS})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES XL_FOLDER "${folder}/" XL_DEPS "${ARG_DEPS}")
  set_property(GLOBAL APPEND PROPERTY XL_DRIVER_COMPONENTS ${name})
endfunction()

# libxldrv.so: the driver file, made of every driver component.
function(xl_link_driver_file)
  get_property(components GLOBAL PROPERTY XL_DRIVER_COMPONENTS)
  file(WRITE ${CMAKE_BINARY_DIR}/xldrv_anchor.cpp "// The driver file is made of its components.\n")
  add_library(xldrv SHARED ${CMAKE_BINARY_DIR}/xldrv_anchor.cpp)
  _xl_common_target(xldrv)
  set_target_properties(xldrv PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${XL_DRIVER_DIR})
  if(components)
    # Every member of every component goes in, whatever references it (registrations at static
    # initialisation included). Plain linker flags rather than the WHOLE_ARCHIVE feature, so that
    # a component may also name another component as a dependency.
    set(archives "")
    foreach(component ${components})
      list(APPEND archives "$<TARGET_FILE:${component}>")
    endforeach()
    target_link_options(xldrv PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
    add_dependencies(xldrv ${components})
    target_link_libraries(xldrv PRIVATE ${components})
  endif()
  target_link_libraries(xldrv PRIVATE xlplatform)
  _xl_no_undefined(xldrv)
  _xl_check_component_layers()
  # The resident fonts' metrics are resources that nothing references by name: a program with the
  # core linked in (a test of the device) carries them whole, under its own module, as the driver
  # file does.
  add_library(xl_resident_font_metrics INTERFACE)
  if(TARGET xl_fontmetrics)
    add_dependencies(xl_resident_font_metrics xl_fontmetrics)
    target_link_options(xl_resident_font_metrics INTERFACE
      "LINKER:--whole-archive" "$<TARGET_FILE:xl_fontmetrics>" "LINKER:--no-whole-archive")
  endif()
endfunction()

# xl_module(NAME OUTPUT FILE SOURCES ... [DEPS ...])
# A sibling module that the driver loads at run time from its directory (OUTPUT FILE is the
# shared object's file name, without the lib prefix).
function(xl_module name)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  _xl_common_target(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${ARG_OUTPUT}
    LIBRARY_OUTPUT_DIRECTORY ${XL_DRIVER_DIR} CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${name} PRIVATE xlplatform ${ARG_DEPS})
  _xl_no_undefined(${name})
endfunction()

# xl_test_module(NAME OUTPUT FILE SOURCES ... [DEPS ...])
# A test double of a sibling module: built like one, into the tests' own folder
# (XL_TEST_MODULE_DIR), never into the driver directory, so no printer of the build can load it.
# Tests that need a double point the driver directory at that folder while they use it.
set(XL_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-modules)
function(xl_test_module name)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;DEPS" ${ARGN})
  xl_module(${name} OUTPUT ${ARG_OUTPUT} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${XL_TEST_MODULE_DIR})
  # A build tree made before the doubles moved still holds them among the driver's modules.
  file(REMOVE ${XL_DRIVER_DIR}/${ARG_OUTPUT})
endfunction()

# xl_tool(NAME SOURCES ... [DEPS ...])
function(xl_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _xl_common_target(${name})
  target_link_libraries(${name} PRIVATE xlplatform ${ARG_DEPS})
endfunction()

# xl_test(NAME SOURCES ... [DEPS ...]): one GoogleTest program, one ctest entry.
# SHARDS N runs a long program as N tests of one shard each (GoogleTest's sharding), so ctest
# spreads its cases over the machine's cores.
function(xl_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/support/environment/build_directories.cpp)
  _xl_common_target(${name})
  set_source_files_properties(${CMAKE_SOURCE_DIR}/support/environment/build_directories.cpp PROPERTIES
    COMPILE_DEFINITIONS "XL_BUILD_DRIVER_DIR=\"${XL_DRIVER_DIR}\";XL_BUILD_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\"")
  # The components and doubles it names, and what they depend on: nothing else.
  target_link_libraries(${name} PRIVATE xlplatform ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment "XL_DRIVER_DIR=${XL_DRIVER_DIR};XL_TEST_MODULE_DIR=${XL_TEST_MODULE_DIR};XL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}_${shard} PROPERTIES ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  set_property(GLOBAL APPEND PROPERTY XL_TEST_TARGETS ${name})
endfunction()

# xl_bench(NAME SOURCES ... [DEPS ...]): one Google Benchmark program run by `make bench`.
function(xl_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _xl_common_target(${name})
  target_link_libraries(${name} PRIVATE xlplatform ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
  set_property(GLOBAL APPEND PROPERTY XL_BENCH_TARGETS ${name})
endfunction()

# xl_fuzz(NAME SOURCES ... [DEPS ...] [CORPUS dir]): a libFuzzer target, built with XL_FUZZ=ON.
# NAME is fuzz_ and the folder's name: `make fuzz` runs fuzz-bin/fuzz_X over fuzz/X/corpus.
function(xl_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT name STREQUAL "fuzz_${folder}")
    message(FATAL_ERROR "fuzz target ${name} in fuzz/${folder}: name it fuzz_${folder}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  _xl_common_target(${name})
  target_link_libraries(${name} PRIVATE xlplatform ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
endfunction()
