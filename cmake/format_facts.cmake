# The format's facts as the C++ core states them (src/core/format.h, the
# lines marked "fact"), read here so that the files that are not C++ (the
# MIME type, the Windows installer) are written from them at build time:
#   TST_FORMAT_LABEL, TST_FILE_EXTENSION, TST_MIME_TYPE, TST_TILESET_VERSION,
#   TST_FIRST_TILE_TYPE, TST_LAST_TILE_TYPE, TST_DPI
set(facts_header ${PROJECT_SOURCE_DIR}/src/core/format.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${facts_header})
file(STRINGS ${facts_header} fact_lines REGEX "// fact$")
foreach(line IN LISTS fact_lines)
  if(NOT line MATCHES "constexpr [a-z0-9_ ]+ k([A-Za-z]+)(\\[\\])? = \"?([^\";]*)\"?;")
    message(FATAL_ERROR "${facts_header}: cannot read the fact: ${line}")
  endif()
  set(value "${CMAKE_MATCH_3}")
  # kFormatLabel -> TST_FORMAT_LABEL
  string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" name "${CMAKE_MATCH_1}")
  string(TOUPPER "TST_${name}" name)
  set(${name} "${value}")
endforeach()
foreach(fact TST_FORMAT_LABEL TST_FILE_EXTENSION TST_MIME_TYPE TST_TILESET_VERSION
        TST_FIRST_TILE_TYPE TST_LAST_TILE_TYPE TST_DPI)
  if(NOT DEFINED ${fact})
    message(FATAL_ERROR "${facts_header} states no ${fact}")
  endif()
endforeach()

# A 16-bit value as the two little-endian bytes a file holds, in hex.
function(tst_little16_hex value out)
  math(EXPR lo "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR hi "(${value} >> 8) & 255" OUTPUT_FORMAT HEXADECIMAL)
  foreach(byte lo hi)
    string(REPLACE "0x" "" ${byte} "${${byte}}")
    string(LENGTH "${${byte}}" length)
    if(length EQUAL 1)
      set(${byte} "0${${byte}}")
    endif()
    string(TOUPPER "${${byte}}" ${byte})
  endforeach()
  set(${out} "${lo}${hi}" PARENT_SCOPE)
endfunction()
