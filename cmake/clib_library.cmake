# cmake -DDRIVER=<driver> -DWORK=<folder> -DOUT=<library> -DOPTIONS=<driver options>
#       -DSOURCES=<C sources> -DPRINTF_SOURCE=<doprnt.c> -DPRINTF=<function macros>
#       -P clib_library.cmake
# (The lists are joined with "|".)
# Builds one p-code library of the C library with an installed driver (the
# options name the device):
# every source one module, and the printf implementation once per printf
# function (a small source that defines the function's macro and includes
# the implementation), each module named after its source.  A library
# without printf (the run-time library) gives no PRINTF and PRINTF_SOURCE.
foreach(list IN ITEMS OPTIONS SOURCES PRINTF)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(sources ${SOURCES})
foreach(macro IN LISTS PRINTF)
  string(TOLOWER "${macro}" name)
  file(WRITE "${WORK}/zv_${name}.c" "#define ${macro}\n#include \"${PRINTF_SOURCE}\"\n")
  list(APPEND sources "${WORK}/zv_${name}.c")
endforeach()
get_filename_component(out_name "${OUT}" NAME)
execute_process(
  COMMAND "${DRIVER}" -Q --output=lpp --objdir=${WORK} --outdir=${WORK}
          -O${out_name} ${OPTIONS} ${sources}
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status
  OUTPUT_FILE "${WORK}/build.log"
  ERROR_FILE "${WORK}/build.log")
if(NOT status EQUAL 0)
  file(READ "${WORK}/build.log" log)
  message(FATAL_ERROR "building ${out_name} failed:\n${log}")
endif()
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(COPY_FILE "${WORK}/${out_name}" "${OUT}")
