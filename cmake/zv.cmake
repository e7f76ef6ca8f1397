# Helpers shared by every CMakeLists.txt of the tool chain.

# Directories of the version directory and of its KOR family root.  They are
# created at configure time so that even empty ones exist in the staged tree
# (and are installed with it).
function(zv_layout_tree)
  foreach(d bin docs include etc zep asmorax kor-as kor-as/bin
            kor kor/bin kor/lib kor/help kor/include kor/dat kor/sources
            kor/resources kor/docs)
    file(MAKE_DIRECTORY "${ZV_VERSION_DIR}/${d}")
  endforeach()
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
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/bin")
  set_property(GLOBAL APPEND PROPERTY ZV_TEST_PROGRAMS ${name})
endfunction()

# zv_unit_test(<name> SOURCES <files...> [LIBS <libraries...>])
# A GoogleTest executable; each of its tests becomes a ctest test.
function(zv_unit_test name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/unit")
  target_compile_definitions(${name} PRIVATE
    ZV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
    ZV_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}/tests"
    ZV_STAGE_VERSION_DIR="${ZV_VERSION_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests/unit"
    PROPERTIES LABELS unit TIMEOUT 300)
endfunction()
