# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE=pic.c -DHEADER=pic.h -DPICTURE=pic.png -P QuorvelImageHeader.cmake
#
# The header of one C source that quorvel-convert --to-c wrote: its preprocessor lines (the
# includes its types need, the size #defines) and an extern declaration of every definition at
# file scope, so that the header states exactly the names the source defines. Static
# definitions stay in the source. Only lines that start at the left margin matter: the
# converter indents the values, so a large picture's rows are never looked at.
foreach(variable SOURCE HEADER PICTURE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "QuorvelImageHeader: -D${variable}=... missing")
  endif()
endforeach()

file(STRINGS "${SOURCE}" lines REGEX "^[#A-Za-z_]")
set(preprocessor "")
set(declarations "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#")
    string(APPEND preprocessor "${line}\n")
  elseif(line MATCHES "^static[ \t]")
    # Not visible outside the source.
  elseif(line MATCHES "^([^=]*[^= \t])[ \t]*=")
    string(APPEND declarations "extern ${CMAKE_MATCH_1};\n")
  endif()
endforeach()
if(declarations STREQUAL "")
  message(FATAL_ERROR "QuorvelImageHeader: ${SOURCE} defines nothing another file could use")
endif()

get_filename_component(picture_name "${PICTURE}" NAME)
get_filename_component(source_name "${SOURCE}" NAME)
file(WRITE "${HEADER}"
     "/* What ${source_name} (made from ${picture_name} by quorvel-convert) defines. */\n"
     "#pragma once\n\n"
     "${preprocessor}\n"
     "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n"
     "${declarations}\n"
     "#ifdef __cplusplus\n}\n#endif\n")
