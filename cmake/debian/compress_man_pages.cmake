# Run by CPack once the packages' files are staged, before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): Debian ships manual pages compressed with gzip at its
# highest level and without a time stamp, so every page of a package is compressed.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS _files)
  if(file MATCHES "/share/man/" AND NOT file MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
