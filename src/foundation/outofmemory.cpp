#include "foundation/outofmemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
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

std::size_t OutOfMemory::residentBytes() noexcept
{
#if defined(__linux__)
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    // Its fields: the size, then the pages resident.
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    const unsigned long long pages = std::strtoull(end, nullptr, 10);
    return std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

namespace {
// The resident set the last release left, or lower as read since; 0 before the first reading.
std::atomic<std::size_t> standing{0};
std::mutex releasing;

void release() noexcept
{
    ++releases;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    standing.store(OutOfMemory::residentBytes());
}
} // namespace

void OutOfMemory::releaseFreedMemory() noexcept
{
    release();
}

void OutOfMemory::boundFreedMemory(std::size_t least) noexcept
{
    const std::size_t resident = OutOfMemory::residentBytes();
    if (resident == 0)
        return;
    std::size_t level = standing.load();
    while ((level == 0 || resident < level) && !standing.compare_exchange_weak(level, resident)) {
    }
    if (level == 0 || resident <= level + std::max(least, level / 4))
        return;
    // A release under way gives back what this one would.
    const std::unique_lock<std::mutex> one(releasing, std::try_to_lock);
    if (one.owns_lock())
        release();
}

std::size_t OutOfMemory::freedMemoryReleases() noexcept
{
    return releases.load();
}
