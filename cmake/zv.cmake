# Helpers shared by every CMakeLists.txt of the tool chain.

# Directories of the version directory and of its KOR family root.  They are
# created at configure time so that even empty ones exist in the staged tree
# (and are installed with it).
function(zv_layout_tree)
  foreach(d bin docs include etc zep zep/bin asmorax kor-as kor-as/bin
            kor kor/bin kor/lib kor/help kor/include kor/dat kor/sources
            kor/resources kor/docs)
    file(MAKE_DIRECTORY "${ZV_VERSION_DIR}/${d}")
  endforeach()
endfunction()

# Build switches, applied per target by the helpers below (never globally):
#   ZV_WERROR    compiler warnings are errors
#   ZV_SANITIZE  a list of sanitizers, e.g. "address;undefined"
#   ZV_FUZZ      build the libFuzzer targets of tests/fuzz (needs clang);
#                every target is then instrumented for coverage, address
#                and undefined-behaviour checks
option(ZV_WERROR "treat compiler warnings as errors" OFF)
option(ZV_FUZZ "build the libFuzzer targets (configure with clang)" OFF)
set(ZV_SANITIZE "" CACHE STRING "sanitizers to build with, e.g. address;undefined")

# The environment of the tests of a sanitizer build: the leak checker's
# suppressions (tests/lsan.supp) and stack traces for undefined behaviour.
set(ZV_TEST_ENVIRONMENT "")
if("address" IN_LIST ZV_SANITIZE OR ZV_FUZZ)
  list(APPEND ZV_TEST_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
endif()
if("undefined" IN_LIST ZV_SANITIZE OR ZV_FUZZ)
  list(APPEND ZV_TEST_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
endif()

# zv_target_flags(<target>): the warning and sanitizer flags of the project.
function(zv_target_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ZV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  set(sanitize "${ZV_SANITIZE}")
  if(ZV_FUZZ)
    list(APPEND sanitize fuzzer-no-link address undefined)
    list(REMOVE_DUPLICATES sanitize)
  endif()
  if(sanitize)
    string(REPLACE ";" "," sanitizers "${sanitize}")
    target_compile_options(${target} PRIVATE
      -fsanitize=${sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all
      # the sanitizers' instrumentation makes GCC's flow analysis report
      # uninitialised values that are not there
      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} INTERFACE -fsanitize=${sanitizers})
    else()
      target_link_options(${target} PRIVATE -fsanitize=${sanitizers})
    endif()
  endif()
endfunction()

# zv_library(<name> SOURCES <files...> [INCLUDES <dirs...>] [LIBS <libraries...>])
# A static library of the tool chain; INCLUDES become its public include
# directories and LIBS its public dependencies.
function(zv_library name)
  cmake_parse_arguments(P "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  add_library(${name} STATIC ${P_SOURCES})
  if(P_INCLUDES)
    target_include_directories(${name} PUBLIC ${P_INCLUDES})
  endif()
  if(P_LIBS)
    target_link_libraries(${name} PUBLIC ${P_LIBS})
  endif()
  zv_target_flags(${name})
endfunction()

# zv_program(<name> DEST <dir below the version directory>
#            SOURCES <files...> [LIBS <libraries...>])
# Builds a program of the tool chain straight into the staged installation
# tree, e.g. DEST kor/bin for the tools the drivers start.
function(zv_program name)
  cmake_parse_arguments(P "" "DEST" "SOURCES;LIBS" ${ARGN})
  if(NOT P_DEST)
    set(P_DEST kor/bin)
  endif()
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  zv_target_flags(${name})
  # A build starts a dozen programs: the C++ run-time library linked in
  # spares each start the loading and symbol binding of the shared one.
  # The sanitizers bring their own run-time and keep the shared library.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ZV_SANITIZE AND NOT ZV_FUZZ)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${ZV_VERSION_DIR}/${P_DEST}")
endfunction()

# zv_test_program(<name> SOURCES <files...> [LIBS <libraries...>])
# A program used only by the tests (never installed).  It lands in
# <build>/tests/bin, which the lit configuration puts on PATH.
function(zv_test_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  zv_target_flags(${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  set_property(GLOBAL APPEND PROPERTY ZV_TEST_PROGRAMS ${name})
endfunction()

# zv_unit_test(<name> SOURCES <files...> [LIBS <libraries...>])
# A GoogleTest executable with the project's test main (zv_test_main of
# tests/unit/test-support); each of its tests becomes a ctest test.
function(zv_unit_test name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} zv_test_main GTest::gtest)
  zv_target_flags(${name})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/unit")
  target_compile_definitions(${name} PRIVATE
    ZV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
    ZV_STAGE_VERSION_DIR="${ZV_VERSION_DIR}")
  set(environment "")
  if(ZV_TEST_ENVIRONMENT)
    set(environment ENVIRONMENT "${ZV_TEST_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/unit"
    PROPERTIES LABELS unit TIMEOUT 300 ${environment})
endfunction()

# zv_fuzz_target(<name> SOURCES <files...> [LIBS <libraries...>])
# A libFuzzer target (only with ZV_FUZZ).  It lands in <build>/tests/fuzz;
# bench/fuzz.sh runs it on its seed corpus tests/fuzz/corpus/<name>.
function(zv_fuzz_target name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  zv_target_flags(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/fuzz")
endfunction()

# zv_targets_below(<out> <dir>): every target defined in <dir> and the
# directories added below it, so far.
function(zv_targets_below out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zv_targets_below(below "${sub}")
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
