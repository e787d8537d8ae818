// Work beside the window: a job runs on a helper thread while the caller reports, and Cancel,
// failures, memory shortage and the program's end are met the one way the jobs promise.
#include "foundation/jobs.h"
#include "foundation/occutils.h"
#include "foundation/outofmemory.h"

#include "allocationfailure.h"
#include "childprocess.h"
#include "sanitizers.h"
#include "testsupport.h"

#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <OSD_Parallel.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// What a job here waits for from the code under test (a stop asked, a report made, a gate
// opened) comes within this, or the wait ends and the test fails naming what never came: a
// fault in the jobs shows as a failure of its own, not as a hang the suite's timeout ends. It
// bounds no speed: a busy machine under the sanitizers takes a fraction of it.
constexpr std::chrono::seconds kNeverCame{120};

// Lets the condition be asked until it holds; false when it never did.
bool eventually(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + kNeverCame;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Whether the job was told to stop.
bool awaitStop(const Jobs::Stop& stop)
{
    return eventually([&stop] { return stop.requested(); });
}

// Records the reports made on the caller's thread, as a window that paints from them would; asks
// for a break once breakAfter reports were made (never when negative).
class Reports : public Message_ProgressIndicator
{
public:
    explicit Reports(int breakAfter = -1) : m_breakAfter(breakAfter) {}

    Standard_Boolean UserBreak() override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return m_breakAfter >= 0 && shows >= m_breakAfter;
    }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        foreign = foreign || std::this_thread::get_id() != caller;
        ++shows;
        positions.push_back(GetPosition());
        // Past a break the scope's rest is closed at once, as every scope does on its way out.
        const bool broken = m_breakAfter >= 0 && shows > m_breakAfter;
        if (endedUnits && !broken && GetPosition() * totalUnits > *endedUnits + 1e-9)
            ahead = true;
        changed.notify_all();
    }
    // Blocks until the caller has reported n times; false when it never did.
    bool awaitShows(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kNeverCame, [&] { return shows >= n; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int shows = 0;
    bool foreign = false;
    std::vector<double> positions;
    // What the jobs that ended weigh, against which no report may run ahead.
    const std::atomic<int>* endedUnits = nullptr;
    double totalUnits = 0.0;
    bool ahead = false;
    const std::thread::id caller = std::this_thread::get_id();

private:
    const int m_breakAfter;
};

// A gate a job waits at until the test opens it.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // False when the gate was never opened.
    bool pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return opened.wait_for(lock, kNeverCame, [&] { return open; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
};

enum class Ends { Returns, ThrowsOcct, ThrowsStd, ThrowsBadAlloc, ThrowsOcctShort };

struct OutcomeRow
{
    const char* name;
    Ends ends;
    bool reported;
    Jobs::Outcome outcome;
    const char* error;
};

class JobOutcomes : public ::testing::TestWithParam<OutcomeRow>
{
};

// The job runs beside the caller, who reports meanwhile (the job ends only once it has, three
// times); what the job returned or what ended it comes back.
TEST_P(JobOutcomes, ComeBackToTheCaller)
{
    const OutcomeRow& row = GetParam();
    opencascade::handle<Reports> reports = new Reports;
    std::thread::id jobThread;
    bool heard = true;
    const auto work = [&](const Jobs::Stop&) -> int {
        jobThread = std::this_thread::get_id();
        if (row.reported)
            heard = reports->awaitShows(3);
        switch (row.ends) {
        case Ends::Returns: return 42;
        case Ends::ThrowsOcct: throw Standard_Failure("the writer broke");
        case Ends::ThrowsStd: throw std::runtime_error("the writer broke");
        case Ends::ThrowsBadAlloc: throw std::bad_alloc();
        case Ends::ThrowsOcctShort: throw Standard_OutOfMemory("no room");
        }
        return 0;
    };
    const Jobs::Result<int> result =
        Jobs::run<int>(row.reported ? reports->Start() : Message_ProgressRange(), "test", Jobs::Reads::Shared, work);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.value.has_value(), row.outcome == Jobs::Outcome::Done);
    if (result.value)
        EXPECT_EQ(*result.value, 42);
    EXPECT_TRUE(result.error.contains(QString::fromLatin1(row.error))) << result.error.toStdString();
    EXPECT_TRUE(heard) << "the caller did not report while the job ran";
    EXPECT_NE(jobThread, reports->caller) << "the job runs on a helper thread";
    EXPECT_FALSE(reports->foreign) << "only the caller reports";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, JobOutcomes,
    ::testing::Values(OutcomeRow{"Returns", Ends::Returns, true, Jobs::Outcome::Done, ""},
                      OutcomeRow{"ReturnsUnreported", Ends::Returns, false, Jobs::Outcome::Done, ""},
                      OutcomeRow{"ThrowsOcct", Ends::ThrowsOcct, true, Jobs::Outcome::Failed, "the writer broke"},
                      OutcomeRow{"ThrowsStd", Ends::ThrowsStd, true, Jobs::Outcome::Failed, "the writer broke"},
                      OutcomeRow{"ThrowsBadAlloc", Ends::ThrowsBadAlloc, true, Jobs::Outcome::OutOfMemory, ""},
                      OutcomeRow{"ThrowsOcctShort", Ends::ThrowsOcctShort, true, Jobs::Outcome::OutOfMemory, ""}),
    [](const ::testing::TestParamInfo<OutcomeRow>& info) { return std::string(info.param.name); });

// Inside an operation refused whole on a shortage, a job that ran short makes the wait throw.
TEST(Jobs, ShortageInsideSurviveRefusesTheOperation)
{
    bool reached = false;
    const bool survived = OutOfMemory::survive([&] {
        Jobs::succeeded(Message_ProgressRange(), "test", Jobs::Reads::Shared,
                        [](const Jobs::Stop&) -> bool { throw std::bad_alloc(); });
        reached = true;
    });
    EXPECT_FALSE(survived);
    EXPECT_FALSE(reached);
}

// Cancel: a job that owns what it reads is left to end alone and the caller returns while it
// still runs; one that shares the caller's data is told to stop and waited for. Both see stop.
TEST(Jobs, CancelLeavesOwnedJobsAndWaitsForSharedOnes)
{
    for (const Jobs::Reads reads : {Jobs::Reads::Owned, Jobs::Reads::Shared}) {
        SCOPED_TRACE(reads == Jobs::Reads::Owned ? "owned" : "shared");
        opencascade::handle<Reports> reports = new Reports(2);
        auto gate = std::make_shared<Gate>();
        auto told = std::make_shared<std::atomic<int>>(0); // 1 told to stop, -1 never
        auto opened = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        Jobs::Job<int> job("test", reads, [gate, told, opened, ended](const Jobs::Stop& stop) {
            *told = awaitStop(stop) ? 1 : -1;
            *opened = gate->pass();
            *ended = true;
            return 1;
        });
        if (reads == Jobs::Reads::Shared)
            gate->release(); // else the wait below would end only when the gate gives up
        const Jobs::Result<int> result = job.wait(reports->Start());
        EXPECT_EQ(result.outcome, Jobs::Outcome::Cancelled);
        EXPECT_FALSE(result.value.has_value());
        if (reads == Jobs::Reads::Owned) {
            EXPECT_FALSE(*ended) << "Cancel waited for a job that owns what it reads";
        } else {
            EXPECT_TRUE(*ended) << "Cancel left a job that reads the caller's data running";
        }
        EXPECT_TRUE(eventually([&] { return *told != 0; }));
        EXPECT_EQ(*told, 1) << "Cancel did not tell the job to stop";
        gate->release();
        Jobs::waitForAll();
        EXPECT_TRUE(*opened);
        EXPECT_TRUE(*ended);
    }
}

// Left to end alone, a job is told to stop and waited for before the program ends: past main,
// what it touches of OpenCASCADE's statics may be gone. A job never waited for is told too.
TEST(Jobs, JobsStillRunningAreStoppedAndWaitedForAtTheEnd)
{
    auto forgottenTold = std::make_shared<std::atomic<bool>>(false);
    auto runningTold = std::make_shared<std::atomic<bool>>(false);
    {
        Jobs::Job<int> forgotten("test", Jobs::Reads::Owned, [forgottenTold](const Jobs::Stop& stop) {
            *forgottenTold = awaitStop(stop);
            return 1;
        });
    }
    Jobs::Job<int> running("test", Jobs::Reads::Owned, [runningTold](const Jobs::Stop& stop) {
        Message_ProgressScope steps(stop.range(), nullptr, 1.0);
        *runningTold = eventually([&steps] { return !steps.More(); });
        return 1;
    });
    Jobs::waitForAll();
    EXPECT_TRUE(*forgottenTold) << "a job never waited for was not told to stop";
    EXPECT_TRUE(*runningTold) << "a job running at the end was not told to stop";
}

// A job never waited for is told to stop as its Job goes. One that reads the caller's data is
// then waited for, since that data may go with the caller; one that owns what it reads is left
// to end alone. The job that shares data goes on reading a while after it was told: were it left,
// it would still run once its Job is gone.
TEST(Jobs, JobNeverWaitedForIsWaitedForOnlyWhenItReadsTheCallersData)
{
    for (const Jobs::Reads reads : {Jobs::Reads::Owned, Jobs::Reads::Shared}) {
        SCOPED_TRACE(reads == Jobs::Reads::Owned ? "owned" : "shared");
        auto gone = std::make_shared<std::atomic<bool>>(false); // the Job's destructor returned
        auto told = std::make_shared<std::atomic<bool>>(false);
        auto sawGone = std::make_shared<std::atomic<bool>>(false);
        {
            Jobs::Job<int> job("test", reads, [reads, gone, told, sawGone](const Jobs::Stop& stop) {
                *told = awaitStop(stop);
                if (reads == Jobs::Reads::Owned) {
                    *sawGone = eventually([&gone] { return gone->load(); });
                } else {
                    for (int step = 0; step < 100000 && !*sawGone; ++step) {
                        *sawGone = gone->load();
                        std::this_thread::yield();
                    }
                }
                return 1;
            });
        }
        *gone = true;
        Jobs::waitForAll();
        EXPECT_TRUE(*told) << "a job never waited for was not told to stop";
        if (reads == Jobs::Reads::Owned) {
            EXPECT_TRUE(*sawGone) << "the Job's end waited for a job that owns what it reads";
        } else {
            EXPECT_FALSE(*sawGone) << "a job that reads the caller's data ran on after its Job was gone";
        }
    }
}

// Jobs side by side: each runs once, the bar moves from the caller's thread only, by each
// ended job's weight and never ahead of them; a break leaves the jobs not begun undone; a
// failure comes back as the first one, the others running on.
TEST(Jobs, ForEachReportsEachEndedJobFromTheCaller)
{
    const struct
    {
        const char* name;
        int breakAfter;
        int failing;
        Jobs::Outcome outcome;
    } rows[] = {
        {"all", -1, -1, Jobs::Outcome::Done},
        {"break", 4, -1, Jobs::Outcome::Cancelled},
        {"failure", -1, 5, Jobs::Outcome::Failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        opencascade::handle<Reports> reports = new Reports(row.breakAfter);
        constexpr size_t kJobs = 64;
        std::vector<std::atomic<int>> runs(kJobs);
        std::atomic<int> ended{0};
        std::atomic<bool> neverTold{false};
        const auto weight = [](size_t k) { return k % 2 == 0 ? 1 : 3; };
        reports->endedUnits = &ended;
        reports->totalUnits = 2.0 * kJobs;
        QString error;
        const Jobs::Outcome outcome = Jobs::forEach(
            reports->Start(), "test", kJobs,
            [&](size_t k, const Jobs::Stop& stop) {
                if (row.breakAfter >= 0 && k >= size_t(row.breakAfter) && !awaitStop(stop))
                    neverTold = true;
                ++runs[k];
                ended += weight(k);
                if (int(k) == row.failing)
                    throw std::runtime_error("job refused");
            },
            [&](size_t k) { return double(weight(k)); }, &error);
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_FALSE(neverTold) << "a break did not tell the running jobs to stop";
        EXPECT_FALSE(reports->foreign);
        long once = 0, never = 0;
        for (const auto& r : runs) {
            once += r == 1;
            never += r == 0;
        }
        EXPECT_EQ(once + never, long(kJobs)) << "a job ran twice";
        EXPECT_EQ(never == 0, row.breakAfter < 0);
        if (row.failing >= 0)
            EXPECT_EQ(error, QStringLiteral("job refused"));
        EXPECT_FALSE(reports->ahead) << "the bar ran ahead of the jobs ended";
        if (row.breakAfter < 0)
            EXPECT_NEAR(reports->positions.back(), 1.0, 1e-9);
    }
}

// Counts the work running at once: each piece holds its place long enough for any other thread
// given one to start its own.
struct AtOnce
{
    std::atomic<int> running{0}, most{0}, ran{0};
    void hold()
    {
        const int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        for (int i = 0; i < 2000; ++i)
            std::this_thread::yield();
        --running;
        ++ran;
    }
};

// Jobs side by side on no more threads than asked: each job counts those running with it.
TEST(Jobs, ForEachRunsOnAtMostTheHelpersAsked)
{
    for (const size_t most : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(most);
        opencascade::handle<Reports> reports = new Reports;
        constexpr size_t kJobs = 64;
        AtOnce jobs;
        const Jobs::Outcome outcome = Jobs::forEach(
            reports->Start(), "test", kJobs, [&](size_t, const Jobs::Stop&) { jobs.hold(); }, nullptr, nullptr, most);
        EXPECT_EQ(outcome, Jobs::Outcome::Done);
        EXPECT_EQ(jobs.ran, int(kJobs));
        EXPECT_LE(jobs.most, int(most));
    }
}

// A report that throws (a weight that fails, a shortage while the window paints) leaves forEach
// only once its helpers have ended, told to stop: they run on its frame. Left at once, a helper
// went on into a frame already gone (an open crashed so under an allocation failure).
TEST(Jobs, ForEachLeftByAThrowingReportFirstStopsAndWaitsForItsHelpers)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: no helper beside the first";
    constexpr size_t kJobs = 16;
    std::atomic<int> running{0}, weighed{0};
    std::atomic<bool> neverTold{false}, alone{false};
    int runningAtCatch = -1;
    try {
        Jobs::forEach(
            Message_ProgressRange(), "test", kJobs,
            [&](size_t k, const Jobs::Stop& stop) {
                ++running;
                // The first job ends, and is reported, while the others still run.
                if (k == 0 && !eventually([&] { return running >= 2; }))
                    alone = true;
                if (k != 0 && !awaitStop(stop))
                    neverTold = true;
                --running;
            },
            [&](size_t) {
                // The first weighings make the bar's length; the next reports an ended job.
                if (++weighed > int(kJobs))
                    throw std::bad_alloc();
                return 1.0;
            });
        ADD_FAILURE() << "the report's exception was not carried out";
    } catch (const std::bad_alloc&) {
        runningAtCatch = running;
    }
    EXPECT_FALSE(alone) << "no second job ran beside the first";
    EXPECT_EQ(runningAtCatch, 0) << "left while its helpers still ran";
    EXPECT_FALSE(neverTold) << "the running jobs were not told to stop";
}

// OpenCASCADE's parallel loops inside withParallelAtMost run on at most the threads asked, the
// caller's included: past the allocator's arenas they only wait on its locks.
TEST(Jobs, OccParallelLoopsRunOnAtMostTheThreadsAsked)
{
    for (const size_t most : {size_t(1), size_t(2)}) {
        SCOPED_TRACE(most);
        if (std::thread::hardware_concurrency() <= most)
            GTEST_SKIP() << "one core a thread asked: nothing to bound";
        constexpr int kItems = 64;
        AtOnce items;
        Jobs::withParallelAtMost(most, [&] { OSD_Parallel::For(0, kItems, [&](int) { items.hold(); }); });
        EXPECT_EQ(items.ran, kItems);
        EXPECT_LE(items.most, int(most));
    }
}

// Freeing what a design left runs beside the caller; at the end it is done.
TEST(Jobs, ReleaseFreesBesideTheCaller)
{
    // Built in place: a temporary copy would be destroyed here, on the caller's thread.
    struct Tracked
    {
        explicit Tracked(std::thread::id* where) : freedOn(where) {}
        std::thread::id* freedOn;
        ~Tracked() { *freedOn = std::this_thread::get_id(); }
    };
    std::thread::id freedOn;
    Jobs::release(std::make_shared<Tracked>(&freedOn));
    Jobs::waitForAll();
    EXPECT_NE(freedOn, std::thread::id());
    EXPECT_NE(freedOn, std::this_thread::get_id());
}

// With no room for a helper thread's stack, the job runs on the caller's thread and its outcome
// still comes back, instead of the program ending (in a fresh process).
TEST(JobsShort, NoThreadToBeHadRunsTheJobHere)
{
#ifdef VTQ_ASAN
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Jobs::Reads reads : {Jobs::Reads::Owned, Jobs::Reads::Shared}) {
        const auto run = [reads] {
            opencascade::handle<Reports> reports = new Reports;
            std::thread::id jobThread;
            const bool result = Jobs::succeeded(reports->Start(), "test", reads, [&](const Jobs::Stop&) {
                jobThread = std::this_thread::get_id();
                return true;
            });
            if (!result)
                return 1;
            return jobThread == reports->caller ? 0 : 2; // 2: a thread was had after all
        };
        EXPECT_EXIT(TestSupport::exitUnderAddressSpaceLimit(1ull << 20, run), ::testing::ExitedWithCode(0), "");
    }
}

// The thread a job runs on is kept in a list that may have to grow first: with any one
// allocation of a job's start refused, the job runs beside or here and its value comes back (in
// a child process), instead of a thread destroyed while it runs ending the program.
TEST(JobsShort, AnyAllocationOfAStartRefusedStillRunsTheJob)
{
    if (!AllocationFailure::available())
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    const auto runOnce = [] {
        Jobs::Result<int> result = Jobs::run<int>({}, "test", Jobs::Reads::Shared, [](const Jobs::Stop&) { return 7; });
        return result.done() && result.value == 7 ? 0 : result.outcome == Jobs::Outcome::OutOfMemory ? 0 : 1;
    };
    // Once every job has ended, the list of their threads is empty and has no room.
    Jobs::waitForAll();
    AllocationFailure::arm(0);
    runOnce();
    const long allocations = AllocationFailure::disarm();
    ASSERT_GT(allocations, 0);
    for (long failing = 1; failing <= allocations + 2; ++failing) {
        SCOPED_TRACE(failing);
        Jobs::waitForAll();
        const TestSupport::ChildOutcome outcome = TestSupport::runInChild([&] {
            AllocationFailure::arm(failing);
            const int code = runOnce();
            AllocationFailure::disarm();
            return code;
        });
        EXPECT_TRUE(outcome.succeeded()) << outcome.describe();
    }
}

#if defined(__GLIBC__) && !defined(VTQ_ASAN)
std::atomic<int> trims{0}, trimsOnCaller{0};
std::thread::id trimCaller;
#endif

} // namespace

#if defined(__GLIBC__) && !defined(VTQ_ASAN)
// Stands for the C library's trim in this program: counts where it is called.
extern "C" int malloc_trim(size_t) noexcept
{
    ++trims;
    if (std::this_thread::get_id() == trimCaller)
        ++trimsOnCaller;
    return 0;
}

// Giving back what a job freed takes half a second after a big part: never on the thread that
// reports, where the window would stand still meanwhile, and once on each road, a release too,
// which its caller leaves as soon as it begins.
TEST(JobsShort, MemoryIsGivenBackBesideTheCaller)
{
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"a job that ends",
         [] {
             opencascade::handle<Reports> reports = new Reports;
             EXPECT_TRUE(Jobs::succeeded(reports->Start(), "test", Jobs::Reads::Shared,
                                         [](const Jobs::Stop&) { return true; }, true));
         }},
        {"a release, freed once its caller has left",
         [] {
             std::promise<void> left;
             auto held = std::make_shared<std::atomic<bool>>(false);
             Jobs::release(std::shared_ptr<void>(nullptr, [f = left.get_future().share(), held](void*) {
                 *held = f.wait_for(kNeverCame) != std::future_status::ready;
             }));
             left.set_value();
             Jobs::waitForAll();
             EXPECT_FALSE(*held) << "the release held its caller until it had freed";
         }},
    };
    for (const auto& [road, run] : roads) {
        SCOPED_TRACE(road);
        trimCaller = std::this_thread::get_id();
        trims = trimsOnCaller = 0;
        run();
        EXPECT_EQ(trims, 1);
        EXPECT_EQ(trimsOnCaller, 0);
    }
}

// The allocator's arenas, as it lists them.
int arenaCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

// What a thread frees only its own arena reuses: helpers side by side, each with an arena of its
// own, held apart what none of them used any more. However many threads allocate at once, they
// share the few arenas the program allows.
TEST(JobsShort, ThreadsSideBySideShareAFewArenas)
{
    const int limit = OutOfMemory::sharedArenas();
    ASSERT_GT(limit, 0);
    const int threads = 2 * limit + 2;
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool done = false;
    std::vector<void*> blocks(size_t(threads), nullptr); // kept, or the compiler drops the allocation
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            void* const block = std::malloc(4096); // a thread's first allocation gives it an arena
            std::unique_lock<std::mutex> lock(mutex);
            blocks[size_t(t)] = block;
            ++holding;
            changed.notify_all();
            changed.wait_for(lock, kNeverCame, [&] { return done; });
        });
    bool allHold = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        allHold = changed.wait_for(lock, kNeverCame, [&] { return holding == threads; });
    }
    const int arenas = arenaCount();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    for (std::thread& thread : running)
        thread.join();
    for (void* block : blocks)
        std::free(block);
    ASSERT_TRUE(allHold);
    EXPECT_GT(arenas, 0);
    EXPECT_LE(arenas, limit) << threads << " threads holding memory at once";
}
#endif
