# Writes a Makefile-style dependency file naming every folder and file below FOLDERS,
# except those matching EXCLUDE, as the inputs of OUTPUT. Run as a build step's last
# command, it lets the build run that step again exactly when a file below the folders
# changes, appears or goes: a folder's time changes when a file is added to it or
# removed from it.
#
#   cmake -DOUTPUT=FILE -DDEPFILE=FILE -DFOLDERS=DIR[;DIR...] [-DEXCLUDE=REGEX]
#         -P write_depfile.cmake

function(depfile_path path out)
  string(REPLACE "$" "$$" path "${path}")
  string(REGEX REPLACE "([ #])" "\\\\\\1" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(inputs)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE below LIST_DIRECTORIES true "${folder}/*")
  if(EXCLUDE)
    list(FILTER below EXCLUDE REGEX "${EXCLUDE}")
  endif()
  list(APPEND inputs "${folder}" ${below})
endforeach()
list(SORT inputs)

depfile_path("${OUTPUT}" text)
string(APPEND text ":")
foreach(input IN LISTS inputs)
  depfile_path("${input}" escaped)
  string(APPEND text " \\\n  ${escaped}")
endforeach()
file(WRITE "${DEPFILE}" "${text}\n")
