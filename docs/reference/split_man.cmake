cmake_minimum_required(VERSION 3.18)
# One man page per function of a C header: doxygen writes a header's functions into
# the header's own page (sql_utils.h.3); this script gives each its own page, named
# after it (sql__utils_add_str.3), so that `man 3 <function>` finds it. The page
# holds the function's brief as its NAME line, the include and the prototype as its
# SYNOPSIS and doxygen's text of the function (parameters and return values
# included) as its DESCRIPTION. Then every page's NAME line is made one that the
# whatis parsers read (mandb, lexgrog, lintian).
#
#   cmake -DMAN_DIR=<the man3 folder doxygen wrote> -P split_man.cmake
file(GLOB pages ${MAN_DIR}/*.h.3)
if(NOT pages)
  message(FATAL_ERROR "no header page in ${MAN_DIR}")
endif()

foreach(page ${pages})
  get_filename_component(header ${page} NAME)
  string(REGEX REPLACE "\\.3$" "" header "${header}")
  file(READ ${page} text)
  # The header line of every page: its date, version and manual, taken from doxygen's.
  string(REGEX MATCH "^\\.TH \"[^\"]*\" 3 (\"[^\n]*)\n" th "${text}")
  set(th_rest "${CMAKE_MATCH_1}")
  string(FIND "${text}" "\n.SH \"Function Documentation\"\n" at)
  if(at EQUAL -1)
    continue()
  endif()
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(LENGTH "\n.SH \"Function Documentation\"\n" skip)
  string(SUBSTRING "${rest}" ${skip} -1 rest)
  # The section ends at the next .SH heading.
  string(FIND "${rest}" "\n.SH " end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  # Each function's entry begins with its prototype as a .SS heading.
  while(TRUE)
    string(FIND "${rest}" ".SS \"" start)
    if(start EQUAL -1)
      break()
    endif()
    math(EXPR start "${start} + 5")
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "\"\n" close)
    string(SUBSTRING "${rest}" 0 ${close} prototype)
    math(EXPR close "${close} + 2")
    string(SUBSTRING "${rest}" ${close} -1 rest)
    string(FIND "${rest}" "\n.SS \"" next)
    if(next EQUAL -1)
      set(body "${rest}")
    else()
      string(SUBSTRING "${rest}" 0 ${next} body)
    endif()
    if(NOT prototype MATCHES "([A-Za-z_][A-Za-z0-9_]*) \\(")
      message(FATAL_ERROR "${header}: no function name in \"${prototype}\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    # Doxygen's marks after the prototype ("[inline]", "[static]") are not C.
    string(REGEX REPLACE "(,? *\\\\fC \\[[a-z]+\\]\\\\fP)+$" "" prototype "${prototype}")
    # The brief is the line that follows the function in the page's SYNOPSIS.
    set(brief "")
    if(text MATCHES "fB${name}\\\\fP \\([^\n]*\n\\.br\n\\.RI \"([^\n]*)\"\n")
      string(STRIP "${CMAKE_MATCH_1}" brief)
    endif()
    if(brief STREQUAL "")
      message(FATAL_ERROR "${header}: ${name} has no brief description")
    endif()
    string(REGEX REPLACE "\\\\&\\.$" "" brief "${brief}")
    string(STRIP "${body}" body)
    file(WRITE ${MAN_DIR}/${name}.3
      ".TH \"${name}\" 3 ${th_rest}\n.ad l\n.nh\n"
      ".SH NAME\n${name} \\- ${brief}\n"
      ".SH SYNOPSIS\n.nf\n\\fB#include <${header}>\\fP\n.sp\n${prototype};\n.fi\n"
      ".SH DESCRIPTION\n${body}\n"
      ".SH \"SEE ALSO\"\n\\fB${header}\\fP(3)\n")
  endwhile()
endforeach()

# A name in a NAME line holds no blank, or mandb and lexgrog cannot read the line
# (and leave the page out of whatis and apropos); doxygen writes a class template's
# as "ulmora::sql::result< T >". Each page has one name, so its blanks go, there and
# in the page's title.
file(GLOB pages ${MAN_DIR}/*.3)
foreach(page ${pages})
  file(READ ${page} text)
  if(NOT text MATCHES "\n\\.SH NAME\n([^\n\\\\]*) \\\\- ")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE " " "" bare "${name}")
  if(NOT bare STREQUAL name)
    string(REPLACE ".TH \"${name}\" " ".TH \"${bare}\" " text "${text}")
    string(REPLACE "\n.SH NAME\n${name} \\- " "\n.SH NAME\n${bare} \\- " text "${text}")
    file(WRITE ${page} "${text}")
  endif()
endforeach()
