/*
** guarded_pages.h: accessible pages between inaccessible ones, for the tests that
** hold a function to the bytes it may read: a text placed to end at end() faults on
** the first read past it. Header-only, so that the stand-in's tests and the SQL
** module's share it without linking anything.
*/
#ifndef GUARDED_PAGES_H
#define GUARDED_PAGES_H

#include <cstddef>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

/* Accessible pages between inaccessible ones: [guard][pages...][guard]. */
class GuardedPages {
 public:
  explicit GuardedPages(size_t pages) : pages_(pages) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = (char *)VirtualAlloc(nullptr, (pages + 2) * page_, MEM_RESERVE | MEM_COMMIT,
                                 PAGE_NOACCESS);
    DWORD old;
    if (base_ && !VirtualProtect(base_ + page_, pages * page_, PAGE_READWRITE, &old))
      base_ = nullptr;
#else
    page_ = (size_t)sysconf(_SC_PAGESIZE);
    void *map =
        mmap(nullptr, (pages + 2) * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = map == MAP_FAILED ? nullptr : (char *)map;
    if (base_ && mprotect(base_ + page_, pages * page_, PROT_READ | PROT_WRITE) != 0)
      base_ = nullptr;
#endif
  }
  ~GuardedPages() {
#ifdef _WIN32
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) munmap(base_, (pages_ + 2) * page_);
#endif
  }
  GuardedPages(const GuardedPages &) = delete;
  GuardedPages &operator=(const GuardedPages &) = delete;

  bool ok() const { return base_ != nullptr; }
  /* Makes the accessible page at p inaccessible. */
  bool close(char *p) const {
#ifdef _WIN32
    DWORD old;
    return VirtualProtect(p, page_, PAGE_NOACCESS, &old) != 0;
#else
    return mprotect(p, page_, PROT_NONE) == 0;
#endif
  }
  size_t page() const { return page_; }
  char *begin() const { return base_ + page_; }              /* the first accessible byte */
  char *end() const { return base_ + (pages_ + 1) * page_; } /* the guard after them */

 private:
  size_t pages_, page_ = 0;
  char *base_ = nullptr;
};

#endif /* GUARDED_PAGES_H */
