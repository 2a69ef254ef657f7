/*
** Loading on Windows: the SQL DLL does no work when it loads, switches off thread
** notifications, and binds the low-level services DLL only at the first call that
** uses one of its functions.
**
** The program imports neither DLL: it loads the SQL DLL itself and watches which
** modules the process holds. It lives beside the SQL DLL and the stand-in, as an
** application does; the binding is one test because the modules a process has
** loaded are the process's state. A copy of the program and of the SQL DLL lives in
** a folder without the low-level services, where it shows, as a child process, that
** a binding that fails is raised to the caller and not caught.
*/
#include "sql_utils.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <string>

namespace {

/* The loader's record of a module, up to its flags: the 64-bit layout that the
** system's loader has kept since its first 64-bit release. */
struct LoaderEntry {
  LIST_ENTRY in_load_order, in_memory_order, in_init_order;
  void *base, *entry_point;
  ULONG image_size;
  UNICODE_STRING full_name, base_name;
  ULONG flags;
};
/* Set by DisableThreadLibraryCalls: no thread attach or detach notifications. */
constexpr ULONG kNoThreadCalls = 0x00040000;

const LoaderEntry *loader_entry(HMODULE module) {
  PROCESS_BASIC_INFORMATION info{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info,
                                sizeof info, nullptr) != 0)
    return nullptr;
  const PEB_LDR_DATA *ldr = info.PebBaseAddress->Ldr;
  const LIST_ENTRY *head = &ldr->InMemoryOrderModuleList;
  for (const LIST_ENTRY *link = head->Flink; link != head; link = link->Flink) {
    const LoaderEntry *e = CONTAINING_RECORD(link, LoaderEntry, in_memory_order);
    if (e->base == (void *)module) return e;
  }
  return nullptr;
}

bool loaded(const char *name) { return GetModuleHandleA(name) != nullptr; }

std::string folder_of(HMODULE module) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/"));
}

template <class F>
F entry(HMODULE sql, const char *name) {
  FARPROC f = GetProcAddress(sql, name);
  EXPECT_NE(f, nullptr) << name;
  return reinterpret_cast<F>(reinterpret_cast<void *>(f));
}

TEST(Loading, LowLevelServicesAreBoundAtTheFirstCallThatUsesThem) {
  ASSERT_FALSE(loaded(SQL_MODULE_NAME));
  ASSERT_FALSE(loaded(GEN_MODULE_NAME));

  HMODULE sql = LoadLibraryA(SQL_MODULE_NAME);
  ASSERT_NE(sql, nullptr) << GetLastError();
  EXPECT_FALSE(loaded(GEN_MODULE_NAME)) << "bound when the SQL DLL loaded";

  const LoaderEntry *e = loader_entry(sql);
  ASSERT_NE(e, nullptr);
  /* The name just before the flags shows that the record is read as laid out. */
  std::wstring base(e->base_name.Buffer, e->base_name.Length / sizeof(wchar_t));
  EXPECT_EQ(base, std::wstring(L"" SQL_MODULE_NAME));
  EXPECT_NE(e->flags & kNoThreadCalls, 0u) << "thread notifications still on";

  /* Neither initialisation nor the database interface calls a low-level service. */
  auto init = entry<int (*)(void)>(sql, "sql__utils_init");
  auto select = entry<int (*)(void)>(sql, "sql__hli_select");
  auto cleanup = entry<int (*)(void)>(sql, "sql__gen_cleanup");
  auto get_asc_op = entry<int (*)(int, char *)>(sql, "sql__utils_get_asc_op");
  ASSERT_TRUE(init && select && cleanup && get_asc_op);
  EXPECT_EQ(init(), SQL_OK);
  EXPECT_EQ(select(), SQL_ERR_NOT_AVAILABLE);
  EXPECT_EQ(cleanup(), SQL_OK);
  EXPECT_FALSE(loaded(GEN_MODULE_NAME)) << "bound before a call that uses it";

  /* The trace gate is the first service this lookup uses. */
  char op[ULMORA_SQL_ASC_OP_SIZE] = "";
  EXPECT_EQ(get_asc_op(SQL_OP_LE, op), SQL_OK);
  EXPECT_STREQ(op, "<=");
  HMODULE gen = GetModuleHandleA(GEN_MODULE_NAME);
  ASSERT_NE(gen, nullptr) << "not bound by the first call that uses it";
  /* The one the loader found first: the stand-in in the application's folder. */
  EXPECT_EQ(folder_of(gen), folder_of(nullptr));

  /* Unloading does no work of its own, and what was bound stays bound. */
  EXPECT_TRUE(FreeLibrary(sql));
  EXPECT_FALSE(loaded(SQL_MODULE_NAME));
  EXPECT_TRUE(loaded(GEN_MODULE_NAME));
}

/* The delay-load helper's exception for a DLL it cannot load. */
constexpr DWORD kModuleNotFound = 0xC06D007E;

/* The child, in the folder without the low-level services: the first call that uses
** one ends the process with the exception that reached the top unhandled. */
LONG WINAPI end_with_exception(EXCEPTION_POINTERS *info) {
  TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

int unbound_child() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(end_with_exception);
  HMODULE sql = LoadLibraryA(SQL_MODULE_NAME);
  if (!sql) return 2;
  auto init = entry<int (*)(void)>(sql, "sql__utils_init");
  auto get_asc_op = entry<int (*)(int, char *)>(sql, "sql__utils_get_asc_op");
  if (!init || !get_asc_op || init() != SQL_OK) return 3;
  char op[ULMORA_SQL_ASC_OP_SIZE];
  get_asc_op(SQL_OP_EQ, op);
  return 0; /* the call returned: the failure was swallowed */
}

TEST(Loading, BindingFailureIsRaisedToTheCaller) {
  /* The child's folder is also its current one, which the loader searches too. */
  std::string folder = folder_of(nullptr) + "/" + UNBOUND_DIR;
  std::string exe = folder + "/sql_loading_tests.exe";
  std::string command = "\"" + exe + "\" --unbound";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &start, &child))
      << exe << ": " << GetLastError();
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(code, kModuleNotFound) << std::hex << code;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--unbound") return unbound_child();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
