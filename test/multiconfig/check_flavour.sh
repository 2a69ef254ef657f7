#!/usr/bin/env bash
# In a tree of a multi-configuration generator, the flavour follows the configuration:
# dbg for Debug, opt for the others, in the module files and their own names, the
# definition file and the services module that the SQL module binds (on Windows, by
# delay-load). CTest runs it (label multiconfig) in each configuration.
# Usage: test/multiconfig/check_flavour.sh <configuration> <platform> <objdump>
#   <SQL module> <services module> <definition file>
set -euo pipefail
config=$1 platform=$2 objdump=$3 sql=$4 gen=$5 def=$6
fail() { echo "multiconfig: $*" >&2; exit 1; }
flavour=opt other=dbg
[ "$config" = Debug ] && flavour=dbg other=opt
ext=so
[ "$platform" = win64 ] && ext=dll

# The module's own name, as the loader knows it: the soname, or the DLL's export name.
own_name() {
  if [ "$platform" = win64 ]; then
    "$objdump" -p "$1" | awk '/^Name / { print $3; exit }'
  else
    "$objdump" -p "$1" | awk '$1 == "SONAME" { print $2 }'
  fi
}
for m in SQL:"$sql" GenLowLevel:"$gen"; do
  file=${m#*:} name=Ulmora.$platform.$flavour.${m%%:*}.$ext
  [ "$(basename "$file")" = "$name" ] || fail "$config builds $(basename "$file"), not $name"
  [ -f "$file" ] || fail "$config built no $name"
  [ "$(own_name "$file")" = "$name" ] || fail "$file calls itself '$(own_name "$file")'"
done

if [ "$platform" = win64 ]; then
  grep -qx "LIBRARY \"Ulmora.win64.$flavour.SQL.dll\"" "$def" ||
    fail "the $flavour definition file names another DLL"
  # The delay-load descriptor names the services DLL of the same flavour.
  grep -qa "Ulmora.win64.$flavour.GenLowLevel.dll" "$sql" &&
    ! grep -qa "Ulmora.win64.$other.GenLowLevel.dll" "$sql" ||
    fail "$sql does not delay-load the $flavour services DLL"
else
  "$objdump" -p "$sql" | awk '$1 == "NEEDED" { print $2 }' |
    grep -qx "Ulmora.linux64.$flavour.GenLowLevel.so" ||
    fail "$sql is not linked with the $flavour services module"
fi
echo "multiconfig: $config builds the $flavour flavour"
