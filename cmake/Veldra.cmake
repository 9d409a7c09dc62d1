# Shared build helpers. Sources are globbed per folder so that a new file needs no
# CMake edit; platform units (`*_win.cpp` / `*_linux.cpp`) are picked per target OS.

# The common compile options and warnings of every own target (generated code may relax
# single warnings on its own sources).
if(NOT TARGET veldra_options)
  add_library(veldra_options INTERFACE)
  # Designated initialisers that leave defaulted fields out are the usual style here.
  target_compile_options(veldra_options INTERFACE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endif()

option(VELDRA_UNITY_TESTS "Compile test executables as unity builds" ON)
# Test code compiles unoptimised (the libraries under test keep the build type's options):
# the optimiser was about half of a test unit's compile time and tests gain nothing from it.
option(VELDRA_OPTIMIZE_TESTS "Compile the test executables' own code with the build type's optimisation" OFF)

function(veldra_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_win\\.cpp$")
  endif()
  list(FILTER files EXCLUDE REGEX "/tests/")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Qt headers and the JSON library are parsed once per target, not once per file; further
# headers (a layer's widely included ones) follow the common set.
set(VELDRA_PCH_HEADERS
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash>
  <QtCore/QObject> <QtCore/QDateTime> <QtCore/QTimer>
  <nlohmann/json.hpp> <functional> <memory> <optional> <string> <vector>)
function(veldra_precompile target)
  target_precompile_headers(${target} PRIVATE ${VELDRA_PCH_HEADERS} ${ARGN})
endfunction()

# Targets compiled with the same options share one precompiled header instead of each
# compiling its own copy: `target` uses the one of `owner` (a target it links, or a target made
# for it). A define only the user has is fine; the optimisation level must match.
function(veldra_reuse_precompiled target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# The test executables' precompiled header: the common set and GoogleTest, compiled once for
# all of them (each executable had its own copy, about 40 of them), in an object library of
# one empty unit so that no test waits for another test's link. `veldra_test_pch_owner` makes
# a further set (the screens' tests over the screens' headers) for the areas that name it.
# Tests find the built programs (development core, helper, native library) here; the
# precompiled sets get the same definitions, so shared test headers that read them can be listed.
function(veldra_test_definitions target)
  target_compile_definitions(${target} PRIVATE VELDRA_OUT_DIR="${VELDRA_OUT}"
    VELDRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# A precompiled set built over another one's (a chained header; Clang only): it parses just the
# headers the base does not hold, so a layer's set no longer takes the time of every set below it
# (the screens' tests' set took 14 s of one core, the state tests' 11). The base must have the
# same options; a define only the user has is fine.
function(veldra_chain_precompiled owner base)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "GNU"
     OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  get_target_property(base_dir ${base} BINARY_DIR)
  get_target_property(owner_dir ${owner} BINARY_DIR)
  # Where CMake writes a target's precompiled header (its layout for single-configuration builds).
  set(base_pch ${base_dir}/CMakeFiles/${base}.dir/cmake_pch.hxx.pch)
  # Without time stamps the set records the base by size alone: a base the compiler cache
  # restores (a new time, the same bytes) leaves the set's bytes, and every unit over it, cached.
  target_compile_options(${owner} PRIVATE "SHELL:-Xclang -include-pch -Xclang ${base_pch}"
    "SHELL:-Xclang -fno-pch-timestamp")
  # The set waits for the base's header alone, not for the whole base target.
  set_property(SOURCE ${owner_dir}/CMakeFiles/${owner}.dir/cmake_pch.hxx.cxx
    APPEND PROPERTY OBJECT_DEPENDS ${base_pch})
endfunction()

# A target that only holds a precompiled set: one empty unit, built with the options of LIBS.
function(veldra_pch_owner owner)
  cmake_parse_arguments(ARG "" "CHAIN" "LIBS;HEADERS" ${ARGN})
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${owner}.cpp CONTENT "")
  add_library(${owner} OBJECT ${CMAKE_BINARY_DIR}/${owner}.cpp)
  target_link_libraries(${owner} PRIVATE ${ARG_LIBS})
  set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  veldra_precompile(${owner} ${ARG_HEADERS})
  if(ARG_CHAIN)
    veldra_chain_precompiled(${owner} ${ARG_CHAIN})
  endif()
endfunction()

# The test executables' common set; a further set names it as its CHAIN.
function(veldra_common_test_pch)
  if(NOT TARGET veldra_test_pch)
    veldra_test_pch_owner(veldra_test_pch LIBS Qt6::Core nlohmann_json::nlohmann_json)
  endif()
endfunction()

function(veldra_test_pch_owner owner)
  cmake_parse_arguments(ARG "" "CHAIN" "LIBS;HEADERS" ${ARGN})
  veldra_pch_owner(${owner} LIBS ${ARG_LIBS} GTest::gmock GTest::gtest
    HEADERS <gtest/gtest.h> <gmock/gmock.h> ${ARG_HEADERS} CHAIN ${ARG_CHAIN})
  veldra_test_definitions(${owner})
  if(NOT VELDRA_OPTIMIZE_TESTS)
    target_compile_options(${owner} PRIVATE -O0)
  endif()
endfunction()
function(veldra_test_precompiled target owner)
  if(NOT owner)
    set(owner veldra_test_pch)
    veldra_common_test_pch()
  endif()
  veldra_reuse_precompiled(${target} ${owner})
endfunction()

# A heavy test (see veldra_add_test_area) takes all test slots but one: `make test` runs one
# test per core this process may use (`nproc`, which sees a `taskset` as well).
execute_process(COMMAND nproc OUTPUT_VARIABLE veldra_cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT veldra_cores MATCHES "^[0-9]+$")
  cmake_host_system_information(RESULT veldra_cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(VELDRA_HEAVY_TEST_PROCESSORS 1)
if(veldra_cores GREATER 2)
  math(EXPR VELDRA_HEAVY_TEST_PROCESSORS "${veldra_cores} - 1")
endif()

# One GoogleTest executable per module area: every .cpp below `dir` but those in SKIP (a test
# library's sources kept beside the tests that use it).
function(veldra_add_test_area name dir)
  cmake_parse_arguments(ARG "SERIAL" "SERIAL_FILTER;PCH_FROM;BATCH" "LIBS;SKIP" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(ARG_SKIP)
    list(REMOVE_ITEM srcs ${ARG_SKIP})
  endif()
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  veldra_test_definitions(${name})
  if(NOT VELDRA_OPTIMIZE_TESTS)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  veldra_test_precompiled(${name} "${ARG_PCH_FROM}")
  # Test files share their heavy headers: compiled a few at a time in one unit (each file
  # keeps its helpers in an anonymous namespace named after nothing else's). Batches of six
  # took 15-30 s a unit; three keep a unit near the 10 s of one core. BATCH: fewer for areas
  # whose files are large (the screens' tests).
  set(batch 3)
  if(ARG_BATCH)
    set(batch ${ARG_BATCH})
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VELDRA_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE ${batch})
  # SERIAL: tests that start a web engine are heavy; started beside dozens of others the
  # engine crashed now and then. SERIAL_FILTER: the tests it names (a GoogleTest filter) are
  # heavy, the rest as usual: the built program read through the desktop's accessibility bus,
  # which under a full parallel run now and then did not answer. A heavy test runs with at most
  # one other test beside it and never beside another heavy one: run alone, it left all but
  # one core idle for half of a two-core machine's test run.
  set(plain_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  set(heavy_props ${plain_props} RESOURCE_LOCK veldra_heavy_test PROCESSORS ${VELDRA_HEAVY_TEST_PROCESSORS})
  set(props ${plain_props})
  if(ARG_SERIAL)
    set(props ${heavy_props})
  endif()
  if(ARG_SERIAL_FILTER)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${ARG_SERIAL_FILTER}"
      PROPERTIES ${props})
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_SERIAL_FILTER}"
      PROPERTIES ${heavy_props})
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# Every subfolder of `tests_root` except `support` becomes one test executable.
# Areas named in EXCLUDE are left to the caller (they need other libraries or another main).
function(veldra_add_test_areas prefix tests_root)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB children RELATIVE ${tests_root} CONFIGURE_DEPENDS ${tests_root}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${tests_root}/${child} AND NOT child STREQUAL "support"
       AND NOT child STREQUAL "fixtures" AND NOT child IN_LIST ARG_EXCLUDE)
      veldra_add_test_area(${prefix}_${child} ${tests_root}/${child} LIBS ${ARG_LIBS})
    endif()
  endforeach()
endfunction()

# Fuzzing (Clang only): `<lib>_fuzz` is a copy of a library compiled with the fuzzer's
# coverage and the address and undefined-behaviour sanitizers, linking the fuzz copies of
# the libraries it links. Copies are built only when a harness in fuzz/ links them. Call
# it lowest layer first, after the library is complete (it copies sources, links, includes
# and the per-file definitions of the library's folder). `ONLY <names>` keeps the files of
# those names (without folder and extension) and leaves the rest out: files no harness
# reaches would only cost their instrumented compile. `ONLY` with no names makes a copy
# without code that only links the copies below it.
set(VELDRA_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -gline-tables-only)
# `make test` only replays the seeds: unoptimised, the instrumented copies build in about 60%
# of the time (the sanitizers see the same faults). `make fuzz` turns this on to explore fast.
option(VELDRA_FUZZ_OPTIMIZE "Optimise the fuzz harnesses and their instrumented copies" OFF)
if(NOT VELDRA_FUZZ_OPTIMIZE)
  list(APPEND VELDRA_FUZZ_FLAGS -O0)
endif()
function(veldra_fuzz_twin target)
  cmake_parse_arguments(ARG "" "" "ONLY" ${ARGN})
  set(pick FALSE)
  if(DEFINED ARG_ONLY OR "ONLY" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    set(pick TRUE)
  endif()
  set(unmatched ${ARG_ONLY})
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  get_target_property(defines ${target} COMPILE_DEFINITIONS)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(automoc ${target} AUTOMOC)
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  get_target_property(pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  set(twin ${target}_fuzz)
  set(files)
  foreach(src IN LISTS srcs)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    if(pick)
      get_filename_component(stem ${src} NAME_WE)
      if(NOT stem IN_LIST ARG_ONLY)
        continue()
      endif()
      list(REMOVE_ITEM unmatched ${stem})
    endif()
    list(APPEND files ${src})
    get_source_file_property(src_defs ${src} DIRECTORY ${dir} COMPILE_DEFINITIONS)
    if(src_defs)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS ${src_defs})
    endif()
  endforeach()
  if(unmatched)
    message(FATAL_ERROR "veldra_fuzz_twin(${target}): no file named ${unmatched}")
  endif()
  set(mapped)
  foreach(lib IN LISTS links)
    if(TARGET ${lib}_fuzz)
      list(APPEND mapped ${lib}_fuzz)
    elseif(NOT lib STREQUAL "veldra_options")
      list(APPEND mapped ${lib})
    endif()
  endforeach()
  if(pick AND NOT files)
    add_library(${twin} INTERFACE)
    target_link_libraries(${twin} INTERFACE ${mapped})
    if(includes)
      target_include_directories(${twin} INTERFACE ${includes})
    endif()
    return()
  endif()
  add_library(${twin} STATIC EXCLUDE_FROM_ALL ${files})
  target_link_libraries(${twin} PUBLIC ${mapped})
  target_link_libraries(${twin} PRIVATE veldra_options)
  if(includes)
    target_include_directories(${twin} PUBLIC ${includes})
  endif()
  if(defines)
    target_compile_definitions(${twin} PRIVATE ${defines})
  endif()
  if(options)
    target_compile_options(${twin} PRIVATE ${options})
  endif()
  set_target_properties(${twin} PROPERTIES AUTOMOC ${automoc})
  target_compile_options(${twin} PRIVATE ${VELDRA_FUZZ_FLAGS})
  # A Qt-free library (the native one) has no Qt headers to precompile, and one with a set of
  # its own (the helper's, for units its copy leaves out) keeps it. The copies share the
  # common set, compiled once for the base layer's copy (they have the same options).
  list(GET VELDRA_PCH_HEADERS 0 common_pch)
  if(pch_from AND NOT pch_from STREQUAL "veldra_base")
    # A layer over the state layer (the panel) parsed the state's headers afresh in every unit
    # of its copy: the copy gets the set its original reuses, compiled with the copies' options.
    get_target_property(owner_pch ${pch_from} PRECOMPILE_HEADERS)
    target_precompile_headers(${twin} PRIVATE ${owner_pch})
  elseif(pch_from OR common_pch IN_LIST pch)
    if(twin STREQUAL "veldra_base_fuzz")
      veldra_precompile(${twin})
    else()
      veldra_reuse_precompiled(${twin} veldra_base_fuzz)
    endif()
  endif()
endfunction()
