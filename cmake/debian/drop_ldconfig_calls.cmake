# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS). CPack gives
# a package with a shared object under /usr/lib maintainer scripts that only call
# ldconfig; Debian has the package activate libc's ldconfig trigger instead, which
# the modules' package does (cmake/debian/triggers). So those scripts are taken out
# again, and any other script stops the build rather than being dropped.
set(_ldconfig_call "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(dir ${deb}.tree)
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND dpkg-deb -R ${deb} ${dir} COMMAND_ERROR_IS_FATAL ANY)
  set(changed OFF)
  foreach(script postinst postrm)
    if(EXISTS ${dir}/DEBIAN/${script})
      file(READ ${dir}/DEBIAN/${script} text)
      if(NOT text MATCHES "${_ldconfig_call}")
        message(FATAL_ERROR "${deb}: a ${script} of another kind:\n${text}")
      endif()
      file(REMOVE ${dir}/DEBIAN/${script})
      set(changed ON)
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${dir} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${dir})
endforeach()
