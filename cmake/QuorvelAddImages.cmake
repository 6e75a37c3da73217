# SPDX-License-Identifier: GPL-3.0-or-later
# quorvel_add_images(): pictures embedded in a target as C source written at build time by
# quorvel-convert --to-c. Installed with the Quorvel CMake package; find_package(Quorvel)
# includes it.
#
#   quorvel_add_images(TARGET target
#                      [LAYOUT plain|xxd|lvgl]       default plain
#                      [FORMAT name]                 default the layout's own (see --to-c --help)
#                      [HEADER file.h]               default <target>_images.h
#                      [OUTPUT_DIRECTORY dir]        default <binary dir>/<target>_images
#                      [OPTIONS --to-c options...]   e.g. --element-bits 16 --stride-align 4
#                      IMAGES a.png b.png ...)
#
# Each picture becomes <name>.c (name: the file's name without its extension, made a C
# identifier) and <name>.h, which declares what the .c defines (its #define lines and the
# array or descriptor as extern). The C names are those --to-c makes from the file's name
# (arrow.png: arrow, ARROW_WIDTH, ...; a keyword gets _img after it); the header takes them
# from the source, so it always agrees with it. Both are written by one custom command that
# depends on the picture and on the converter only, so editing one picture regenerates its
# source alone. The target gets the .c files and the output folder as an include folder; HEADER
# includes every picture's header. The generated sources are C: the project must enable the C
# language. A second call for one target needs a HEADER and OUTPUT_DIRECTORY of its own.

# For file(CONFIGURE) below.
if(CMAKE_VERSION VERSION_LESS 3.18)
  message(FATAL_ERROR "quorvel_add_images needs CMake 3.18 or later (this is ${CMAKE_VERSION})")
endif()

# Where the helper script lies: beside this file, whether installed or in the source tree.
set(_QUORVEL_IMAGE_HEADER_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QuorvelImageHeader.cmake")

# The generated files' name from a picture's file name: letters, digits and '_'.
function(_quorvel_image_name path out)
  get_filename_component(stem "${path}" NAME_WLE)
  string(MAKE_C_IDENTIFIER "${stem}" name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(quorvel_add_images)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;LAYOUT;FORMAT;HEADER;OUTPUT_DIRECTORY" "IMAGES;OPTIONS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quorvel_add_images: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TARGET OR NOT TARGET "${ARG_TARGET}")
    message(FATAL_ERROR "quorvel_add_images: TARGET must name a target made before (got '${ARG_TARGET}')")
  endif()
  if(NOT ARG_IMAGES)
    message(FATAL_ERROR "quorvel_add_images: no IMAGES given for ${ARG_TARGET}")
  endif()
  if(NOT TARGET Quorvel::quorvel-convert)
    message(FATAL_ERROR "quorvel_add_images: no Quorvel::quorvel-convert target (find_package(Quorvel) makes it)")
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  if(NOT "C" IN_LIST languages)
    message(FATAL_ERROR "quorvel_add_images: the pictures become C sources: enable C (project(... LANGUAGES C ...))")
  endif()

  if(NOT ARG_LAYOUT)
    set(ARG_LAYOUT plain)
  endif()
  # XBM defines its arrays static, so they cannot be declared in a header for other files.
  if(NOT ARG_LAYOUT MATCHES "^(plain|xxd|lvgl)$")
    message(FATAL_ERROR "quorvel_add_images: LAYOUT must be plain, xxd or lvgl (got '${ARG_LAYOUT}')")
  endif()
  if(NOT ARG_HEADER)
    set(ARG_HEADER "${ARG_TARGET}_images.h")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_images")
  endif()
  set(converter_options --layout "${ARG_LAYOUT}")
  if(ARG_FORMAT)
    list(APPEND converter_options --format "${ARG_FORMAT}")
  endif()
  list(APPEND converter_options ${ARG_OPTIONS})

  file(MAKE_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  set(sources "")
  set(names "")
  set(includes "")
  foreach(image IN LISTS ARG_IMAGES)
    get_filename_component(image "${image}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    _quorvel_image_name("${image}" name)
    if(name IN_LIST names)
      message(FATAL_ERROR "quorvel_add_images: two pictures of ${ARG_TARGET} make the file name '${name}.c'")
    endif()
    list(APPEND names "${name}")
    set(source "${ARG_OUTPUT_DIRECTORY}/${name}.c")
    set(header "${ARG_OUTPUT_DIRECTORY}/${name}.h")
    file(RELATIVE_PATH shown "${CMAKE_BINARY_DIR}" "${source}")
    add_custom_command(
      OUTPUT "${source}" "${header}"
      COMMAND Quorvel::quorvel-convert --to-c "${source}" -q ${converter_options} "${image}"
      COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${source}" "-DHEADER=${header}" "-DPICTURE=${image}"
              -P "${_QUORVEL_IMAGE_HEADER_SCRIPT}"
      DEPENDS "${image}" "$<TARGET_FILE:Quorvel::quorvel-convert>"
              "${_QUORVEL_IMAGE_HEADER_SCRIPT}"
      COMMENT "Quorvel: ${shown} from ${image}"
      VERBATIM)
    list(APPEND sources "${source}" "${header}")
    string(APPEND includes "#include \"${name}.h\"\n")
  endforeach()

  # Written at configure time: it changes only when the list of pictures does.
  file(CONFIGURE OUTPUT "${ARG_OUTPUT_DIRECTORY}/${ARG_HEADER}"
       CONTENT "/* Made by quorvel_add_images for ${ARG_TARGET}: every embedded picture. */\n#pragma once\n${includes}")
  target_sources("${ARG_TARGET}" PRIVATE ${sources})
  target_include_directories("${ARG_TARGET}" PRIVATE "${ARG_OUTPUT_DIRECTORY}")
endfunction()
