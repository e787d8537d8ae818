/*
 * Runs a test body in a forked child and reports how it ended, sets a soft resource limit, reads
 * the process's mapped size from /proc, and leaves freed but resident memory inside the heap.
 * runInChild's result comes only from the child's wait status; the other helpers act on whichever
 * process calls them.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

std::string ChildOutcome::describe() const
{
    if (exited)
        return "exited with " + std::to_string(exitCode);
    if (signal != 0)
        return "killed by signal " + std::to_string(signal);
    return "did not start";
}

ChildOutcome runInChild(const std::function<int()>& body)
{
    ChildOutcome outcome;
    // Flushes every stdio stream first, so output buffered before the fork is not written twice,
    // once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return outcome;
    if (pid == 0) {
        int code = 111;
        try {
            code = body();
        } catch (...) {
            // An exception leaving body ends the child with 112 instead of unwinding into the
            // caller's frames copied from the parent.
            code = 112;
        }
        ::_exit(code);
    }
    int status = 0;
    // No deadline: a slow machine must not fail the test; a hang is CTest's to end.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return outcome;
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

bool setSoftLimit(int resource, rlim_t value)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return false;
    // A value above a finite hard limit would make setrlimit fail, so it is refused early.
    if (limit.rlim_max != RLIM_INFINITY && value > limit.rlim_max)
        return false;
    limit.rlim_cur = value;
    return ::setrlimit(resource, &limit) == 0;
}

rlim_t addressSpaceInUse()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    // The first field of statm is the total mapped size in pages: 1000 pages of 4096 bytes give
    // 4096000.
    return read == 1 ? rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) : 0;
}

std::vector<void*> leaveFreedInHeap(std::size_t mib)
{
    // Blocks the heap hands out, under the size the allocator maps on its own.
    constexpr std::size_t kBlock = 64 << 10;
    // Nine blocks for every eight to free: mib 1 gives 1 MiB / 64 KiB = 16, times 9/8 = 18 blocks.
    std::vector<void*> blocks((mib << 20) / kBlock * 9 / 8);
    for (void*& block : blocks)
        if ((block = std::malloc(kBlock)))
            std::memset(block, 1, kBlock);
    std::vector<void*> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Keeping indices 8, 17 and so on frees the other eight of each nine, 16 blocks or 1 MiB
        // for mib 1, with a kept block between each run of freed ones.
        if (i % 9 == 8)
            kept.push_back(blocks[i]);
        else
            std::free(blocks[i]);
    }
    return kept;
}

} // namespace TestSupport
