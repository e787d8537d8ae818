// The carving's work held to its design, counted in booleans of the solid: a carving whose every
// cut is refused stops at a bound that grows with its volumes far slower than they do, and names
// what it could not cut; a cut in rounds ends at a fuzzy round that merged elements far apart,
// before the rounds after it are made on what it broke; round volumes overlapping by a sliver
// are cut at a fuzzy value the sliver can be split at; the check of a cut's faces, seconds on a
// large part, ends at a break.
#include "designfixture.h"
#include "testsupport.h"

#include "foundation/occutils.h"
#include "outputs/carving.h"
#include "outputs/carving_p.h"

#include <BRepClass3d_SolidClassifier.hxx>
#include <Message_ProgressIndicator.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace {

using DesignFixture::box;

AssemblyVolume volumeOf(const QString& name, const TopoDS_Shape& shape)
{
    return AssemblyVolume{PadVolume, name, shape, 1.0, shape, 1.0};
}

TopoDS_Shape roundPad(double x, double y, double z0, double z1, double radius = 0.5)
{
    return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, z0), gp::DZ()), radius, z1 - z0).Shape();
}

// count pads apart from one another on the top of a block, and the block.
struct Row
{
    TopoDS_Shape part;
    QList<TopoDS_Shape> pads;
};

Row padsOnABlock(int count)
{
    Row row{box(0, 0, 0, 2.0 * count + 2.0, 6, 3), {}};
    for (int i = 0; i < count; ++i)
        row.pads.append(box(2.0 * i + 1.5, 2.5, 2, 2.0 * i + 2.5, 3.5, 4));
    return row;
}

struct Carved
{
    Carving::Result result;
    QList<AssemblyVolume> volumes;
};

// The block carved by its pads, the validity check stood in for by refused: a carved solid it
// refuses is never kept.
Carved carve(const Row& row, const std::function<bool(const TopoDS_Shape&)>& refused)
{
    Carved carved;
    for (int i = 0; i < row.pads.size(); ++i)
        carved.volumes.append(volumeOf(QStringLiteral("P%1").arg(i), row.pads.at(i)));
    Carving::Judges judges;
    judges.sound = [&row, refused](const TopoDS_Shape& shape) {
        return shape.IsSame(row.part) || (!refused(shape) && OccUtils::isValidShape(shape));
    };
    carved.result = Carving::carve(row.part, carved.volumes, 0.01, Message_ProgressRange(), judges);
    return carved;
}

int named(const QList<AssemblyVolume>& volumes)
{
    return int(std::count_if(volumes.cbegin(), volumes.cend(),
                             [](const AssemblyVolume& v) { return v.cut == CavityCut::Failed; }));
}

// Every cut refused: each volume is tried in batches halved, then alone along its ladder, then
// again piece by piece; each a boolean of the solid, each costing more as the solid grows. Held
// to the bound, four times the volumes cost less than twice the booleans, and every volume is
// named, the part left as it came.
TEST(CarvingBound, EveryCutRefusedStopsAtTheBoundAndNamesEachVolume)
{
    const auto never = [](const TopoDS_Shape&) { return true; };
    const Row few = padsOnABlock(8), many = padsOnABlock(32);
    const Carved fewCarved = carve(few, never), manyCarved = carve(many, never);
    for (const auto& [row, carved] : {std::pair{&few, &fewCarved}, std::pair{&many, &manyCarved}}) {
        SCOPED_TRACE(row->pads.size());
        ASSERT_FALSE(carved->result.part.IsNull());
        EXPECT_EQ(named(carved->volumes), row->pads.size());
        EXPECT_NEAR(TestSupport::volumeOf(carved->result.part), TestSupport::volumeOf(row->part), 1e-6);
        EXPECT_GT(carved->result.booleans, 0);
    }
    EXPECT_LT(manyCarved.result.booleans, 2 * fewCarved.result.booleans)
        << fewCarved.result.booleans << " booleans for 8 volumes, " << manyCarved.result.booleans << " for 32";
}

// One volume whose every cut is refused among many: the halved batches find it within the
// bound, the others are cut and it alone is named.
TEST(CarvingBound, OneVolumeRefusedAmongManyIsTheOneNamed)
{
    for (const int count : {8, 32}) {
        SCOPED_TRACE(count);
        const Row row = padsOnABlock(count);
        const int bad = count / 2 + 1;
        // Refused where the bad pad's middle is no longer material: wherever it was cut.
        const gp_Pnt middle(2.0 * bad + 2.0, 3.0, 2.5);
        const Carved carved = carve(row, [middle](const TopoDS_Shape& shape) {
            BRepClass3d_SolidClassifier inside(shape, middle, 1e-7);
            return inside.State() != TopAbs_IN;
        });
        ASSERT_FALSE(carved.result.part.IsNull());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(carved.volumes.at(i).cut == CavityCut::Failed, i == bad) << i;
        EXPECT_NEAR(TestSupport::volumeOf(carved.result.part),
                    TestSupport::volumeOf(row.part) - (count - 1) * 1.0 * 1.0 * 1.0, 1e-6);
    }
}

// A cut in rounds begins no boolean past the most a carving may make (the cut that needed one is
// not made), and ends at a round that merged elements far apart, its rounds after it not made:
// two round test points overlapping by 0.01 mm and, in a second round, the fourth pad under a
// body, at the sliver's own width as fuzzy value merge elements a millimetre apart; finer, both
// rounds are made.
TEST(CarvingBound, CutInRoundsEndsAtAMergingRoundOrAtTheMost)
{
    const QList<TopoDS_Shape> points{box(10, 2, 2.5, 16, 8, 5),        roundPad(11, 3, 2, 3.5),
                                     roundPad(13, 3, 2, 3.5),          roundPad(15, 3, 2, 3.5),
                                     roundPad(11, 7, 2, 3.5),          roundPad(3, 5, 1.8, 3.2),
                                     roundPad(3.99, 5, 1.8, 3.2)};
    const Row row = padsOnABlock(8);
    QList<TopoDS_Shape> covered = row.pads;
    covered.append(box(1, 2, 2.5, 17, 4, 5)); // over every pad: a round of its own
    ASSERT_EQ(Carving::detail::roundsApart(points, 0.01).size(), 2u);
    ASSERT_EQ(Carving::detail::roundsApart(covered, 0.0).size(), 2u);
    const int any = std::numeric_limits<int>::max();
    const struct
    {
        const char* name;
        TopoDS_Shape part;
        QList<TopoDS_Shape> tools;
        double fuzzy;
        int most;
        bool made;
        int booleans;
    } rows[] = {
        {"points overlapping, at the sliver's width", box(0, 0, 0, 20, 10, 3), points, 0.01, any, false, 1},
        {"points overlapping, finer", box(0, 0, 0, 20, 10, 3), points, 0.001, any, true, 2},
        {"pads and a cover, no boolean allowed", row.part, covered, 0.0, 0, false, 0},
        {"pads and a cover, one boolean allowed", row.part, covered, 0.0, 1, false, 1},
        {"pads and a cover, two booleans allowed", row.part, covered, 0.0, 2, true, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Carving::detail::Booleans booleans;
        booleans.most = r.most;
        const Carving::detail::Cut cut =
            Carving::detail::cutInRounds(r.part, r.tools, r.fuzzy, Message_ProgressRange(), &booleans);
        EXPECT_EQ(!cut.shape.IsNull(), r.made);
        EXPECT_EQ(booleans.made, r.booleans);
    }
}

// The fuzzy value a cut of volumes side by side takes: under a quarter of a gap between two that
// do not touch, and under a tenth of the sliver two round ones overlap by.
TEST(CarvingBound, FuzzyValueUnderTheSliverRoundVolumesOverlapBy)
{
    const struct
    {
        const char* name;
        double apart; // between the axes of two round pads of 1 mm
        double most;  // fuzzy value
    } rows[] = {
        {"a gap of 0.01 mm", 1.01, 0.0025 + 1e-12},
        {"overlapping by 0.01 mm", 0.99, 0.001 + 1e-12},
        {"overlapping by 0.004 mm", 0.996, 0.0004 + 1e-12},
        {"overlapping by half", 0.5, 0.01},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double fuzzy = Carving::detail::fuzzyUnderGaps(
            {roundPad(0, 0, 0, 1), roundPad(row.apart, 0, 0, 1)}, 0.01, Message_ProgressRange());
        EXPECT_LE(fuzzy, row.most);
        EXPECT_GE(fuzzy, 0.5 * row.most);
    }
}

// A break asked before the check of a cut's faces ends it at its first face, the cut not taken
// as in place; unbroken, the same cut is in place.
TEST(CarvingBreak, FacesInPlaceEndAtABreak)
{
    class Broken : public Message_ProgressIndicator
    {
    protected:
        Standard_Boolean UserBreak() override { return true; }
        void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
    };
    const Row row = padsOnABlock(8);
    const Carving::detail::Cut cut = Carving::detail::cutInRounds(row.part, row.pads, 0.0);
    ASSERT_FALSE(cut.shape.IsNull());
    EXPECT_TRUE(Carving::detail::facesInPlace(row.part, cut, row.pads, 0.0));
    const opencascade::handle<Broken> broken = new Broken;
    EXPECT_FALSE(Carving::detail::facesInPlace(row.part, cut, row.pads, 0.0, broken->Start()));
}

} // namespace
