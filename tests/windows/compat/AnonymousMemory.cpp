/*
 * Maps the POSIX anonymous-memory calls the portable tests use onto VirtualAlloc and VirtualFree.
 */
#include <windows.h>

#include "sys/mman.h"

void* mmap(void* address, std::size_t length, int protection, int flags, int fd, long offset) {
  // Any other kind of mapping fails outright rather than being partly emulated.
  if (fd != -1 || offset != 0 || !(flags & MAP_ANONYMOUS) ||
      protection != (PROT_READ | PROT_WRITE)) {
    return MAP_FAILED;
  }
  void* memory = VirtualAlloc(address, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  return memory ? memory : MAP_FAILED;
}

// MEM_RELEASE needs size 0 and frees the whole region one mmap made, so the length is ignored.
int munmap(void* address, std::size_t) { return VirtualFree(address, 0, MEM_RELEASE) ? 0 : -1; }

int madvise(void*, std::size_t, int) { return 0; }
