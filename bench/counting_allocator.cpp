// SPDX-FileCopyrightText: 2026 The AlarmManagerUI developers
// SPDX-License-Identifier: BSD-3-Clause

#include "counting_allocator.h"

#include <atomic>
#include <cstddef>

// The executable's malloc family interposes on the C library's for the whole process,
// so Qt's allocations and the module's count as well as operator new's (which calls
// malloc). Each forwards to the C library's own implementation.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *memory, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *memory);
}

namespace {
std::atomic<std::size_t> allocationCount{0};

void count()
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

std::size_t Bench::allocations()
{
    return allocationCount.load(std::memory_order_relaxed);
}

extern "C" {

void *malloc(std::size_t size)
{
    count();
    return __libc_malloc(size);
}

void *calloc(std::size_t number, std::size_t size)
{
    count();
    return __libc_calloc(number, size);
}

void *realloc(void *memory, std::size_t size)
{
    count();
    return __libc_realloc(memory, size);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **memory, std::size_t alignment, std::size_t size)
{
    count();
    *memory = __libc_memalign(alignment, size);
    return *memory ? 0 : 12; // ENOMEM
}

void free(void *memory)
{
    __libc_free(memory);
}

} // extern "C"
