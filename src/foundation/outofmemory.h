// An allocation failure, the standard library's or OpenCASCADE's, turned into a refusal at
// the entry of an operation that built everything aside.
#pragma once

#include <Standard_OutOfMemory.hxx>

#include <algorithm>
#include <cstddef>
#include <new>

namespace OutOfMemory {

// How many survive() calls run on this thread. Inside one, a guarded call that runs out of
// memory passes the failure up instead of going on with a fallback: going on would allocate
// again at once, and Qt's containers end the program when an insertion cannot allocate.
int& scopeDepth() noexcept;

inline bool inScope() noexcept
{
    return scopeDepth() > 0;
}

// Throws std::bad_alloc when a block of this size could not be had now. Called at points where
// unwinding is safe, between the steps of a long operation, so that a shortage shows there
// rather than inside a Qt container, which cannot report it and ends the program.
void ensureHeadroom(std::size_t bytes = std::size_t(16) << 20);

// Hands the memory freed so far back to the system where the allocator keeps it (glibc keeps
// what worker threads freed in their arenas): called after a step that ran side by side, so that
// the next step's peak does not stack on memory nobody uses.
void releaseFreedMemory() noexcept;

// The process's resident set in bytes, 0 where it cannot be read.
std::size_t residentBytes() noexcept;

// The least growth of the resident set that boundFreedMemory lets stand.
constexpr std::size_t kFreedBudget = std::size_t(64) << 20;

// Hands the memory freed so far back, as releaseFreedMemory does, once the resident set has grown
// past the level it last stood at (after a release, or lower at an earlier call) by more than a
// budget: the larger of least and a quarter of that level. Otherwise one read of the resident
// set. Called before each boolean of work run side by side: each helper leaves what its booleans
// freed in an arena of its own, out of the others' reach, and a real board's export held 250 MB
// freed so beside 100 MB in use. One thread releases at a time; the others go on.
void boundFreedMemory(std::size_t least = kFreedBudget) noexcept;

// How many allocator arenas the program's threads share: 0 where the allocator decides alone.
// glibc gives each thread that allocates an arena of its own (up to eight a core) and reuses
// what a thread freed in that arena only; the program's threads share half a core's number,
// two at least, unless the environment sets the limit (MALLOC_ARENA_MAX). Set as the program
// loads, before any thread begins.
int sharedArenas() noexcept;

// How many times the memory was handed back since the program began: each walks every arena and
// costs the next step its pages again, so that callers can be held to a count.
std::size_t freedMemoryReleases() noexcept;

// Maps the whole pages inside [data, data + bytes) in one call, ahead of writing them: an array
// the size of a mesh, first touched page by page, costs a fault a page. Contents are kept. A
// range under 64 KB, or a system without the call, is left to fault as it is written.
void mapAhead(const void* data, std::size_t bytes) noexcept;

// Resizes v to n elements, the new ones set to value, with the pages they take mapped ahead.
// Grows by doubling, as the vector would.
template <typename Vector>
void resizeMapped(Vector& v, std::size_t n, const typename Vector::value_type& value = {})
{
    if (n > v.capacity())
        v.reserve(std::max(n, 2 * v.size()));
    if (n > v.size())
        mapAhead(v.data() + v.size(), (n - v.size()) * sizeof(value));
    v.resize(n, value);
}

// Runs fn; false when it ran out of memory. Nothing is logged here: logging allocates.
// Inside another survive() the failure goes on up: the outer operation is refused whole,
// since this one's fallback would allocate while memory is still short.
template <typename F>
bool survive(F&& fn)
{
    struct Depth
    {
        Depth() noexcept { ++scopeDepth(); }
        ~Depth() { --scopeDepth(); }
    } depth;
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        if (scopeDepth() > 1)
            throw;
    } catch (const Standard_OutOfMemory&) {
        if (scopeDepth() > 1)
            throw;
    }
    return false;
}

} // namespace OutOfMemory
