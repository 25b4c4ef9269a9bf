# Targets here take their sources by globbing, so adding a file needs no CMake
# edit. With Ninja, AUTOMOC does not notice a source that appears after the
# first build, so when a target's source list changes at configure time its
# moc step is made to run again by dropping its timestamp.
function(tarnwick_autogen_follows_sources target)
  list(SORT ARGN)
  string(REPLACE ";" "\n" listing "${ARGN}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${listing}\n")
    file(WRITE ${list_file} "${listing}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
