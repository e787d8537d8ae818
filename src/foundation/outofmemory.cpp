#include "foundation/outofmemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int& OutOfMemory::scopeDepth() noexcept
{
    thread_local int depth = 0;
    return depth;
}

void OutOfMemory::ensureHeadroom(std::size_t bytes)
{
    // A block this large is mapped on its own and handed back at once: nothing is touched.
    void* probe = std::malloc(bytes);
    if (!probe)
        throw std::bad_alloc();
    std::free(probe);
}

void OutOfMemory::mapAhead(const void* data, std::size_t bytes) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    // Small arrays mostly sit on pages already mapped: the call would cost more than it saves.
    if (bytes < (std::size_t(64) << 10))
        return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {
std::atomic<std::size_t> releases{0};

// Helpers side by side each kept what their booleans freed in an arena of their own, out of the
// others' reach: a real board's export peaked a quarter above a version that carved on one thread.
// Two threads to an arena cost it no processor time; one arena for eight threads cost 1.8 times.
int limitArenas() noexcept
{
#if defined(__GLIBC__)
    const char* const set = std::getenv("MALLOC_ARENA_MAX");
    if (set && *set)
        return std::atoi(set);
    const int arenas = std::max(2, int(std::thread::hardware_concurrency() / 2));
    return mallopt(M_ARENA_MAX, arenas) == 1 ? arenas : 0;
#else
    return 0;
#endif
}

const int arenasShared = limitArenas();
} // namespace

int OutOfMemory::sharedArenas() noexcept
{
    return arenasShared;
}

void OutOfMemory::releaseFreedMemory() noexcept
{
    ++releases;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::size_t OutOfMemory::freedMemoryReleases() noexcept
{
    return releases.load();
}
