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
# clang-cl, lld-link and the llvm tools (llvm-readobj, llvm-dlltool, ...) of that clang.
llvm_packages() { echo "clang-tools-$(clang_major) lld-$(clang_major) llvm-$(clang_major)"; }
