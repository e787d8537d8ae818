// Makes one chosen allocation fail, for the executable that links allocationfailure.cpp (and
// only that one: it replaces malloc, calloc and realloc for the whole process). Every allocation
// that goes through them counts: the standard library's operator new, Qt's containers and
// OpenCASCADE's Standard::Allocate all end there. aligned_alloc, posix_memalign and memalign,
// and glibc's own internal calls, are not counted.
#pragma once

#include <cstddef>

namespace AllocationFailure {

// False under the sanitizers, which bring an allocator of their own: nothing is replaced.
bool available();

// From now on the allocation numbered failAt (1 for the next one, on any thread) returns null;
// 0 lets every allocation through and only counts them. With atLeast, only allocations of at
// least that many bytes count: those a program's own room checks make, not the toolkit's small
// ones deep in its event handling, which no program can guard. Lasting, every counted one from
// failAt on fails too, as in a shortage that does not end (until disarm()).
void arm(long failAt, std::size_t atLeast = 0, bool lasting = false);
// Stops counting; the number of allocations seen since arm().
long disarm();
// Whether the chosen allocation came (and failed) since arm().
bool failed();
// The number of the allocation that failed (later than the one chosen when it was moved, see
// below); 0 when none did.
long failedAt();
// A shortage as a program meets it: from now on an allocation of at least atLeast bytes fails when
// the blocks handed out and not yet freed would come to more than they are now plus bytes, until
// disarm(). Counted by the blocks' usable size, on every thread; the rules of arm() for the code
// that cannot fail hold. Smaller allocations pass, as they mostly do in a real shortage: they come
// from memory the allocator already holds.
void limitHeld(std::size_t bytes, std::size_t atLeast = 0);
// The bytes in blocks handed out and not yet freed, as counted here (all of them since the start).
long long held();
// The most held since the last call of limitHeld() or resetPeak().
long long peakHeld();
void resetPeak();
// Some parts of Qt end the program on a failed allocation (the QObject constructor, the JSON
// parser): one chosen inside them is let through and the next one fails instead. How often
// that happened since arm().
long sparedInWhatCannotFail();

} // namespace AllocationFailure
