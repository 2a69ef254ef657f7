# The README's quick start is the program test/consumer/quickstart.c, which the
# install test builds and runs: the first C block after the "## Quick start"
# heading must be that file, line for line.
file(READ ${SOURCE}/README.md readme)
file(READ ${SOURCE}/test/consumer/quickstart.c program)
string(FIND "${readme}" "\n## Quick start\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no \"## Quick start\" section")
endif()
string(SUBSTRING "${readme}" ${at} -1 readme)
string(FIND "${readme}" "\n```c\n" from)
string(FIND "${readme}" "\n```\n" to)
if(from EQUAL -1 OR to LESS from)
  message(FATAL_ERROR "the quick start has no C block")
endif()
math(EXPR from "${from} + 6")
math(EXPR length "${to} + 1 - ${from}")
string(SUBSTRING "${readme}" ${from} ${length} block)
if(NOT block STREQUAL program)
  message(FATAL_ERROR "the README's quick start differs from test/consumer/quickstart.c:\n"
    "${block}")
endif()
