# The README's quick start is the program test/consumer/quickstart.c, and its C++
# twin test/consumer/quickstart.cpp, which the install test builds and runs: the
# first C block and the first C++ block after the "## Quick start" heading must be
# those files, line for line.
file(READ ${SOURCE}/README.md readme)
string(FIND "${readme}" "\n## Quick start\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md has no \"## Quick start\" section")
endif()
string(SUBSTRING "${readme}" ${at} -1 readme)

# The block that opens with ```<fence> and the file it must be.
function(check_block fence file what)
  file(READ ${SOURCE}/${file} program)
  string(FIND "${readme}" "\n```${fence}\n" from)
  if(from EQUAL -1)
    message(FATAL_ERROR "the quick start has no ${what} block")
  endif()
  string(LENGTH "\n```${fence}\n" fence_length)
  math(EXPR from "${from} + ${fence_length}")
  string(SUBSTRING "${readme}" ${from} -1 rest)
  string(FIND "${rest}" "\n```\n" to)
  if(to EQUAL -1)
    message(FATAL_ERROR "the quick start's ${what} block does not end")
  endif()
  math(EXPR length "${to} + 1")
  string(SUBSTRING "${rest}" 0 ${length} block)
  if(NOT block STREQUAL program)
    message(FATAL_ERROR "the README's quick start differs from ${file}:\n${block}")
  endif()
endfunction()

check_block(c test/consumer/quickstart.c C)
check_block(cpp test/consumer/quickstart.cpp C++)
