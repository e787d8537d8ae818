// The STEP file an export writes, read back with OpenCASCADE's reader alone and weighed against
// an independent cut made here: on random designs of KiCad footprints on real parts (a board of
// many overlapping solids, a package's one sewn solid, a large frame of one solid), the cavities
// the summary names are those the file still holds material in, the file keeps what no volume
// takes, and every solid of the file is valid with a volume above zero.
#include "designfixture.h"
#include "testsupport.h"

#include "outputs/stepexporter.h"

#include <QTemporaryDir>

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using DesignFixture::boxedSolids;
using DesignFixture::heldBy;
using Boxed = DesignFixture::BoxedSolids;

Bnd_Box boxOf(const TopoDS_Shape& shape)
{
    Bnd_Box box;
    BRepBndLib::Add(shape, box, false);
    return box;
}

// What the volumes whose boxes meet a solid take of it, solid by solid: in turns of volumes whose
// boxes keep apart (one boolean of volumes piled on one another splits each by all the others).
// Where a turn's booleans warn of a split they could not make (they may agree on a wrong one, the
// cut that follows too), a small solid is sampled against all its volumes at once.
double takenBy(const Boxed& solids, const QList<TopoDS_Shape>& volumes)
{
    const std::vector<double> each = DesignFixture::sideBySide(qsizetype(solids.size()), [&](qsizetype i) {
        const auto& [solid, box] = solids[size_t(i)];
        std::vector<std::pair<QList<TopoDS_Shape>, Bnd_Box>> turns;
        QList<TopoDS_Shape> near;
        for (const TopoDS_Shape& volume : volumes) {
            const Bnd_Box volumeBox = boxOf(volume);
            if (volumeBox.IsOut(box))
                continue;
            near.append(volume);
            auto turn = std::find_if(turns.begin(), turns.end(), [&](const auto& t) { return t.second.IsOut(volumeBox); });
            if (turn == turns.end())
                turn = turns.insert(turns.end(), {{}, Bnd_Box()});
            turn->first.append(volume);
            turn->second.Add(volumeBox);
        }
        double exactly = 0.0;
        TopoDS_Shape left = solid;
        bool told = true;
        for (auto turn = turns.cbegin(); turn != turns.cend() && told; ++turn) {
            // The weighing's cut is what the next turn weighs, not made a second time.
            TopoDS_Shape cut;
            const std::optional<double> took = DesignFixture::exactlyTakenFrom(left, turn->first, &cut);
            told = took.has_value();
            exactly += took.value_or(0.0);
            left = cut;
        }
        if (told)
            return exactly;
        if (const std::optional<double> sampled = DesignFixture::sampledTakenFrom(solid, near))
            return *sampled;
        double taken = 0.0;
        left = solid;
        for (const auto& [tools, turnBox] : turns) {
            TopoDS_Shape cut;
            const std::optional<double> took = DesignFixture::takenFrom(left, tools, &cut);
            EXPECT_TRUE(took.has_value()) << "a solid of " << TestSupport::volumeOf(left) << " mm³ not weighed";
            taken += took.value_or(0.0);
            left = cut;
        }
        return taken;
    });
    return std::accumulate(each.cbegin(), each.cend(), 0.0);
}

// Valid and holding a volume above zero.
bool sound(const TopoDS_Shape& solid)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid, props);
    return BRepCheck_Analyzer(solid).IsValid() && props.Mass() > 0.0;
}

int unsound(const Boxed& solids)
{
    int count = 0;
    for (const auto& [solid, box] : solids)
        count += sound(solid) ? 0 : 1;
    return count;
}

struct Scattered
{
    const char* part; // DesignFixture::dataPart's name
    unsigned seed;
    int components;
    bool turned; // DesignFixture::turnedDesign; else scatteredDesign on the board
    // Weighed component by component, in a box round each: a part of one large solid, where a
    // boolean of the whole part per volume costs minutes and the whole part's volume integrals
    // differ by more than the material being checked.
    bool local = false;
};

void PrintTo(const Scattered& row, std::ostream* out)
{
    *out << row.part << " seed " << row.seed << ", " << row.components << " components";
}

std::string nameOf(const ::testing::TestParamInfo<Scattered>& info)
{
    return std::string(info.param.part) + "Seed" + std::to_string(info.param.seed);
}

class CarvedFile : public ::testing::TestWithParam<Scattered>
{
};

// Where the written file is weighed against the part: the whole of both, or both clipped to a
// box round one component's volumes; `own` are the volumes named from it, `near` all that reach in.
struct Region
{
    TopoDS_Shape written, original;
    QList<CollectedVolume> own;
    QList<TopoDS_Shape> near;
};

std::vector<Region> regionsOf(const TopoDS_Shape& written, const TopoDS_Shape& part,
                              const QList<CollectedVolume>& volumes, bool local)
{
    if (!local) {
        Region whole{written, part, volumes, {}};
        for (const CollectedVolume& volume : volumes)
            whole.near.append(volume.shape);
        return {whole};
    }
    QMap<QString, std::pair<Bnd_Box, QList<CollectedVolume>>> groups;
    for (const CollectedVolume& volume : volumes) {
        auto& group = groups[volume.name.section('/', 0, 0)];
        group.first.Add(boxOf(volume.shape));
        group.second.append(volume);
    }
    std::vector<Region> regions;
    for (auto [box, own] : groups) {
        box.Enlarge(0.3);
        double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
        box.Get(x0, y0, z0, x1, y1, z1);
        const TopoDS_Shape clip = DesignFixture::box(x0, y0, z0, x1, y1, z1);
        Region region{DesignFixture::commonOf(written, clip), DesignFixture::commonOf(part, clip), own, {}};
        EXPECT_FALSE(region.written.IsNull() || region.original.IsNull()) << "no clip round " << own.first().name.toStdString();
        for (const CollectedVolume& volume : volumes)
            if (!boxOf(volume.shape).IsOut(box))
                region.near.append(volume.shape);
        regions.push_back(region);
    }
    return regions;
}

// In seed 202 the common of one cavity with a solid of the part comes back with edges placed out
// of range: that common had lost what the cavity holds, and the cavity went unnamed. In seed 307
// a cut's split gave a body space beyond the solid and took the solid's own material beside it,
// with no warning, and its volumes still balanced. On the SOT-23 model (one sewn solid) the
// components, turned at random, stand over the whole part, their bodies piled on one another.
INSTANTIATE_TEST_SUITE_P(Seeds, CarvedFile,
                         ::testing::Values(Scattered{"StickHub", 11, 20, false}, Scattered{"StickHub", 12, 24, false},
                                           Scattered{"StickHub", 202, 30, false}, Scattered{"StickHub", 302, 35, false},
                                           Scattered{"StickHub", 303, 45, false}, Scattered{"StickHub", 307, 30, false},
                                           Scattered{"SOT23", 1, 8, true}, Scattered{"SOT23", 2, 8, true},
                                           Scattered{"SOT23", 3, 8, true}, Scattered{"SOT23", 4, 20, true},
                                           Scattered{"Frame", 1, 20, true, true}, Scattered{"Frame", 2, 30, true, true}),
                         nameOf);

TEST_P(CarvedFile, ScatteredDesignNamesWhatTheFileHolds)
{
    const TopoDS_Shape part = DesignFixture::dataPart(QString::fromLatin1(GetParam().part));
    ASSERT_FALSE(part.IsNull());
    // Some of the part's own solids come unsound (letters of a model's print, edges under a
    // micron): the file may keep those, as they came, and the summary says so.
    const int unsoundOriginals = unsound(boxedSolids(part));
    QString reason;
    const DesignFixture::Design design =
        GetParam().turned ? DesignFixture::turnedDesign(part, GetParam().seed, GetParam().components, &reason)
                          : DesignFixture::scatteredDesign(part, GetParam().seed, GetParam().components, &reason);
    if (design.part.IsNull())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("carved.step"));
    const StepExportSummary summary = StepExporter::exportStep(path, design.input(), ExportOptions());
    ASSERT_TRUE(summary.success) << summary.error.toStdString();
    const DesignFixture::ReadBack back = DesignFixture::readStep(path);
    ASSERT_FALSE(back.shapes.isEmpty());
    const int unsoundWritten = unsound(boxedSolids(back.shapes.first()));
    EXPECT_LE(unsoundWritten, unsoundOriginals);
    EXPECT_EQ(summary.partInvalid, unsoundWritten > 0);
    const QList<CollectedVolume> volumes = StepExporter::collectVolumes(design.input(), ExportOptions());
    QStringList holding;
    for (const Region& region : regionsOf(back.shapes.first(), part, volumes, GetParam().local)) {
        const Boxed written = boxedSolids(region.written);
        QList<TopoDS_Shape> holders;
        const std::vector<double> heldByEach = DesignFixture::sideBySide(region.own.size(), [&](qsizetype i) {
            return heldBy(written, region.own.at(i).shape);
        });
        for (qsizetype i = 0; i < region.own.size(); ++i) {
            const CollectedVolume& volume = region.own.at(i);
            const double held = heldByEach[size_t(i)];
            EXPECT_FALSE(std::isnan(held)) << volume.name.toStdString() << " not weighed here";
            if (!(held > 1e-3))
                continue;
            holders.append(volume.shape);
            // Named as not weighed, a volume may hold nothing: it is told apart, never counted as holding.
            if (!summary.cavitiesNotWeighed.contains(volume.name))
                holding.append(volume.name);
        }
        // What the holding volumes hold together, counted once where two of them overlap; beside it,
        // the file keeps what an independent cut keeps.
        const double held = takenBy(written, holders);
        EXPECT_NEAR(TestSupport::volumeOf(region.written) - held,
                    TestSupport::volumeOf(region.original) - takenBy(boxedSolids(region.original), region.near), 0.05)
            << (region.own.isEmpty() ? std::string() : region.own.first().name.toStdString());
    }
    QStringList named = summary.cavitiesNotCut;
    for (const QString& unweighed : summary.cavitiesNotWeighed)
        named.removeAll(unweighed);
    holding.sort();
    named.sort();
    EXPECT_EQ(holding.join(' ').toStdString(), named.join(' ').toStdString());
}

// StickHub's models share their solids between instances (the terminals of its resistors): a
// boolean that raises the tolerances of one instance in place changes all of them, and every later
// weighing splits another shape than the part's. The reference's booleans on every instance of a
// terminal, under the body's box that crosses one in seed 303, leave the part as it came.
TEST(CarvedFileReference, WeighingLeavesThePartAsItCame)
{
    const TopoDS_Shape part = DesignFixture::dataPart(QStringLiteral("StickHub"));
    ASSERT_FALSE(part.IsNull());
    TopoDS_Shape terminal;
    for (const auto& [solid, box] : boxedSolids(part))
        if (!box.IsOut(gp_Pnt(147.15, -83.35, 1.65)) && TestSupport::volumeOf(solid) < 1.0)
            terminal = solid;
    ASSERT_FALSE(terminal.IsNull());
    // The body's box that crosses it in seed 303, put on each instance alike.
    constexpr double x = 146.554202989, y = -85.349424676, z = 1.013143465;
    const TopoDS_Shape body = DesignFixture::box(x, y, z, x + 3, y + 3, z + 3);
    const auto tolerances = [&] {
        return std::make_pair(BRep_Tool::MaxTolerance(terminal, TopAbs_VERTEX),
                              BRep_Tool::MaxTolerance(terminal, TopAbs_EDGE));
    };
    const auto before = tolerances();
    int instances = 0;
    for (const auto& [solid, box] : boxedSolids(part)) {
        if (solid.TShape() != terminal.TShape())
            continue;
        ++instances;
        const TopoDS_Shape on = body.Moved(solid.Location() * terminal.Location().Inverted());
        DesignFixture::exactlyTakenFrom(solid, {on});
    }
    EXPECT_GE(instances, 2);
    EXPECT_EQ(tolerances(), before);
}

} // namespace
