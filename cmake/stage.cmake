# cmake -DSRC=<data folder> -DDST=<version directory> -P stage.cmake
# Copies every data file into the staged installation tree, leaving files
# that are already up to date untouched.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  if(f STREQUAL "CMakeLists.txt")
    continue()
  endif()
  get_filename_component(d "${DST}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${d}")
  file(COPY_FILE "${SRC}/${f}" "${DST}/${f}" ONLY_IF_DIFFERENT)
endforeach()
