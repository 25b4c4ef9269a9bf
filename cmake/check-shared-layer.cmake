# Checks the include order of the app's folders, read top to bottom:
#   workspace/ -> the screens -> editing/ -> controls/, web/, publishing/
#   -> media/ (the media model) -> website/ -> foundation/
# (the rooms of website-editor/shared-pages/; the screens are the page, trip,
# media, e-mail, form, settings and sign-in folders). It refuses
#   - in a screen folder: an include of the workspace;
#   - in a room of the shared layer: an include of the workspace, or of a
#     screen (a file of a screen folder that is not a model file);
#   - in a room below editing/: an include of editing/;
#   - an include of a room that is not below the including one (controls/
#     builds on no other room, web/ on controls/ and website/, publishing/ on
#     media/ and website/, media/ on none, website/ on none);
#   - in the widget-free rooms (publishing/, media/, website/): a Qt Widgets header.
# Run as a script: cmake -DAPP_DIR=<app folder> -DMODEL_FILES=<file listing the
# model's files, one a line, relative to APP_DIR> -DWIDGETS_HEADERS=<Qt's
# QtWidgets include folder> [-DPLANTED=<file> -DPLANTED_ROOM=<room>]
# -P check-shared-layer.cmake. PLANTED checks one more file as if it were in
# that room (a room of the shared layer, or "screen" for a screen folder).
# Fails with one line per include that breaks the rule.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${WIDGETS_HEADERS}")
  message(FATAL_ERROR "WIDGETS_HEADERS must name Qt's QtWidgets include folder.")
endif()
file(STRINGS "${MODEL_FILES}" model_files)
set(shared website-editor/shared-pages)
set(screen_folders
  "website-editor/(about-us|careers|contact|favicon-links|form-answers|home|menu-footer|opportunities|trips)/"
  "emails/" "settings/" "ops-auth/" "media/")
set(rooms workspace editing controls web publishing media website)
# The rooms each room may include besides itself and foundation/.
set(below_workspace editing controls web publishing media website)
set(below_editing controls web publishing media website)
set(below_controls "")
set(below_web controls website)
set(below_publishing media website)
set(below_media "")
set(below_website "")
set(widget_free_rooms publishing media website)

# The include lines of `file`, as "path" strings and <header> names.
function(included_paths file out_quoted out_angled)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(quoted "")
  set(angled "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND quoted "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      list(APPEND angled "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_quoted} "${quoted}" PARENT_SCOPE)
  set(${out_angled} "${angled}" PARENT_SCOPE)
endfunction()

# Why `path`, included from a file of `room` ("screen" for a screen folder),
# breaks the rule; empty when it does not.
function(broken_rule room path out)
  set(reason "")
  if(path MATCHES "^${shared}/workspace/")
    if(NOT room STREQUAL "workspace")
      set(reason "the workspace")
    endif()
  elseif(room STREQUAL "screen" OR room STREQUAL "workspace")
    # The screens and the workspace may include every room below them.
  elseif(NOT room STREQUAL "editing" AND path MATCHES "^${shared}/editing/")
    set(reason "the page editors' parts (editing/)")
  elseif(path MATCHES "^${shared}/([a-z-]+)/")
    set(target "${CMAKE_MATCH_1}")
    if(NOT target STREQUAL room AND NOT target IN_LIST below_${room})
      set(reason "${target}/, a room not below ${room}/")
    endif()
  else()
    foreach(folder IN LISTS screen_folders)
      if(path MATCHES "^${folder}" AND NOT path IN_LIST model_files)
        set(reason "a screen")
      endif()
    endforeach()
  endif()
  set(${out} "${reason}" PARENT_SCOPE)
endfunction()

set(checked "")
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE room_files "${APP_DIR}/${shared}/${room}/*.h" "${APP_DIR}/${shared}/${room}/*.cpp")
  foreach(file IN LISTS room_files)
    list(APPEND checked "${room}|${file}")
  endforeach()
endforeach()
file(GLOB_RECURSE app_files RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp")
foreach(file IN LISTS app_files)
  foreach(folder IN LISTS screen_folders)
    if(file MATCHES "^${folder}")
      list(APPEND checked "screen|${APP_DIR}/${file}")
    endif()
  endforeach()
endforeach()
if(PLANTED)
  list(APPEND checked "${PLANTED_ROOM}|${PLANTED}")
endif()

set(broken "")
foreach(entry IN LISTS checked)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 room)
  list(GET parts 1 file)
  file(RELATIVE_PATH shown "${APP_DIR}" "${file}")
  set(room_shown "${room}/")
  if(room STREQUAL "screen")
    set(room_shown "a screen")
  endif()
  included_paths("${file}" paths headers)
  foreach(path IN LISTS paths)
    broken_rule("${room}" "${path}" reason)
    if(reason)
      string(APPEND broken "  ${shown} (${room_shown}) includes ${reason}: ${path}\n")
    endif()
  endforeach()
  if(room IN_LIST widget_free_rooms)
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "^QtWidgets/" "" name "${header}")
      if(header STREQUAL "QtWidgets" OR (NOT name STREQUAL "" AND EXISTS "${WIDGETS_HEADERS}/${name}"))
        string(APPEND broken "  ${shown} (${room_shown}) includes a widget: <${header}>\n")
      endif()
    endforeach()
  endif()
endforeach()

if(broken)
  message(FATAL_ERROR "The app's folders include what stands above them:\n${broken}")
endif()
