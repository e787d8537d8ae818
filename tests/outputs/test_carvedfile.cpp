// The STEP file an export writes, read back with OpenCASCADE's reader alone and weighed against
// an independent cut made here: on random designs of KiCad footprints on a real part of many
// overlapping solids, the cavities the summary names are those the file still holds material in,
// and every solid of the file is valid with a volume above zero.
#include "designfixture.h"
#include "testsupport.h"

#include "import/stepimporter.h"
#include "outputs/stepexporter.h"

#include <QTemporaryDir>

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>

#include <gtest/gtest.h>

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

// What the volumes whose boxes meet a solid take of it, solid by solid.
double takenBy(const Boxed& solids, const QList<TopoDS_Shape>& volumes)
{
    double taken = 0.0;
    for (const auto& [solid, box] : solids) {
        QList<TopoDS_Shape> tools;
        for (const TopoDS_Shape& volume : volumes)
            if (!boxOf(volume).IsOut(box))
                tools.append(volume);
        if (tools.isEmpty())
            continue;
        const std::optional<double> took = DesignFixture::takenFrom(solid, tools);
        EXPECT_TRUE(took.has_value()) << "a solid of " << TestSupport::volumeOf(solid) << " mm³ not weighed";
        taken += took.value_or(0.0);
    }
    return taken;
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
    unsigned seed;
    int components;
};

void PrintTo(const Scattered& row, std::ostream* out)
{
    *out << "seed " << row.seed << ", " << row.components << " components";
}

class CarvedFile : public ::testing::TestWithParam<Scattered>
{
};

// In seed 202 the common of one cavity with a solid of the part comes back with edges placed out
// of range: that common had lost what the cavity holds, and the cavity went unnamed. In seed 307
// a cut's split gave a body space beyond the solid and took the solid's own material beside it,
// with no warning, and its volumes still balanced.
INSTANTIATE_TEST_SUITE_P(Seeds, CarvedFile,
                         ::testing::Values(Scattered{11, 20}, Scattered{12, 24}, Scattered{202, 30}, Scattered{302, 35},
                                           Scattered{303, 45}, Scattered{307, 30}),
                         [](const ::testing::TestParamInfo<Scattered>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

TEST_P(CarvedFile, ScatteredDesignOnAManySolidPartNamesWhatTheFileHolds)
{
    const StepImportResult read =
        StepImporter::importStep(QStringLiteral(VTQ_TEST_DATA_DIR "/parts/StickHub_models.step"));
    ASSERT_EQ(read.status, StepImportResult::Ok);
    const TopoDS_Shape hub = read.shapes.first();
    // Some of the part's own solids come unsound (letters of a model's print, edges under a
    // micron): the file may keep those, as they came, and the summary says so.
    const int unsoundOriginals = unsound(boxedSolids(hub));
    QString reason;
    const DesignFixture::Design design =
        DesignFixture::scatteredDesign(hub, GetParam().seed, GetParam().components, &reason);
    if (design.part.IsNull())
        GTEST_SKIP() << reason.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hub.step"));
    const StepExportSummary summary = StepExporter::exportStep(path, design.input(), ExportOptions());
    ASSERT_TRUE(summary.success) << summary.error.toStdString();
    const DesignFixture::ReadBack back = DesignFixture::readStep(path);
    ASSERT_FALSE(back.shapes.isEmpty());
    const Boxed written = boxedSolids(back.shapes.first());
    const int unsoundWritten = unsound(written);
    EXPECT_LE(unsoundWritten, unsoundOriginals);
    EXPECT_EQ(summary.partInvalid, unsoundWritten > 0);
    const QList<CollectedVolume> volumes = StepExporter::collectVolumes(design.input(), ExportOptions());
    QStringList holding;
    QList<TopoDS_Shape> holders;
    for (const CollectedVolume& volume : volumes) {
        if (heldBy(written, volume.shape) > 1e-3) {
            holding.append(volume.name);
            holders.append(volume.shape);
        }
    }
    QStringList named = summary.cavitiesNotCut;
    holding.sort();
    named.sort();
    EXPECT_EQ(holding.join(' ').toStdString(), named.join(' ').toStdString());
    // What the holding volumes hold together, counted once where two of them overlap; beside it,
    // the file keeps what an independent cut keeps.
    const double held = takenBy(written, holders);
    QList<TopoDS_Shape> all;
    for (const CollectedVolume& volume : volumes)
        all.append(volume.shape);
    const Boxed original = boxedSolids(hub);
    EXPECT_NEAR(TestSupport::volumeOf(back.shapes.first()) - held,
                TestSupport::volumeOf(hub) - takenBy(original, all), 0.05);
}

} // namespace
