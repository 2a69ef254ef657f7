# Writes the Debian symbols file of the modules' package (cmake -P, at build time):
# each module under its soname, the functions it exports, each at this version. A
# program that another package links with a module then gets its dependency on
# this package from dpkg-shlibdeps, which reads the file; the sonames carry no
# version, so a shlibs file could not say it.
#   cmake -DNM=nm -DVERSION=1.0.0 -DPACKAGE=ulmora-sql -DOUTPUT=symbols
#     -DMODULES=a.so;b.so -P symbols.cmake
set(text "")
foreach(module IN LISTS MODULES)
  get_filename_component(soname ${module} NAME)
  execute_process(COMMAND ${NM} -D --defined-only --format=posix ${module}
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+ T [^\n]*" symbols "${symbols}")
  list(TRANSFORM symbols REPLACE " T .*" "")
  list(SORT symbols)
  string(APPEND text "${soname} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${PACKAGE}-dev\n")
  foreach(symbol IN LISTS symbols)
    string(APPEND text " ${symbol}@Base ${VERSION}\n")
  endforeach()
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
