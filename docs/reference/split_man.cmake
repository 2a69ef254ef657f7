cmake_minimum_required(VERSION 3.18)
# One man page per function of a C header: doxygen writes a header's functions into
# the header's own page (sql_utils.h.3), or into the page of the group they belong to
# (sql_where_parts.3); this script gives each its own page, named after it
# (sql__utils_add_str.3), so that `man 3 <function>` finds it. The page holds the
# function's brief as its NAME line, the include and the prototype as its SYNOPSIS,
# doxygen's text of the function (parameters, return values and example included) as
# its DESCRIPTION, and as its SEE ALSO the functions that its "See also" names, then
# its header. Then every page's NAME line is made one that the whatis parsers read
# (mandb, lexgrog, lintian).
#
#   cmake -DMAN_DIR=<the man3 folder doxygen wrote> "-DGROUPS=<group>:<header>;..."
#         -P split_man.cmake
#
# GROUPS names the groups that C headers define, each with its header.
file(GLOB pages ${MAN_DIR}/*.h.3)
if(NOT pages)
  message(FATAL_ERROR "no header page in ${MAN_DIR}")
endif()
set(sources "")
foreach(page ${pages})
  get_filename_component(header ${page} NAME)
  string(REGEX REPLACE "\\.3$" "" header "${header}")
  list(APPEND sources "${page}|${header}")
endforeach()
foreach(group ${GROUPS})
  string(REPLACE ":" ";" group "${group}")
  list(GET group 0 name)
  list(GET group 1 header)
  if(NOT EXISTS ${MAN_DIR}/${name}.3)
    message(FATAL_ERROR "no page of the group ${name} in ${MAN_DIR}")
  endif()
  list(APPEND sources "${MAN_DIR}/${name}.3|${header}")
endforeach()

foreach(source ${sources})
  string(REPLACE "|" ";" source "${source}")
  list(GET source 0 page)
  list(GET source 1 header)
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
    # A second form that copies the first's text (@copydoc) and documents one more
    # parameter gets a second "Parameters" list, after "Returns": it joins the first.
    set(params_head ".PP\n\\fBParameters\\fP\n.RS 4\n")
    string(FIND "${body}" "${params_head}" first)
    string(FIND "${body}" "${params_head}" second REVERSE)
    if(NOT first EQUAL -1 AND second GREATER first)
      string(LENGTH "${params_head}" head_len)
      string(SUBSTRING "${body}" ${second} -1 tail)
      string(FIND "${tail}" "\n.RE\n" tail_end)
      math(EXPR content_len "${tail_end} - ${head_len}")
      string(SUBSTRING "${tail}" ${head_len} ${content_len} extra)
      math(EXPR tail_end "${tail_end} + 5")
      string(SUBSTRING "${tail}" ${tail_end} -1 after)
      string(SUBSTRING "${body}" 0 ${second} before)
      string(SUBSTRING "${before}" ${first} -1 list)
      string(FIND "${list}" "\n.RE\n" list_end)
      math(EXPR list_end "${first} + ${list_end}")
      string(SUBSTRING "${before}" 0 ${list_end} start)
      string(SUBSTRING "${before}" ${list_end} -1 middle)
      set(body "${start}\n.br\n${extra}${middle}${after}")
    endif()
    # The "See also" paragraph (@sa) becomes the SEE ALSO section: each function it
    # names as name(3), then the header.
    set(see "")
    if(body MATCHES "\n\\.PP\n\\\\fBSee also\\\\fP\n\\.RS 4\n([^\n]*)\n\\.RE\n")
      set(see "${CMAKE_MATCH_1}")
      string(REPLACE "${CMAKE_MATCH_0}" "\n" body "${body}")
      string(STRIP "${see}" see)
      string(REGEX REPLACE "\\\\fB([A-Za-z_][A-Za-z0-9_]*)\\(\\)\\\\fP" "\\\\fB\\1\\\\fP(3)" see
        "${see}")
      set(see "${see}, ")
    endif()
    # A function and its second form, named with _why, name each other first.
    if(name MATCHES "^(.+)_why$")
      set(see "\\fB${CMAKE_MATCH_1}\\fP(3), ${see}")
    elseif(text MATCHES "fB${name}_why\\\\fP \\(")
      set(see "\\fB${name}_why\\fP(3), ${see}")
    endif()
    string(STRIP "${body}" body)
    file(WRITE ${MAN_DIR}/${name}.3
      ".TH \"${name}\" 3 ${th_rest}\n.ad l\n.nh\n"
      ".SH NAME\n${name} \\- ${brief}\n"
      ".SH SYNOPSIS\n.nf\n\\fB#include <${header}>\\fP\n.sp\n${prototype};\n.fi\n"
      ".SH DESCRIPTION\n${body}\n"
      ".SH \"SEE ALSO\"\n${see}\\fB${header}\\fP(3)\n")
  endwhile()
endforeach()

# Doxygen copies the examples' code into the pages as it stands, so a backslash of a
# C text ("\n", "\"") reaches troff, which reads it as an escape: in each block of
# code (.nf to .fi) a backslash that is not one of doxygen's own escapes (\&, \f)
# becomes troff's \e, which prints a backslash.
#
# A name in a NAME line holds no blank, or mandb and lexgrog cannot read the line
# (and leave the page out of whatis and apropos); doxygen writes a class template's
# as "ulmora::sql::result< T >". Each page has one name, so its blanks go, there and
# in the page's title.
file(GLOB pages ${MAN_DIR}/*.3)
foreach(page ${pages})
  file(READ ${page} text)
  set(fixed "")
  set(rest "${text}")
  while(TRUE)
    string(FIND "${rest}" "\n.nf\n" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${start} head)
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "\n.fi\n" end)
    if(end EQUAL -1)
      string(APPEND fixed "${head}")
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${end} code)
    string(SUBSTRING "${rest}" ${end} -1 rest)
    string(REGEX REPLACE "\\\\([^&f])" "\\\\e\\1" code "${code}")
    string(APPEND fixed "${head}${code}")
  endwhile()
  string(APPEND fixed "${rest}")
  if(fixed MATCHES "\n\\.SH NAME\n([^\n\\\\]*) \\\\- ")
    set(name "${CMAKE_MATCH_1}")
    string(REPLACE " " "" bare "${name}")
    if(NOT bare STREQUAL name)
      string(REPLACE ".TH \"${name}\" " ".TH \"${bare}\" " fixed "${fixed}")
      string(REPLACE "\n.SH NAME\n${name} \\- " "\n.SH NAME\n${bare} \\- " fixed "${fixed}")
    endif()
  endif()
  if(NOT fixed STREQUAL text)
    file(WRITE ${page} "${fixed}")
  endif()
endforeach()
