# Run by CPack once the packages' files are staged, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the HTML reference's copy of jQuery, which doxygen
# writes, becomes a link to the copy of Debian's libjs-jquery, which the
# documentation package depends on, as Debian wants an embedded library replaced.
# The link is relative, as Debian's links within /usr are.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/jquery.js")
foreach(file IN LISTS _files)
  if(NOT file MATCHES "/usr/share/doc/[^/]+/html/jquery\\.js$")
    message(FATAL_ERROR "a copy of jQuery where none is expected: ${file}")
  endif()
  file(REMOVE ${file})
  file(CREATE_LINK ../../../javascript/jquery/jquery.js ${file} SYMBOLIC)
endforeach()
