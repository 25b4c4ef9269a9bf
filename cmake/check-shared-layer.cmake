# Checks the include rule of the shared layer (website-editor/shared-pages/):
# its lower rooms never include a screen or the workspace that composes them.
#   controls/, website/, publishing/, web/: nothing of workspace/ or editing/,
#     and no screen (a header of the page, trip, form, e-mail, settings, sign-in
#     or media folders that is not a model file).
#   editing/: nothing of workspace/, and no screen but the media library's
#     (choosing a photo opens it).
# Run as a script: cmake -DAPP_DIR=<app folder> -DMODEL_FILES=<file listing the
# model's files, one a line, relative to APP_DIR> [-DPLANTED=<file> -DPLANTED_ROOM=<room>]
# -P check-shared-layer.cmake. PLANTED checks one more file as if it were in
# that room. Fails with one line per include that breaks the rule.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${MODEL_FILES}" model_files)
set(shared website-editor/shared-pages)
set(screen_folders
  "website-editor/(about-us|careers|contact|favicon-links|form-answers|home|menu-footer|opportunities|trips)/"
  "emails/" "settings/" "ops-auth/" "media/")

# The include lines of `file`, as "path" strings.
function(included_paths file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(paths "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" path "${line}")
    list(APPEND paths "${path}")
  endforeach()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Why `path`, included from a file of `room`, breaks the rule; empty when it does not.
function(broken_rule room path out)
  set(reason "")
  if(path MATCHES "^${shared}/workspace/")
    set(reason "the workspace")
  elseif(NOT room STREQUAL "editing" AND path MATCHES "^${shared}/editing/")
    set(reason "the page editors' parts (editing/)")
  else()
    foreach(folder IN LISTS screen_folders)
      if(path MATCHES "^${folder}" AND NOT path IN_LIST model_files)
        if(NOT (room STREQUAL "editing" AND path MATCHES "^media/"))
          set(reason "a screen")
        endif()
      endif()
    endforeach()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

set(broken "")
set(checked "")
foreach(room controls website publishing web editing)
  file(GLOB_RECURSE room_files "${APP_DIR}/${shared}/${room}/*.h" "${APP_DIR}/${shared}/${room}/*.cpp")
  foreach(file IN LISTS room_files)
    list(APPEND checked "${room}|${file}")
  endforeach()
endforeach()
if(PLANTED)
  list(APPEND checked "${PLANTED_ROOM}|${PLANTED}")
endif()

foreach(entry IN LISTS checked)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 room)
  list(GET parts 1 file)
  included_paths("${file}" paths)
  foreach(path IN LISTS paths)
    broken_rule("${room}" "${path}" reason)
    if(reason)
      file(RELATIVE_PATH shown "${APP_DIR}" "${file}")
      string(APPEND broken "  ${shown} (${room}/) includes ${reason}: ${path}\n")
    endif()
  endforeach()
endforeach()

if(broken)
  message(FATAL_ERROR "The shared layer includes what stands above it:\n${broken}")
endif()
