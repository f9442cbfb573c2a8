cmake_minimum_required(VERSION 3.25)
# Writes the checksum by which ccache keys the users of a precompiled header
# (its pch_external_checksum), in place of the file itself, which holds the
# path of its build tree: the compiler, the options, the header's text and
# the text of every header it reads. Two trees of the same code then share
# the objects of those users.
#
#   cmake -DCOMPILER=... -DHEADER=... -DOUTPUT=... -DFLAGS=<list> -P pch_checksum.cmake
execute_process(COMMAND "${COMPILER}" ${FLAGS} -x c++-header -M "${HEADER}"
  OUTPUT_VARIABLE deps RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "Cannot list the headers of ${HEADER}: ${errors}")
endif()
execute_process(COMMAND "${COMPILER}" --version OUTPUT_VARIABLE version)
file(READ "${HEADER}" text)
string(REPLACE ";" " " flags "${FLAGS}")
set(sum "${version}\n${flags}\n${text}\n")
string(REGEX REPLACE "\\\\\n" " " deps "${deps}")
string(REGEX REPLACE "^[^:]*:" "" deps "${deps}")
string(REGEX REPLACE "[ \t\n]+" ";" deps "${deps}")
list(REMOVE_ITEM deps "" "${HEADER}")
list(SORT deps)
foreach(dep IN LISTS deps)
  file(SHA256 "${dep}" hash)
  string(APPEND sum "${dep} ${hash}\n")
endforeach()
string(SHA256 sum "${sum}")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL sum)
  file(WRITE "${OUTPUT}" "${sum}")
endif()
