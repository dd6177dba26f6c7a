// Anonymous private mappings, as the portable tests take zeroed memory, on VirtualAlloc:
// committed pages the test never writes cost nothing until touched, as on Linux.
#pragma once

#include <cstddef>

#define PROT_READ 0x1
#define PROT_WRITE 0x2
#define MAP_PRIVATE 0x02
#define MAP_ANONYMOUS 0x20
#define MAP_FAILED (reinterpret_cast<void*>(-1))
#define MADV_HUGEPAGE 14

// Only anonymous, private, read-write mappings (fd -1, offset 0).
void* mmap(void* address, std::size_t length, int protection, int flags, int fd, long offset);
int munmap(void* address, std::size_t length);
// A hint; Windows takes none.
int madvise(void* address, std::size_t length, int advice);
