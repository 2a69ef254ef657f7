/*
** The version resource of each DLL, read as Windows' own file-version API reads it
** (the file's properties, an installer's version check): the fixed part holds the
** project's version as four numbers, the file type and the debug mark of the dbg
** flavour; the strings hold the version as text, what the module is and the file
** name it was built under. The program lives beside both DLLs.
*/
#include "sql_utils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Module {
  const char *file;
  const wchar_t *description;
};
const Module kModules[] = {
    {SQL_MODULE_NAME, L"SQL module of the Ulmora framework"},
    {GEN_MODULE_NAME, L"Low-level services of the Ulmora framework (stand-in)"},
};

std::wstring wide(const char *s) { return std::wstring(s, s + strlen(s)); }

/* The path of a file in the program's folder. */
std::wstring beside_program(const char *file) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  return s.substr(0, s.find_last_of(L"\\/") + 1) + wide(file);
}

/* A module's whole version resource; empty when it has none. */
std::vector<char> version_info(const std::wstring &path) {
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) info.clear();
  return info;
}

/* A string of the resource's first translation; "(none)" when there is none. */
std::wstring string_value(std::vector<char> &info, const wchar_t *name) {
  struct Translation {
    WORD language, code_page;
  } *translation = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void **>(&translation), &len) ||
      len < sizeof *translation)
    return L"(none)";
  wchar_t key[64];
  swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
           translation->code_page, name);
  wchar_t *value = nullptr;
  if (!VerQueryValueW(info.data(), key, reinterpret_cast<void **>(&value), &len) || len == 0)
    return L"(none)";
  return std::wstring(value);
}

TEST(Version, EachModuleCarriesTheProjectVersion) {
  const DWORD major_minor = ULMORA_SQL_VERSION_MAJOR << 16 | ULMORA_SQL_VERSION_MINOR;
  const DWORD patch = ULMORA_SQL_VERSION_PATCH << 16;
  const std::wstring version = wide(ULMORA_SQL_VERSION);
  for (const Module &m : kModules) {
    SCOPED_TRACE(m.file);
    std::vector<char> info = version_info(beside_program(m.file));
    ASSERT_FALSE(info.empty()) << "no version resource: " << GetLastError();

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &len));
    ASSERT_GE(len, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, major_minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch);
    EXPECT_EQ(fixed->dwProductVersionMS, major_minor);
    EXPECT_EQ(fixed->dwProductVersionLS, patch);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    const bool debug = strstr(m.file, ".dbg.") != nullptr;
    EXPECT_EQ((fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_DEBUG) != 0, debug);

    EXPECT_EQ(string_value(info, L"FileVersion"), version);
    EXPECT_EQ(string_value(info, L"ProductVersion"), version);
    EXPECT_EQ(string_value(info, L"FileDescription"), m.description);
    EXPECT_EQ(string_value(info, L"OriginalFilename"), wide(m.file));
  }
}

}  // namespace
