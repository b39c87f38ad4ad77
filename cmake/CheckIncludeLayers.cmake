# Checks that the folders of a source tree stack one way: a file may include headers of its own
# folder and of the folders below it, never of a folder above it. Every file must sit in one of the
# listed folders, so a new folder has to be given its place in the list before it can hold code.
# A layer may be a nested folder ("modeling/gui"): a file belongs to the longest layer its path
# starts with, so a nested layer can stand apart from the folder around it.
# The only files outside the folders are the entry headers, where a tree has them: the names under
# which plug-ins include the core object, the camera, the scene graph and the rest. They sit on top
# of every folder (they include the real headers) and no file in a folder includes them.
#
# Run as a script, with the layers from the bottom up and the entry headers (if any), each list
# separated by commas:
#   cmake -DSOURCE_DIR=<libs/tavrin/src> -DLAYERS=core,data,... [-DENTRY_HEADERS=tavrin.h,...]
#         -P CheckIncludeLayers.cmake

if(NOT LAYERS)
  message(FATAL_ERROR "LAYERS names no folder: give the layers from the bottom up, separated by commas")
endif()
string(REPLACE "," ";" LAYERS "${LAYERS}")

string(REPLACE "," ";" ENTRY_HEADERS "${ENTRY_HEADERS}")

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR \"${SOURCE_DIR}\" is not a folder")
endif()

# Sets <out_var> to the longest listed layer that a path relative to SOURCE_DIR lies in, or to ""
# when it lies in none.
function(layer_folder_of relative_path out_var)
  set(found "")
  string(LENGTH "${found}" found_length)
  foreach(layer IN LISTS LAYERS)
    string(LENGTH "${layer}/" prefix_length)
    string(SUBSTRING "${relative_path}" 0 ${prefix_length} prefix)
    if(prefix STREQUAL "${layer}/" AND prefix_length GREATER found_length)
      set(found "${layer}")
      set(found_length ${prefix_length})
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Sets <out_var> to the path, relative to SOURCE_DIR, of the library file an include names, or to
# "" when the include is not one of the library's files (a Qt, ImGui or generated header). Includes
# name paths from SOURCE_DIR; a header beside the including file comes first, as the compiler
# takes it (an entry header may share its name with one in a folder).
function(included_library_file including_dir include_name out_var)
  set(candidates "${including_dir}/${include_name}" "${SOURCE_DIR}/${include_name}")
  foreach(candidate IN LISTS candidates)
    get_filename_component(candidate "${candidate}" ABSOLUTE)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${candidate}")
      if(NOT relative MATCHES "^\\.\\./")
        set(${out_var} "${relative}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out_var} "" PARENT_SCOPE)
endfunction()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
string(REPLACE ";" " " layer_order "${LAYERS}")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)

# The entry headers stand one level above the top folder.
list(LENGTH LAYERS entry_level)

set(problems "")
foreach(source IN LISTS sources)
  layer_folder_of("${source}" folder)
  list(FIND LAYERS "${folder}" level)
  list(FIND ENTRY_HEADERS "${source}" entry_index)
  if(folder STREQUAL "" AND NOT entry_index EQUAL -1)
    set(level ${entry_level})
  elseif(level EQUAL -1)
    string(APPEND problems "  ${source}: not in one of the folders ${layer_order}, nor an entry header\n")
    continue()
  endif()
  get_filename_component(source_dir "${SOURCE_DIR}/${source}" DIRECTORY)
  file(STRINGS "${SOURCE_DIR}/${source}" include_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS include_lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" include_name "${line}")
    included_library_file("${source_dir}" "${include_name}" included)
    if(included STREQUAL "")
      continue()
    endif()
    layer_folder_of("${included}" included_folder)
    list(FIND LAYERS "${included_folder}" included_level)
    if(included_folder STREQUAL "")
      if(level LESS entry_level)
        string(APPEND problems "  ${source} includes \"${include_name}\": entry headers are for plug-ins, not the library\n")
      endif()
    elseif(included_level GREATER level)
      string(APPEND problems "  ${source} includes \"${include_name}\": ${folder} sits below ${included_folder}\n")
    endif()
  endforeach()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "The folders of ${SOURCE_DIR} do not stack one way "
    "(bottom to top: ${layer_order}):\n${problems}")
endif()
list(LENGTH sources source_count)
message(STATUS "${source_count} files, every include points to the same folder or one below")
