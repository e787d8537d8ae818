// The STL import when memory runs short, above all inside the union of shells that cross: the
// import is refused with a message that names memory and gives back what it took, or comes in
// whole; never as a part left open for a reason of its shapes. Each case runs in a child process
// of its own, where this program's allocator refuses what the case asks it to.
#include "allocationfailure.h"
#include "childprocess.h"
#include "meshshapes.h"

#include "import/stlimporter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

// A ball of so many triangles with a bar through it: two closed shells that cross, which only
// the union of the shells makes one solid of.
QString writeBallAndBar(const QTemporaryDir& dir, int triangles)
{
    MeshShapes::Soup soup = MeshShapes::nearWeldedSphere(triangles, 10.0);
    const MeshShapes::Soup bar = MeshShapes::box({0, -3, -3}, {15, 6, 6});
    soup.insert(soup.end(), bar.begin(), bar.end());
    const QString path = dir.filePath("ballandbar.stl");
    return MeshShapes::writeBinaryStl(path, soup) ? path : QString();
}

struct Attempt
{
    bool refused = false; // for memory, and said so
    bool whole = false;   // as the import without a shortage made it
    long long kept = 0;   // bytes still held once the result is gone
};

// Imports under the shortage armed, which ends with the import.
Attempt importShort(const QString& path, const StlImportResult& reference)
{
    const long long before = AllocationFailure::held();
    Attempt attempt;
    {
        const StlImportResult result = StlImporter::importStl(path);
        AllocationFailure::disarm();
        attempt.refused = !result.ok && result.error.contains(QLatin1String("memory"));
        attempt.whole = result.ok && result.solidBuilt && !result.shellsUncombined
            && result.faceCount == reference.faceCount;
        if (!attempt.refused && !attempt.whole)
            std::fprintf(stderr, "ok %d, solid %d, uncombined %d, faces %d of %d, %s\n", int(result.ok),
                         int(result.solidBuilt), int(result.shellsUncombined), result.faceCount, reference.faceCount,
                         qPrintable(result.error));
    }
    attempt.kept = AllocationFailure::held() - before;
    return attempt;
}

// Runs body in a child process on a ball of so many triangles with a bar through it, after a
// first import that sets up what all later ones share (OpenCASCADE's statics, the translations)
// and is their reference.
TestSupport::ChildOutcome inChild(int triangles, const std::function<int(const QString&, const StlImportResult&)>& body)
{
    QTemporaryDir dir;
    const QString path = writeBallAndBar(dir, triangles);
    if (path.isEmpty())
        return {};
    return TestSupport::runInChild([&] {
        const StlImportResult reference = StlImporter::importStl(path);
        if (!reference.ok || !reference.solidBuilt)
            return 10;
        return body(path, reference);
    });
}

bool skipped()
{
    return !AllocationFailure::available();
}

// Only large allocations fail, as under a real shortage: small ones mostly come from memory the
// allocator holds already, and a small one refused inside a destructor of OpenCASCADE's (its box
// tree's filler) ends any program.
constexpr std::size_t kLarge = std::size_t(64) << 10;
// What the allocator's own bookkeeping may move between two counts.
constexpr long long kSlack = 1ll << 20;

} // namespace

// Each allocation of 64 KB or more of the import made to fail in turn, the shortage lasting to
// the end of the import: the import comes in whole, or is refused for memory and gives back what
// it took. OpenCASCADE's booleans took such a failure inside for an intersection that failed, and
// the part came in open as if its shells could not be combined; at others they lost their
// intersection with all it held.
TEST(StlImportShortOfMemory, EachLargeAllocationRefusedEndsWholeOrNamesMemoryAndGivesItBack)
{
    if (skipped())
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    const TestSupport::ChildOutcome outcome = inChild(1000, [](const QString& path, const StlImportResult& reference) {
        AllocationFailure::arm(0, kLarge);
        (void)StlImporter::importStl(path);
        const long large = AllocationFailure::disarm();
        if (large < 4)
            return 11;
        int refused = 0;
        for (long failing = 1; failing <= large; ++failing) {
            AllocationFailure::arm(failing, kLarge, true);
            const Attempt attempt = importShort(path, reference);
            if (!attempt.refused && !attempt.whole)
                return 20;
            if (attempt.refused && attempt.kept > kSlack) {
                std::fprintf(stderr, "allocation %ld of %ld: refused, %lld bytes kept\n", failing, large, attempt.kept);
                return 21;
            }
            refused += attempt.refused;
        }
        return refused > large / 2 ? 0 : 12;
    });
    EXPECT_TRUE(outcome.succeeded()) << outcome.describe();
}

// The heap limited to shares of what an import takes at its peak, as a shortage meets it: each
// refusal gives back what it took, over several in a row, and the import after them comes in
// whole. The union's intersection, lost to an exception inside OpenCASCADE's Perform, kept a
// part's worth at every refusal.
TEST(StlImportShortOfMemory, EachRefusalGivesBackWhatItTook)
{
    if (skipped())
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    const TestSupport::ChildOutcome outcome = inChild(2000, [](const QString& path, const StlImportResult& reference) {
        // A second import tells the peak and what an import that ends whole keeps.
        AllocationFailure::resetPeak();
        const long long start = AllocationFailure::held();
        const Attempt again = importShort(path, reference);
        const long long peak = AllocationFailure::peakHeld() - start;
        if (!again.whole || peak <= 0)
            return 11;
        // Shares of the peak, each twice: what one refusal left would show in the second.
        const double shares[] = {0.35, 0.35, 0.55, 0.55, 0.75, 0.75, 0.9, 0.9};
        int refused = 0;
        for (const double share : shares) {
            AllocationFailure::limitHeld(std::size_t(double(peak) * share), kLarge);
            const Attempt attempt = importShort(path, reference);
            if (!attempt.refused && !attempt.whole)
                return 20;
            if (attempt.kept > again.kept + kSlack) {
                std::fprintf(stderr, "at %.2f of a peak of %lld bytes: %s, %lld bytes kept (%lld by a whole import)\n",
                             share, peak, attempt.refused ? "refused" : "whole", attempt.kept, again.kept);
                return 21;
            }
            refused += attempt.refused;
        }
        if (refused < 4)
            return 12;
        return importShort(path, reference).whole ? 0 : 13;
    });
    EXPECT_TRUE(outcome.succeeded()) << outcome.describe();
}
