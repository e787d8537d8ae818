// The carving chain on parts whose carving is known: the solids of a part cut apart, each by
// every volume that meets it; a cut the checker rejects carved again another way; a volume that
// cannot be weighed named as not known to be cut; a solid turned inside out never passed as
// sound; the solids no volume meets copied as they came. Each against cuts made here.
#include "designfixture.h"
#include "testsupport.h"

#include "outputs/carving.h"
#include "outputs/carving_p.h"
#include "outputs/stepexporter.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>

namespace {

using DesignFixture::box;

AssemblyVolume volumeOf(const QString& name, const TopoDS_Shape& shape, double feature = 1.0)
{
    return AssemblyVolume{PadVolume, name, shape, feature, shape, feature};
}

constexpr auto cut = DesignFixture::cutOf;

std::vector<double> solidVolumes(const TopoDS_Shape& shape)
{
    std::vector<double> volumes;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
        volumes.push_back(TestSupport::volumeOf(it.Current()));
    std::sort(volumes.begin(), volumes.end());
    return volumes;
}

// A part of solids that overlap one another (a board and models standing in it): each solid is
// cut by every volume that meets it, apart from the others, as cuts of each solid made here do;
// no solid cuts another, and a volume across two solids takes from both.
TEST(Carve, EachSolidIsCutByEveryVolumeThatMeetsIt)
{
    const TopoDS_Shape board = box(0, 0, 0, 20, 20, 2), model = box(8, 8, 1, 12, 12, 4), apart = box(30, 0, 0, 32, 2, 2);
    const TopoDS_Shape across = box(9, 9, 0.5, 10, 10, 3), inBoard = box(2, 2, 1, 3, 3, 3),
                       inModel = box(10.5, 10.5, 3, 11.5, 11.5, 5);
    QList<AssemblyVolume> volumes{volumeOf("across", across), volumeOf("board", inBoard), volumeOf("model", inModel)};
    const Carving::Result carved =
        Carving::carve(OccUtils::compoundOf({board, model, apart}), volumes, 0.01);
    ASSERT_FALSE(carved.part.IsNull());
    EXPECT_FALSE(carved.invalid);
    const TopoDS_Shape expected = OccUtils::compoundOf(
        {cut(board, {across, inBoard}), cut(model, {across, inModel}), apart});
    const std::vector<double> got = solidVolumes(carved.part), want = solidVolumes(expected);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-6) << k;
    for (const AssemblyVolume& volume : std::as_const(volumes))
        EXPECT_EQ(volume.cut, CavityCut::Removed) << volume.name.toStdString();
}

// A carved solid the checker rejects is never kept: here a stand-in for the checker rejects the
// first carved solids it is shown, and the solid is carved again another way, in batches and
// then volume by volume, until a cut it accepts; the part is the exact cut all the same.
TEST(Carve, CutTheCheckerRejectsIsCarvedAgainAnotherWay)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 10, 3);
    QList<TopoDS_Shape> pads;
    for (int i = 0; i < 4; ++i)
        pads.append(box(2 + 4 * i, 4, 1, 3 + 4 * i, 5, 4));
    for (const int rejected : {0, 1, 3}) {
        SCOPED_TRACE(rejected);
        QList<AssemblyVolume> volumes;
        for (int i = 0; i < pads.size(); ++i)
            volumes.append(volumeOf(QStringLiteral("P%1").arg(i), pads.at(i)));
        std::atomic<int> asked(0);
        Carving::Judges judges;
        judges.sound = [&asked, rejected](const TopoDS_Shape& carved) {
            return ++asked > rejected && OccUtils::isValidShape(carved);
        };
        const Carving::Result carved = Carving::carve(part, volumes, 0.01, Message_ProgressRange(), judges);
        ASSERT_FALSE(carved.part.IsNull());
        EXPECT_EQ(carved.inOneCut, rejected == 0);
        EXPECT_GT(asked.load(), rejected);
        EXPECT_NEAR(TestSupport::volumeOf(carved.part), TestSupport::volumeOf(cut(part, pads)), 1e-6);
        for (const AssemblyVolume& volume : std::as_const(volumes))
            EXPECT_EQ(volume.cut, CavityCut::Removed);
    }
}

// What a volume holds decides alone whether it is named: a volume the rule finds holding is cut
// again, and named while it still holds; one whose weighing cannot be made is named as not known
// to be cut, never counted as holding nothing nor as holding material; the others are cut. Here a stand-in for the rule
// answers for the second volume.
TEST(Carve, VolumesAreNamedByTheRuleAlone)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 10, 3);
    const QList<TopoDS_Shape> pads{box(2, 4, 1, 3, 5, 4), box(8, 4, 1, 9, 5, 4), box(14, 4, 1, 15, 5, 4)};
    const struct
    {
        const char* name;
        Carving::Weight second;
        int unchecked;
        CavityCut cut;
    } rows[] = {
        {"weighed empty", {0.0, true}, 0, CavityCut::Removed},
        {"weighed holding", {0.5, true}, 0, CavityCut::Failed},
        {"weighing not made", {0.0, false}, 1, CavityCut::NotWeighed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<AssemblyVolume> volumes{volumeOf("A", pads[0]), volumeOf("B", pads[1]), volumeOf("C", pads[2])};
        Carving::Judges judges;
        judges.weigh = [&](const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools) {
            std::vector<Carving::Weight> weights = Carving::weigh(solid, tools);
            for (int k = 0; k < tools.size(); ++k)
                if (tools.at(k).IsSame(pads[1]))
                    weights[size_t(k)] = row.second;
            return weights;
        };
        const Carving::Result carved = Carving::carve(part, volumes, 0.01, Message_ProgressRange(), judges);
        ASSERT_FALSE(carved.part.IsNull());
        EXPECT_EQ(carved.unchecked, row.unchecked);
        EXPECT_EQ(volumes.at(0).cut, CavityCut::Removed);
        EXPECT_EQ(volumes.at(1).cut, row.cut);
        EXPECT_EQ(volumes.at(2).cut, CavityCut::Removed);
        EXPECT_NEAR(TestSupport::volumeOf(carved.part), TestSupport::volumeOf(cut(part, pads)), 1e-6);
    }
}

// A part that came with a solid turned inside out beside a sound cube, a volume across both: the
// cube is carved as a cut made here carves it, and the carving never passes the part as sound
// while it holds a solid of no volume or turned inside out.
TEST(Carve, CutLeavingASolidInsideOutIsRefused)
{
    const TopoDS_Shape cube = box(0, 0, 0, 10, 10, 10);
    const TopoDS_Shape lid = box(0, 0, 10, 10, 10, 10.4);
    BRep_Builder builder;
    TopoDS_Solid turned;
    builder.MakeSolid(turned);
    for (TopExp_Explorer it(lid, TopAbs_SHELL); it.More(); it.Next())
        builder.Add(turned, it.Current().Reversed());
    const TopoDS_Shape tool = box(2, 2, 8, 4, 4, 12);
    QList<AssemblyVolume> volumes{volumeOf("U1", tool, 2.0)};
    const Carving::Result carved = Carving::carve(OccUtils::compoundOf({cube, turned}), volumes, 0.01);
    ASSERT_FALSE(carved.part.IsNull());
    int cubes = 0;
    for (TopExp_Explorer it(carved.part, TopAbs_SOLID); it.More(); it.Next())
        cubes += std::abs(TestSupport::volumeOf(it.Current()) - (1000.0 - 8.0)) < 1e-6 ? 1 : 0;
    EXPECT_EQ(cubes, 1);
    EXPECT_TRUE(carved.invalid || OccUtils::solidsHoldVolume(carved.part));
}

// The solids no volume meets come through as copies of their own, nothing shared with the
// project's part (the meshers store their triangles in them), instances of one solid still
// sharing one copy, in their places; a solid the checker refuses makes the part unsound.
TEST(Carve, SolidsNoVolumeMeetsComeAsCopies)
{
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(30, 0, 0));
    const TopoDS_Shape block = box(0, 0, 0, 10, 10, 10);
    // A solid whose only shell is a lone face: the checker refuses it.
    BRep_Builder builder;
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    builder.Add(shell, BRepBuilderAPI_MakeFace(
                           BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 50), gp_Pnt(5, 0, 50), gp_Pnt(0, 5, 50), true).Wire()));
    TopoDS_Solid open;
    builder.MakeSolid(open);
    builder.Add(open, shell);
    const TopoDS_Shape pad = box(60, 0, 5, 61, 1, 12);
    const struct
    {
        const char* name;
        TopoDS_Shape part;
        int distinctSolids; // of the copies
        bool sound;
    } rows[] = {
        {"two solids", OccUtils::compoundOf({block, box(60, 0, 0, 65, 5, 10)}), 1, true},
        {"an instance moved, in a nested compound",
         OccUtils::compoundOf({block, OccUtils::compoundOf({block.Moved(TopLoc_Location(shift)),
                                                                    box(60, 0, 0, 65, 5, 10)})}),
         1, true},
        {"a refused solid beside a sound one", OccUtils::compoundOf({block, open, box(60, 0, 0, 65, 5, 10)}), 2,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<AssemblyVolume> volumes{volumeOf("P", pad)};
        const Carving::Result carved = Carving::carve(row.part, volumes, 0.01);
        ASSERT_FALSE(carved.part.IsNull());
        EXPECT_EQ(carved.invalid, !row.sound);
        if (row.sound) {
            EXPECT_NEAR(TestSupport::volumeOf(carved.part), TestSupport::volumeOf(row.part) - 1.0 * 1.0 * 5.0, 1e-6);
        }
        EXPECT_NEAR(TestSupport::boxOf(carved.part).xmax, TestSupport::boxOf(row.part).xmax, 1e-9);
        std::set<const void*> original, copied;
        for (TopExp_Explorer it(row.part, TopAbs_SOLID); it.More(); it.Next())
            original.insert(it.Current().TShape().get());
        for (TopExp_Explorer it(carved.part, TopAbs_SOLID); it.More(); it.Next())
            copied.insert(it.Current().TShape().get());
        EXPECT_EQ(int(copied.size()), row.distinctSolids + 1); // and the carved one
        for (const void* solid : copied)
            EXPECT_EQ(original.count(solid), 0u) << "a copy";
    }
}

// --- Each rule of the chain, against the fault it is there to catch ---
// OpenCASCADE's wrong splits come from designs of real size; here a stand-in for the chain's
// boolean makes the real cut and then hands the chain that cut with one fault, on the calls a row
// picks, so that each rule is seen refusing what it guards against in a second.

using Carving::detail::Cut;
using Tools = QList<TopoDS_Shape>;

constexpr double kBase = 0.01;

// A 20 x 10 x 3 block and three 1 x 1 pads: two from z 1 to 10, 2 mm of each inside it, and one
// between them buried from z 1 to 2 (what a cut leaves of it shows no face inside it).
const TopoDS_Shape& block()
{
    static const TopoDS_Shape shape = box(0, 0, 0, 20, 10, 3);
    return shape;
}

const Tools& threePads()
{
    static const Tools pads{box(2, 4, 1, 3, 5, 10), box(8, 4, 1, 9, 5, 2), box(14, 4, 1, 15, 5, 10)};
    return pads;
}

const TopoDS_Shape& middle()
{
    return threePads().at(1);
}

// The real cut of solid by tools at fuzzy, but for the middle pad: it takes nothing.
Cut leavingMiddle(const TopoDS_Shape& solid, const Tools& tools, double fuzzy)
{
    Tools kept;
    for (const TopoDS_Shape& tool : tools)
        if (!tool.IsSame(middle()))
            kept.append(tool);
    const Cut real = Carving::detail::cutInRounds(solid, kept, fuzzy);
    Cut cut{real.shape, std::vector<double>(size_t(tools.size()), 0.0), real.misplaced};
    for (int k = 0, j = 0; k < tools.size(); ++k)
        if (!tools.at(k).IsSame(middle()))
            cut.removed[size_t(k)] = real.removed[size_t(j++)];
    return cut;
}

// The real cut, then region taken from what it leaves as well; credited to the last tool when
// credit (volumes that still balance).
Cut losing(const TopoDS_Shape& solid, const Tools& tools, double fuzzy, const TopoDS_Shape& region, bool credit)
{
    Cut real = Carving::detail::cutInRounds(solid, tools, fuzzy);
    const double before = TestSupport::volumeOf(real.shape);
    real.shape = cut(real.shape, {region});
    if (credit)
        real.removed.back() += before - TestSupport::volumeOf(real.shape);
    return real;
}

// One vertex of shape moved by 0.001 mm: its edges no longer end where it stands.
TopoDS_Shape vertexMoved(const TopoDS_Shape& shape)
{
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape).Shape();
    for (TopExp_Explorer it(copy, TopAbs_VERTEX); it.More(); it.Next()) {
        const TopoDS_Vertex vertex = TopoDS::Vertex(it.Current());
        const gp_Pnt at = BRep_Tool::Pnt(vertex);
        if (at.Distance(gp_Pnt(20, 10, 3)) < 1e-9) {
            BRep_Builder().UpdateVertex(vertex, gp_Pnt(20.001, 10, 3), 1e-7);
            break;
        }
    }
    return copy;
}

// The calls of the chain's boolean a row's fault is made on: the first cut of the whole block (at
// the first fuzzy value), every fuzzy cut the middle pad is in, or those but at the first value.
enum class On { First, Fuzzy, Finer };

struct RuleRow
{
    const char* rule;
    On on;
    // The cut the chain gets on those calls (the real one when null).
    std::function<Cut(const TopoDS_Shape& solid, const Tools& tools, double fuzzy)> fault;
    // Whether the n-th carved solid shown to the checker (from 1) passes it, when it is valid.
    std::function<bool(int n)> sound = nullptr;
    bool inOneCut = false;
};

void PrintTo(const RuleRow& row, std::ostream* out)
{
    *out << row.rule;
}

class ChainRule : public ::testing::TestWithParam<RuleRow>
{
};

// Each row breaks one thing the chain must notice: the part comes out as the exact cut of the
// three pads, each pad counted as cut, with no vertex looser than the file's reader keeps.
TEST_P(ChainRule, FaultTheRuleGuardsAgainstNeverReachesThePart)
{
    const RuleRow& row = GetParam();
    QList<AssemblyVolume> volumes;
    for (int i = 0; i < threePads().size(); ++i)
        volumes.append(volumeOf(QStringLiteral("P%1").arg(i), threePads().at(i)));
    Carving::Judges judges;
    std::mutex mutex;
    int shown = 0;
    judges.sound = [&](const TopoDS_Shape& carved) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++shown;
        return (!row.sound || row.sound(shown)) && OccUtils::isValidShape(carved);
    };
    judges.cut = [&](const TopoDS_Shape& solid, const Tools& tools, double fuzzy) {
        const bool middleIn = std::any_of(tools.cbegin(), tools.cend(), [](const auto& t) { return t.IsSame(middle()); });
        const bool on = row.on == On::First ? solid.IsSame(block()) && tools.size() == 3 && fuzzy == kBase
                                            : fuzzy != 0.0 && middleIn && (row.on == On::Fuzzy || fuzzy != kBase);
        return row.fault && on ? row.fault(solid, tools, fuzzy) : Carving::detail::cutInRounds(solid, tools, fuzzy);
    };
    const Carving::Result carved = Carving::carve(block(), volumes, kBase, Message_ProgressRange(), judges);
    ASSERT_FALSE(carved.part.IsNull());
    EXPECT_NEAR(TestSupport::volumeOf(carved.part), 600.0 - 2.0 - 1.0 - 2.0, 1e-6);
    for (const AssemblyVolume& volume : std::as_const(volumes))
        EXPECT_EQ(volume.cut, CavityCut::Removed) << volume.name.toStdString();
    EXPECT_LE(BRep_Tool::MaxTolerance(carved.part, TopAbs_VERTEX), 1e-4);
    EXPECT_EQ(carved.inOneCut, row.inOneCut);
}

bool afterTheFirst(int n)
{
    return n > 1;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChainRule,
    ::testing::Values(
        // The cut loses a corner of the block far from every pad, and says nothing of it.
        RuleRow{"balanced: material lost beside what the volumes took", On::First,
                [](const auto& solid, const auto& tools, double fuzzy) {
                    return losing(solid, tools, fuzzy, box(17, 0, 0, 20, 1, 3), false);
                }},
        // The middle pocket half a mm off its pad: the volumes still balance.
        RuleRow{"faces in place: a pocket beside its volume", On::First,
                [](const auto& solid, const auto& tools, double fuzzy) {
                    Cut made = leavingMiddle(solid, tools, fuzzy);
                    made.shape = cut(made.shape, {box(8.5, 4, 1, 9.5, 5, 2)});
                    made.removed[1] = 1.0;
                    return made;
                }},
        // A warned split that credits the last pad with a corner far from it: the volumes balance
        // and every face lies in place.
        RuleRow{"agrees with finer: a warned split misplacing a region", On::First,
                [](const auto& solid, const auto& tools, double fuzzy) {
                    Cut made = losing(solid, tools, fuzzy, box(17, 0, 0, 20, 1, 1), true);
                    made.misplaced = true;
                    return made;
                }},
        RuleRow{"loose elements: a vertex off its edges' ends", On::First,
                [](const auto& solid, const auto& tools, double fuzzy) {
                    Cut made = Carving::detail::cutInRounds(solid, tools, fuzzy);
                    made.shape = vertexMoved(made.shape);
                    return made;
                }},
        RuleRow{"validity: the checker refuses the first cut", On::First, nullptr, afterTheFirst},
        // The first cut leaves the middle pad's material: the rule finds it held, and the cut
        // again takes it.
        RuleRow{"cut again: a cut that left a cavity full", On::First, leavingMiddle, nullptr, true},
        // Every fuzzy cut leaves it, the cut again together too: the middle pad alone, exactly.
        RuleRow{"cut alone: a cavity every fuzzy cut leaves full", On::Fuzzy, leavingMiddle, nullptr, true},
        // The first cut is refused by the checker while it is weighed beside: the finer cut that
        // stands leaves the middle pad's material, and its own weighing must find it.
        RuleRow{"weights beside a refused check: not the cut kept", On::Finer, leavingMiddle, afterTheFirst}),
    [](const ::testing::TestParamInfo<RuleRow>& info) { return "Rule" + std::to_string(info.index); });

// Every cut of the whole block refused, and then the batch of four pads: the batch is halved, each
// half cut in one, one cut per half, never pad by pad nor one half left uncut.
TEST(Carve, RefusedBatchIsHalvedIntoCutsOfBothHalves)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 10, 3);
    QList<TopoDS_Shape> pads;
    QList<AssemblyVolume> volumes;
    for (int i = 0; i < 4; ++i) {
        pads.append(box(2 + 4 * i, 4, 1, 3 + 4 * i, 5, 4));
        volumes.append(volumeOf(QStringLiteral("P%1").arg(i), pads.last()));
    }
    std::atomic<int> asked(0);
    Carving::Judges judges;
    // The three cuts of the whole block, then the batch of four (the fourth asked is the block
    // itself, before the batches).
    judges.sound = [&asked](const TopoDS_Shape& carved) {
        const int n = ++asked;
        return n != 1 && n != 2 && n != 3 && n != 5 && OccUtils::isValidShape(carved);
    };
    // The cuts made, as volumes and fuzzy value: a half left uncut would be cut again after.
    std::vector<std::pair<int, double>> cuts;
    judges.cut = [&cuts](const TopoDS_Shape& solid, const Tools& tools, double fuzzy) {
        cuts.emplace_back(int(tools.size()), fuzzy);
        return Carving::detail::cutInRounds(solid, tools, fuzzy);
    };
    const Carving::Result carved = Carving::carve(part, volumes, kBase, Message_ProgressRange(), judges);
    ASSERT_FALSE(carved.part.IsNull());
    EXPECT_FALSE(carved.inOneCut);
    EXPECT_EQ(asked.load(), 7);
    const std::vector<std::pair<int, double>> expected{{4, kBase}, {4, 0.1 * kBase}, {4, 0.0}, {4, 0.0}, {2, 0.0},
                                                       {2, 0.0}};
    EXPECT_EQ(cuts, expected);
    EXPECT_NEAR(TestSupport::volumeOf(carved.part), TestSupport::volumeOf(cut(part, pads)), 1e-6);
    for (const AssemblyVolume& volume : std::as_const(volumes))
        EXPECT_EQ(volume.cut, CavityCut::Removed) << volume.name.toStdString();
}

// A first cut that stands but leaves two buried pads full: both are cut again in one boolean at a
// tenth of the fuzzy value, not pad by pad.
TEST(Carve, CavitiesLeftFullAreCutAgainTogether)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 10, 3);
    const Tools pads{box(4, 4, 1, 5, 5, 2), box(14, 4, 1, 15, 5, 2)};
    QList<AssemblyVolume> volumes{volumeOf(QStringLiteral("P0"), pads.at(0)), volumeOf(QStringLiteral("P1"), pads.at(1))};
    std::vector<std::pair<int, double>> cuts;
    Carving::Judges judges;
    judges.cut = [&cuts](const TopoDS_Shape& solid, const Tools& tools, double fuzzy) {
        cuts.emplace_back(int(tools.size()), fuzzy);
        if (cuts.size() == 1)
            return Cut{solid, std::vector<double>(size_t(tools.size()), 0.0), false};
        return Carving::detail::cutInRounds(solid, tools, fuzzy);
    };
    const Carving::Result carved = Carving::carve(part, volumes, kBase, Message_ProgressRange(), judges);
    const std::vector<std::pair<int, double>> expected{{2, kBase}, {2, 0.1 * kBase}};
    EXPECT_EQ(cuts, expected);
    EXPECT_NEAR(TestSupport::volumeOf(carved.part), 600.0 - 2.0, 1e-6);
    for (const AssemblyVolume& volume : std::as_const(volumes))
        EXPECT_EQ(volume.cut, CavityCut::Removed) << volume.name.toStdString();
}

// A body swallowing a one-solid part whole beside a pad: the part is never left empty, so that
// cut is refused, the pad is cut and the body named; not the whole part left as it came with
// every volume named.
TEST(Carve, VolumeSwallowingTheOnlySolidIsNamedAlone)
{
    const TopoDS_Shape part = box(0, 0, 0, 20, 10, 3), pad = box(2, 4, 1, 3, 5, 4);
    QList<AssemblyVolume> volumes{volumeOf("P", pad), volumeOf("U", box(-1, -1, -1, 21, 11, 5), 5.0)};
    const Carving::Result carved = Carving::carve(part, volumes, kBase);
    ASSERT_FALSE(carved.part.IsNull());
    EXPECT_NEAR(TestSupport::volumeOf(carved.part), 600.0 - 2.0, 1e-6);
    EXPECT_EQ(volumes.at(0).cut, CavityCut::Removed);
    EXPECT_EQ(volumes.at(1).cut, CavityCut::Failed);
}

// Two instances of one model standing on a board, a pad beside each, 0.015 mm from it (within the
// reach that makes the pad a tool of the model, beyond the fuzzy value): the models' cuts take
// nothing, so they come through as they came, the two still one shape in two places.
TEST(Carve, SolidsWhoseCutTookNothingComeAsTheyCame)
{
    const TopoDS_Shape model = box(5, 5, 2, 8, 8, 4);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(20, 0, 0));
    const TopoDS_Shape moved = model.Moved(TopLoc_Location(shift));
    const TopoDS_Shape pad = box(8.015, 5, 1, 9, 6, 4);
    QList<AssemblyVolume> volumes{volumeOf("P1", pad),
                                  volumeOf("P2", BRepBuilderAPI_Transform(pad, shift, true).Shape())};
    const Carving::Result carved =
        Carving::carve(OccUtils::compoundOf({box(0, 0, 0, 40, 20, 2), model, moved}), volumes, kBase);
    ASSERT_FALSE(carved.part.IsNull());
    std::set<const void*> shapes;
    int solids = 0;
    for (TopExp_Explorer it(carved.part, TopAbs_SOLID); it.More(); it.Next(), ++solids)
        shapes.insert(it.Current().TShape().get());
    EXPECT_EQ(solids, 3);
    EXPECT_EQ(shapes.size(), 2u); // the board, and one model twice
    for (const AssemblyVolume& volume : std::as_const(volumes))
        EXPECT_EQ(volume.cut, CavityCut::Removed) << volume.name.toStdString();
}

// A skin of the part thinner than the fuzzy value between a volume's face and the part's own
// (a pad's top under the part's top, a pad beside the part's side, a model's top above a body's):
// no volume takes it, and the part keeps it as the exact cut made here does; a cut at the fuzzy
// value took it and the volumes still balanced.
TEST(Carve, SkinThinnerThanTheFuzzyValueIsKept)
{
    const struct
    {
        const char* name;
        TopoDS_Shape part;
        TopoDS_Shape volume;
    } rows[] = {
        {"a pad's top 0.005 mm under the part's", box(0, 0, 0, 20, 10, 3), box(2, 4, 1, 3, 5, 2.995)},
        {"a wall 0.004 mm thick beside a pad", box(0, 0, 0, 20, 10, 3), box(18.996, 4, 1, 19.996, 5, 4)},
        {"a model's top 0.01 mm above a body's",
         OccUtils::compoundOf({box(0, 0, 0, 40, 30, 1.6), box(16, 11, 1.6, 18, 13, 4.61)}),
         box(15, 10, 1.6, 25, 20, 4.6)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<AssemblyVolume> volumes{volumeOf("U", row.volume)};
        const Carving::Result carved = Carving::carve(row.part, volumes, kBase);
        ASSERT_FALSE(carved.part.IsNull());
        double exact = 0.0;
        for (TopExp_Explorer it(row.part, TopAbs_SOLID); it.More(); it.Next())
            exact += TestSupport::volumeOf(cut(it.Current(), {row.volume}));
        EXPECT_NEAR(TestSupport::volumeOf(carved.part), exact, 1e-6);
        EXPECT_EQ(volumes.first().cut, CavityCut::Removed);
    }
}

} // namespace
