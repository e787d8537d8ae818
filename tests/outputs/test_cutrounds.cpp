// The one cut of volumes that overlap one another (pads under their component's body, bodies
// piled on a small part): what each volume is said to take, and the memory the cut needs.
#include "childprocess.h"
#include "designfixture.h"
#include "testsupport.h"

#include "foundation/outofmemory.h"
#include "outputs/carving.h"
#include "outputs/carving_p.h"
#include "outputs/stepexporter.h"

#include <BOPAlgo_Alerts.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

using DesignFixture::box;

constexpr double kFuzzy = 0.001;

// A component standing on z: a body from z up, and a grid of columns x rows pads of 0.3 mm at
// 0.5 mm pitch centred on (x, y), from 1 mm under z to 0.4 mm into the body.
QList<TopoDS_Shape> padsUnderBody(double x, double y, double z, int columns, int rows, bool round)
{
    const double halfX = 0.25 * columns + 0.5, halfY = 0.25 * rows + 0.5;
    QList<TopoDS_Shape> tools{box(x - halfX, y - halfY, z, x + halfX, y + halfY, z + 3.0)};
    for (int i = 0; i < columns * rows; ++i) {
        const double px = x + 0.5 * (i % columns - 0.5 * (columns - 1));
        const double py = y + 0.5 * (i / columns - 0.5 * (rows - 1));
        tools.append(round ? BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(px, py, z - 1.0), gp::DZ()), 0.15, 1.4).Shape()
                           : box(px - 0.15, py - 0.15, z - 1.0, px + 0.15, py + 0.15, z + 0.4));
    }
    return tools;
}

// What carving the tools one after another takes, each cut made here on its own: per tool,
// what it took that no tool before it took; the part left at the end.
struct OneAfterAnother
{
    QList<double> taken;
    double left = 0.0;
};

OneAfterAnother oneAfterAnother(const TopoDS_Shape& part, const QList<TopoDS_Shape>& tools)
{
    OneAfterAnother result;
    TopoDS_Shape left = part;
    double before = TestSupport::volumeOf(part);
    for (const TopoDS_Shape& tool : tools) {
        left = BRepAlgoAPI_Cut(left, tool).Shape();
        const double after = TestSupport::volumeOf(left);
        result.taken.append(before - after);
        before = after;
    }
    result.left = before;
    return result;
}

// Volumes that overlap one another: each is said to take what it takes cut after those before
// it in the list, and the part loses what they all take.
TEST(CutRounds, EachVolumeTakesWhatCuttingInTurnTakes)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 20, 5);
    QList<TopoDS_Shape> sunkBody = padsUnderBody(10, 10, 3.5, 6, 4, true);
    QList<TopoDS_Shape> padsFirst = padsUnderBody(10, 10, 3.5, 6, 4, false);
    padsFirst.move(0, padsFirst.size() - 1);
    const struct
    {
        const char* name;
        QList<TopoDS_Shape> tools;
    } rows[] = {
        {"round pads under a body sunk 1.5 mm", sunkBody},
        {"square pads before their sunk body", padsFirst},
        // The third meets the second only: it must still come after it. The second meets three
        // more inside it, so it keeps apart from what it meets.
        {"a chain of three boxes",
         {box(2, 2, 3, 6, 6, 6), box(5, 2, 2, 9, 6, 6), box(8, 2, 1, 12, 6, 6), box(6.5, 2.5, 3, 7.5, 3.2, 5.5),
          box(6.5, 3.5, 3, 7.5, 4.2, 5.5), box(6.5, 4.5, 3, 7.5, 5.2, 5.5)}},
        {"a box across two apart",
         {box(2, 12, 4, 4, 18, 6), box(8, 12, 4, 10, 18, 6), box(1, 14, 3, 11, 16, 6), box(3, 15, 2, 9, 15.5, 6)}},
        // The body's round has room for three of its pads: the fourth comes later, and so must
        // the box under it that meets nothing else.
        {"a box under a pad its body's round had no room for",
         {box(12, 2, 2, 18, 8, 6), box(12.5, 4, 1, 13.3, 5, 3), box(13.8, 4, 1, 14.6, 5, 3), box(15.1, 4, 1, 15.9, 5, 3),
          box(16.4, 4, 1, 17.2, 5, 3), box(16.2, 3.5, 0.5, 17.5, 5.5, 1.5)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const OneAfterAnother expected = oneAfterAnother(part, row.tools);
        const Carving::detail::Cut cut = Carving::detail::cutInRounds(part, row.tools, kFuzzy);
        ASSERT_FALSE(cut.shape.IsNull());
        EXPECT_NEAR(TestSupport::volumeOf(cut.shape), expected.left, 1e-6);
        ASSERT_EQ(int(cut.removed.size()), row.tools.size());
        for (int k = 0; k < row.tools.size(); ++k)
            EXPECT_NEAR(cut.removed[size_t(k)], expected.taken.at(k), 1e-6) << "volume " << k;
    }
}

// Cuts of a solid by a body, some made wrong here: a face of a cut stands on the solid outside
// every volume or on a volume inside the solid, within twice the fuzzy value.
TEST(CutRounds, AFaceOutOfPlaceRefusesTheCut)
{
    const TopoDS_Shape part = box(0, 0, 0, 10, 10, 10);
    const TopoDS_Shape body = box(4, 4, 8, 6, 6, 12);
    const TopoDS_Shape raised = box(4, 4, 10.2, 6, 6, 12);
    const TopoDS_Shape higher = BRepAlgoAPI_Fuse(part, box(3, 3, 10, 7, 7, 11)).Shape();
    const struct
    {
        const char* name;
        TopoDS_Shape cut;
        TopoDS_Shape tool;
        double fuzzy;
        bool inPlace;
    } rows[] = {
        {"the cut", BRepAlgoAPI_Cut(part, body).Shape(), body, 0.0, true},
        {"a floor inside by less than the fuzzy value", BRepAlgoAPI_Cut(part, box(4, 4, 8.0005, 6, 6, 12)).Shape(),
         body, kFuzzy, true},
        {"the same floor, exact", BRepAlgoAPI_Cut(part, box(4, 4, 8.0005, 6, 6, 12)).Shape(), body, 0.0, false},
        // The body's faces where the solid is not: the split gave the body space beyond the solid.
        {"a pocket beyond the solid", BRepAlgoAPI_Cut(higher, raised).Shape(), raised, kFuzzy, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Carving::detail::Cut cut{row.cut, {0.0}};
        EXPECT_EQ(Carving::detail::facesInPlace(part, cut, {row.tool}, row.fuzzy), row.inPlace);
    }
}

// A cut told a warning after the fact, as its builder would have told it.
struct Warned : BRepAlgoAPI_Cut
{
    using BRepAlgoAPI_Cut::BRepAlgoAPI_Cut;
    void warn(const opencascade::handle<Message_Alert>& warning) { AddWarning(warning); }
};

// A boolean that warned of an edge it could not split or place may have put a region on the wrong
// side of a tool: the cut is then checked against a finer one, and a common is not taken for a
// weight. Other warnings say nothing of the split.
TEST(CutRounds, WarningsOfAMisplacedSplitAreHeard)
{
    const TopoDS_Shape part = box(0, 0, 0, 10, 10, 10), tool = box(4, 4, 8, 6, 6, 12);
    const struct
    {
        const char* name;
        opencascade::handle<Message_Alert> warning;
        bool misplaced;
    } rows[] = {
        {"none", nullptr, false},
        {"an edge not splittable", new BOPAlgo_AlertNotSplittableEdge(tool), true},
        {"an edge badly placed", new BOPAlgo_AlertBadPositioning(tool), true},
        {"a self-intersection acquired", new BOPAlgo_AlertAcquiredSelfIntersection(tool), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Warned op(part, tool);
        ASSERT_TRUE(op.IsDone());
        ASSERT_FALSE(Carving::detail::splitMisplaced(op));
        if (!row.warning.IsNull())
            op.warn(row.warning);
        EXPECT_EQ(Carving::detail::splitMisplaced(op), row.misplaced);
    }
}

#ifdef VTQ_ASAN
constexpr bool kUnderSanitizers = true;
#else
constexpr bool kUnderSanitizers = false;
#endif

// Six components piled on a part hardly bigger than their bodies, each body over a grid of round
// pads that pierce it, the bodies overlapping one another: their one cut carves the part as
// cutting them in turn does, within 128 MB more than the process holds. A cut that splits the
// volumes by one another left material in their cavities there, and on bigger piles needed
// gigabytes.
TEST(CutRounds, BodiesPiledOnASmallPartCutWithinBoundedMemory)
{
    if (kUnderSanitizers)
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TopoDS_Shape part = box(0, 0, 0, 6, 5, 1.2);
    QList<TopoDS_Shape> tools;
    for (int c = 0; c < 6; ++c) {
        // Round the part's middle, half sunk, each a little off the one before.
        const double angle = 2.4 * c, reach = 0.3 * c;
        tools.append(padsUnderBody(3.0 + reach * std::cos(angle), 2.5 + reach * std::sin(angle), 0.6 + 0.1 * c, 4, 3,
                                   true));
    }
    // The limited run is a process of its own: it hands the carved volume back in a file.
    const auto fileOf = [](qint64 pid) { return QDir::temp().filePath(QStringLiteral("cutrounds-%1").arg(pid)); };
    const auto carve = [&] {
        const Carving::detail::Cut cut = Carving::detail::cutInRounds(part, tools, kFuzzy);
        if (cut.shape.IsNull())
            return 2;
        QFile out(fileOf(getppid()));
        if (!out.open(QIODevice::WriteOnly))
            return 3;
        out.write(QByteArray::number(TestSupport::volumeOf(cut.shape), 'g', 17));
        return 0;
    };
    EXPECT_EXIT(TestSupport::exitUnderAddressSpaceLimit(128ull << 20, carve), ::testing::ExitedWithCode(0), "");
    QFile in(fileOf(getpid()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const double carved = in.readAll().toDouble();
    in.remove();
    EXPECT_NEAR(carved, oneAfterAnother(part, tools).left, 1e-3);
}

// The board of a KiCad assembly (StickHub) under the 40 pads and bodies of a random design that
// stand over one corner of it. At 0.001 mm the third of its four rounds turns a sliver of the
// board inside out; every round after such a split splits the turned shell again, and the whole
// design's board took twelve minutes of two such rounds for a cut its volumes refused. The cut
// ends at that round, not made, the round after it never begun; at a tenth of that value no
// round turns one, and the cut is made in every round, balanced.
TEST(CutRounds, ARoundTurningASolidInsideOutEndsTheCut)
{
    TopoDS_Shape data;
    BRep_Builder builder;
    ASSERT_TRUE(BRepTools::Read(data, VTQ_TEST_DATA_DIR "/parts/board-under-pads.brep", builder));
    TopoDS_Iterator children(data);
    const TopoDS_Shape board = children.Value();
    children.Next();
    QList<TopoDS_Shape> tools;
    for (TopoDS_Iterator it(children.Value()); it.More(); it.Next())
        tools.append(it.Value());
    ASSERT_EQ(tools.size(), 40);
    const struct
    {
        double fuzzy;
        bool made;
    } rows[] = {{kFuzzy, false}, {0.1 * kFuzzy, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fuzzy);
        const int rounds = int(Carving::detail::roundsApart(tools, row.fuzzy).size());
        ASSERT_GE(rounds, 2);
        Carving::detail::Booleans booleans;
        const Carving::detail::Cut cut =
            Carving::detail::cutInRounds(board, tools, row.fuzzy, Message_ProgressRange(), &booleans);
        EXPECT_EQ(!cut.shape.IsNull(), row.made);
        EXPECT_EQ(booleans.made < rounds, !row.made);
        if (row.made)
            EXPECT_TRUE(Carving::detail::balanced(board, cut, tools, row.fuzzy));
    }
}

} // namespace

// Each helper of a carving side by side leaves what its booleans free in an arena of its own: a
// boolean begun with more freed memory resident than the budget allows hands it back first.
TEST(CutRounds, ABooleanBegunPastTheFreedBudgetHandsTheFreedMemoryBack)
{
    if (TestSupport::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator keeps what is freed in quarantine";
    const TopoDS_Shape part = box(0, 0, 0, 4, 4, 1);
    const QList<TopoDS_Shape> tools{
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -1), gp::DZ()), 1.0, 3.0).Shape(),
        box(2, 2, 0.5, 3, 3, 2),
    };
    struct Row
    {
        const char* name;
        std::function<bool()> boolean;
    };
    const Row rows[] = {
        {"a cut's round", [&] { return !Carving::detail::cutInRounds(part, tools, kFuzzy).shape.IsNull(); }},
        {"a weighing's common", [&] { return Carving::weigh(part, tools).at(1).known; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutOfMemory::releaseFreedMemory();
        const std::size_t level = OutOfMemory::residentBytes();
        ASSERT_GT(level, 0u);
        const std::size_t freed = std::max(OutOfMemory::kFreedBudget, level / 4) + (std::size_t(32) << 20);
        const std::vector<void*> kept = TestSupport::leaveFreedInHeap(freed >> 20);
        const std::size_t before = OutOfMemory::residentBytes();
        const std::size_t releases = OutOfMemory::freedMemoryReleases();
        ASSERT_TRUE(row.boolean());
        EXPECT_GT(OutOfMemory::freedMemoryReleases(), releases);
        // What was handed back is what was freed, give or take a page a block.
        EXPECT_GT(before, OutOfMemory::residentBytes() + freed * 3 / 4);
        for (void* block : kept)
            std::free(block);
    }
}
