# The one place where the scripts install what they need: sourced by them, it defines
# need_packages, which installs those of the Debian packages named that are missing
# (as root, or through sudo); clang_major, the version of the clang installed;
# clang_runtime, the package of the sanitizer and libFuzzer libraries that belong to
# it; and llvm_packages, those of its MSVC-style tools.
#   source scripts/packages.sh && need_packages cmake g++
# Others install at the same time on a shared machine: apt waits for their lock.

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep "install ok installed" >/dev/null; }

need_packages() {
  local missing=() p sudo=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

clang_major() { clang -dumpversion | cut -d. -f1; }
clang_runtime() { echo "libclang-rt-$(clang_major)-dev"; }
# The version of the LLVM tools for the MSVC-ABI build: the installed clang's, or 16
# where that is older and the distribution has 16, the first clang-cl that can leave
# its command line, which names this machine's directories, out of the program
# databases. The test command exports it as ULMORA_LLVM_VERSION, which
# cmake/llvm-tools.cmake takes.
llvm_major() {
  local major
  major=$(clang_major)
  if [ "$major" -lt 16 ] && apt-cache show clang-tools-16 >/dev/null 2>&1; then major=16; fi
  echo "$major"
}
# clang-cl, lld-link and the llvm tools (llvm-readobj, llvm-dlltool, ...) of that version.
llvm_packages() { echo "clang-tools-$(llvm_major) lld-$(llvm_major) llvm-$(llvm_major)"; }
