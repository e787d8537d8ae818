// The one cut of every cavity on a part of several solids whose smaller solids stand on its top
// (models on a board, as KiCad exports an assembly) under a component's body.
#include "designfixture.h"
#include "logcapture.h"
#include "packagereader.h"
#include "testsupport.h"

#include "outputs/printplan.h"
#include "outputs/carving.h"
#include "outputs/stepexporter.h"
#include "outputs/threemfexporter.h"
#include "routing/routingmanager.h"

#include <AIS_Shape.hxx>
#include <Message_ProgressIndicator.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRep_Tool.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gp_Ax2.hxx>

#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Solid.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

using DesignFixture::box;

constexpr double kTop = 1.6;       // the board's top, where the component stands
constexpr double kBodyTop = 4.6;   // its 3 mm body
constexpr int kColumns = 10;       // pads of 0.3 mm at 0.5 mm pitch, 10 x 10
constexpr double kPad = 0.3;
constexpr double kInBoard = 1.1;   // 1 mm below the top and lengthened by a tenth

// One cut of all of input's volumes, made apart from the exporter's roads.
TopoDS_Shape independentCut(const TopoDS_Shape& part, const QList<CollectedVolume>& volumes)
{
    TopTools_ListOfShape arguments, tools;
    arguments.Append(part);
    for (const CollectedVolume& volume : volumes)
        tools.Append(volume.shape);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    return cut.IsDone() ? cut.Shape() : TopoDS_Shape();
}

// A 10 x 10 grid of pads centred on (20, 15) under a 10 x 10 x 3 body standing on the top.
PlacedComponentData grid(bool round, double size = kPad)
{
    PlacedComponentData c;
    c.ref = QStringLiteral("U1");
    c.position = gp_Pnt(20, 15, kTop);
    c.footprintThickness = 1.0;
    c.bodyUndercut = 0.4;
    c.bodyWidth = c.bodyLength = 10.0;
    c.bodyHeight = kBodyTop - kTop;
    c.compositeShape = new AIS_Shape(box(15, 10, kTop, 25, 20, kBodyTop));
    for (int i = 0; i < kColumns * kColumns; ++i) {
        PlacedPadData pad;
        pad.number = QString::number(i + 1);
        const double x = 17.75 + 0.5 * (i % kColumns), y = 12.75 + 0.5 * (i / kColumns);
        pad.worldPosition = gp_Pnt(x, y, kTop);
        pad.placedShape = round ? BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, kTop - 1.0), gp::DZ()), size / 2, 1.4).Shape()
                                : box(x - size / 2, y - size / 2, kTop - 1.0, x + size / 2, y + size / 2, kTop + 0.4);
        pad.scaledWidth = pad.scaledHeight = size;
        c.pads.append(pad);
    }
    return c;
}

// Solids on the board's top under the body: one swallowed whole, one whose top stands a hundredth
// (the cut's fuzzy value) above the body's, one that stands out of the body's side with its top
// half a hundredth above the body's. What the body leaves of them is kept, the skin over the
// body's top too, as an exact cut keeps it: the fuzzy value is kept under a quarter of that skin,
// which a cut at the fuzzy value took with no volume taking it (and, over the half the last model
// keeps, left its corners loose, so that a finer cut carved it).
TEST(OneCut, SolidsOfThePartUnderABodyGoWithTheCavities)
{
    const double board = 40.0 * 30.0 * kTop;
    const struct
    {
        const char* name;
        TopoDS_Shape model;
        double left; // of the model, by hand
        double slack;
        bool oneCut;
    } rows[] = {
        {"model inside the body", box(16, 11, kTop, 18, 13, 3.0), 0.0, 1e-6, true},
        {"model a fuzzy value above the body", box(16, 11, kTop, 18, 13, kBodyTop + 0.01), 2 * 2 * 0.01, 1e-6, true},
        // 2 x 2 of it inside, 2 x 2 outside, and the skin above the body's top.
        {"model out of the body's side", box(23, 16, kTop, 27, 18, kBodyTop + 0.005),
         2 * 2 * (kBodyTop + 0.005 - kTop) + 2 * 2 * 0.005, 1e-6, true},
    };
    for (const bool round : {true, false}) {
        for (const auto& row : rows) {
            const QString name = QStringLiteral("%1, %2 pads").arg(QLatin1String(row.name), round ? "round" : "square");
            QMap<QString, PlacedComponentData> components;
            const PlacedComponentData component = grid(round);
            components.insert(component.ref, component);
            AssemblyInput input;
            input.mainPart = OccUtils::compoundOf({box(0, 0, 0, 40, 30, kTop), row.model});
            input.components = &components;

            const AssemblyResult result = StepExporter::buildAssembly(input, ExportOptions());
            EXPECT_EQ(result.carvedInOneCut, row.oneCut) << qPrintable(name);
            EXPECT_EQ(result.cavitiesFailed, 0) << qPrintable(name);
            EXPECT_EQ(result.cavitiesOk, kColumns * kColumns + 1) << qPrintable(name);
            const double padArea = round ? M_PI * kPad * kPad / 4 : kPad * kPad;
            const double expected = board - kColumns * kColumns * padArea * kInBoard + row.left;
            EXPECT_NEAR(TestSupport::volumeOf(result.part), expected, row.slack + 1e-4) << qPrintable(name);
        }
    }
}

// Round pads a micron apart, nearer than the cut's fuzzy value: the cavities' walls come out
// as one exact cut of all the volumes made here makes them, not split where the pads nearly
// meet with edges as loose as the fuzzy value (what made such a grid slow).
TEST(OneCut, PadsNearerThanTheFuzzyValueKeepTheWallsBetweenThem)
{
    const PlacedComponentData component = grid(true, 0.499);
    const QMap<QString, PlacedComponentData> components{{component.ref, component}};
    AssemblyInput input;
    input.mainPart = box(0, 0, 0, 40, 30, kTop);
    input.components = &components;
    const TopoDS_Shape exact = independentCut(input.mainPart, StepExporter::collectVolumes(input, ExportOptions()));
    ASSERT_FALSE(exact.IsNull());

    const AssemblyResult result = StepExporter::buildAssembly(input, ExportOptions());
    EXPECT_TRUE(result.carvedInOneCut);
    EXPECT_EQ(result.cavitiesFailed, 0);
    EXPECT_NEAR(TestSupport::volumeOf(result.part), TestSupport::volumeOf(exact), 1e-6);
    EXPECT_EQ(TestSupport::countOf(result.part, TopAbs_FACE), TestSupport::countOf(exact, TopAbs_FACE));
    EXPECT_LT(BRep_Tool::MaxTolerance(result.part, TopAbs_EDGE), 1e-3);
}

// A row of count round pads of the given diameter at 1 mm pitch under the body, on a board.
DesignFixture::Design padRow(double diameter, int count)
{
    PlacedComponentData component = grid(true);
    component.pads.clear();
    for (int i = 0; i < count; ++i) {
        PlacedPadData pad;
        pad.number = QString::number(i + 1);
        const double x = 17.5 + i, y = 15.0;
        pad.worldPosition = gp_Pnt(x, y, kTop);
        pad.placedShape = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, y, kTop - 1.0), gp::DZ()), diameter / 2, 1.4).Shape();
        pad.scaledWidth = pad.scaledHeight = diameter;
        component.pads.append(pad);
    }
    DesignFixture::Design design;
    design.part = box(0, 0, 0, 40, 30, kTop);
    design.components.insert(component.ref, component);
    return design;
}

// Designs whose one cut leaves some cavities full, against one cut of all their volumes made here
// and a common of each volume with the carved part: the volumes named are exactly those holding
// more than a thousandth of a mm³, and the part keeps what the exact cut keeps but for what the
// named volumes hold.
// - Round pads at 1 mm pitch overlapping their neighbours by 0.007 mm, less than the base fuzzy
//   value: they go into one boolean, which at that value splits nothing; the one cut is made at a
//   tenth of the sliver between them and carves them, none cut alone.
// - By 0.0102 mm, just more than the base fuzzy value: that value merges the cavities' edges
//   where the pads meet, far apart, and the one cut at a tenth of the sliver carves them.
// - KiCad footprints on a box, pads flush with its top and tracks lying on it: what the one cut
//   leaves is cut again in one boolean, not volume by volume (each cut rebuilding the whole
//   part).
TEST(OneCut, CavitiesLeftFullAreCutAgainOrNamed)
{
    const auto footprints = [](int components, int tracks) {
        return [=](QString* reason) { return DesignFixture::footprintGrid(components, tracks, 1.0, 0.8, reason); };
    };
    const auto pads = [](double diameter, int count) {
        return [=](QString*) { return padRow(diameter, count); };
    };
    const struct
    {
        const char* name;
        std::function<DesignFixture::Design(QString*)> design;
        bool finer;  // the one cut, under the base fuzzy value, carves every cavity
        double slack;  // mm³; 0: a hundred-thousandth of the part
    } rows[] = {
        {"6 pads overlapping by 0.007 mm", pads(1.007, 6), true, 1e-4},
        {"6 pads overlapping by 0.0102 mm", pads(1.0102, 6), true, 1e-2},
        {"5 components, 6 tracks", footprints(5, 6), false, 0.0},
        {"6 components, 8 tracks", footprints(6, 8), false, 0.0},
        {"8 components, 8 tracks", footprints(8, 8), false, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString reason;
        const DesignFixture::Design design = row.design(&reason);
        if (design.part.IsNull())
            GTEST_SKIP() << reason.toStdString();
        const QList<CollectedVolume> volumes = StepExporter::collectVolumes(design.input(), ExportOptions());
        const TopoDS_Shape exact = independentCut(design.part, volumes);
        ASSERT_FALSE(exact.IsNull());

        const DebugRulesEnabled exportDebug(QStringLiteral("vantorquelle.export.debug=true"));
        FoundationLogCapture log;
        const AssemblyResult result = StepExporter::buildAssembly(design.input(), ExportOptions());
        ASSERT_FALSE(result.part.IsNull());
        if (row.finer) {
            EXPECT_TRUE(result.carvedInOneCut);
            EXPECT_EQ(result.cavitiesFailed, 0);
        }
        EXPECT_FALSE(log.contains(QStringLiteral("cut alone"))) << log.joined().toStdString();
        QStringList holding;
        double held = 0.0;
        for (const CollectedVolume& volume : volumes) {
            const double common = TestSupport::volumeOf(BRepAlgoAPI_Common(result.part, volume.shape).Shape());
            if (common > 1e-3) {
                holding.append(volume.name);
                held += common;
            }
        }
        QStringList named = result.cavitiesNotCut;
        holding.sort();
        named.sort();
        EXPECT_EQ(holding.join(' ').toStdString(), named.join(' ').toStdString());
        const double slack = row.slack > 0.0 ? row.slack : 1e-5 * TestSupport::volumeOf(design.part);
        const double kept = TestSupport::volumeOf(result.part) - TestSupport::volumeOf(exact) - held;
        EXPECT_LT(kept, slack);
        EXPECT_GT(kept, -held - slack);
    }
}

// The volume enclosed by the part's triangles in a package: the model holds one mesh, the part's
// triangles first, up to the last the slicer's configuration gives its first volume.
double partMeshVolume(const PackageEntries& entries)
{
    QXmlStreamReader config(entryData(entries, QStringLiteral("Metadata/Slic3r_PE_model.config")));
    while (!config.atEnd()
           && !(config.readNext() == QXmlStreamReader::StartElement && config.name() == QLatin1String("volume"))) {
    }
    const long last = config.attributes().value(QLatin1String("lastid")).toLong();
    QXmlStreamReader model(entryData(entries, QStringLiteral("3D/3dmodel.model")));
    std::vector<gp_XYZ> vertices;
    long triangle = 0;
    double volume = 0.0;
    const auto at = [&](const QXmlStreamAttributes& a, const char* key) { return a.value(QLatin1String(key)); };
    while (!model.atEnd() && triangle <= last) {
        if (model.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = model.attributes();
        if (model.name() == QLatin1String("vertex")) {
            vertices.emplace_back(at(a, "x").toDouble(), at(a, "y").toDouble(), at(a, "z").toDouble());
        } else if (model.name() == QLatin1String("triangle")) {
            const gp_XYZ& p = vertices.at(at(a, "v1").toUInt());
            volume += p.Dot(vertices.at(at(a, "v2").toUInt()).Crossed(vertices.at(at(a, "v3").toUInt()))) / 6.0;
            ++triangle;
        }
    }
    return volume;
}

// The 3MF package carries the part the check left: where the first check finds the cavities full
// and they are cut again, the package holds the part cut again, not the one made beside the
// check; the exact cut made here is the measure.
TEST(OneCut, PackageCarriesThePartTheCheckLeft)
{
    if (!pythonAvailable())
        GTEST_SKIP() << "no Python to read the package back";
    const DesignFixture::Design design = padRow(1.007, 4);
    const double exact = TestSupport::volumeOf(
        independentCut(design.part, StepExporter::collectVolumes(design.input(), ExportOptions())));
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("pads.3mf"));
    ExportOptions options;
    options.slicerConfigMode = 1;
    const ThreeMfExportSummary packaged = ThreeMfExporter().exportThreeMf(package, design.input(), PrintPlan(), options);
    ASSERT_TRUE(packaged.ok) << packaged.error.toStdString();
    PackageEntries entries;
    QString why;
    ASSERT_TRUE(readPackage(package, entries, &why)) << why.toStdString();
    // The cavities' walls meshed take a few hundredths of a mm³ from each; a pad left standing in
    // its cavity holds almost a mm³.
    EXPECT_NEAR(partMeshVolume(entries), exact, 0.5);
}

// Round pads overlapping their neighbours by about the cut's fuzzy value, exported: the one cut
// leaves edges and corners looser than the check's inset over the cavities, and the part in
// memory weighs up to 0.13 mm³ more than one exact cut of the volumes made here, though no
// common finds any of it in a cavity. Read back from the file, the part weighs what the exact
// cut does, but for lenses where a fuzzy cut takes a little more: the names in the summary are
// the volumes that a common with it finds holding more than a thousandth of a mm³, and every
// pad counts as cut.
TEST(OneCut, PadsOverlappingByAboutTheFuzzyValueAreNamedAsTheirFileHolds)
{
    const struct
    {
        double diameter;
        int count;
    } rows[] = {{1.0102, 3}, {1.0102, 6}, {1.011, 6}, {1.012, 6}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " pads of " << row.diameter << " mm");
        const DesignFixture::Design design = padRow(row.diameter, row.count);
        const QList<CollectedVolume> volumes = StepExporter::collectVolumes(design.input(), ExportOptions());
        const double exact = TestSupport::volumeOf(independentCut(design.part, volumes));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pads.step"));
        const StepExportSummary summary = StepExporter::exportStep(path, design.input(), ExportOptions());
        ASSERT_TRUE(summary.success) << summary.error.toStdString();
        const DesignFixture::ReadBack back = DesignFixture::readStep(path);
        ASSERT_FALSE(back.shapes.isEmpty());
        QStringList holding;
        double held = 0.0;
        for (const CollectedVolume& volume : volumes) {
            const double common = TestSupport::volumeOf(BRepAlgoAPI_Common(back.shapes.first(), volume.shape).Shape());
            if (common > 1e-3)
                holding.append(volume.name);
            held += common;
        }
        QStringList named = summary.cavitiesNotCut;
        named.sort();
        holding.sort();
        EXPECT_EQ(holding.join(' ').toStdString(), named.join(' ').toStdString());
        EXPECT_EQ(summary.cavitiesOk, row.count - holding.size());
        const double kept = TestSupport::volumeOf(back.shapes.first()) - exact - held;
        EXPECT_LT(kept, 1e-3);
        EXPECT_GT(kept, -1e-2);
    }
}

// A solid of the part smaller than the one cut's volume tolerance (a thousandth of a mm³, as a
// detail of a board's model comes) beside a component's body, or a quarter under it: the one
// cut keeps it or what the body leaves of it, as cuts made here of each solid do, rather than
// refusing the whole design, which then went cut by cut at wider fuzzy values.
TEST(OneCut, SolidSmallerThanTheVolumeToleranceKeepsTheOneCut)
{
    const PlacedComponentData component = DesignFixture::twoPadComponent(QStringLiteral("R1"), gp_Pnt(10, 10, 2.0));
    const QMap<QString, PlacedComponentData> components{{component.ref, component}};
    const struct
    {
        const char* name;
        double x;     // where the 0.09 mm cube's side nearest the body stands; the body ends at 12
        double taken; // of it, by hand
    } rows[] = {
        {"beside the body", 12.005, 0.0},
        {"a quarter under the body", 11.9775, 0.0225 * 0.09 * 0.09},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TopoDS_Shape board = box(0, 0, 0, 20, 20, 2.0);
        const TopoDS_Shape tiny = box(row.x, 10, 2.0, row.x + 0.09, 10.09, 2.09);
        AssemblyInput input;
        input.mainPart = OccUtils::compoundOf({board, tiny});
        input.components = &components;
        const QList<CollectedVolume> volumes = StepExporter::collectVolumes(input, ExportOptions());
        const TopoDS_Shape exact = independentCut(board, volumes);
        ASSERT_FALSE(exact.IsNull());
        ASSERT_NEAR(TestSupport::volumeOf(independentCut(tiny, volumes)), 0.09 * 0.09 * 0.09 - row.taken, 1e-9);

        const AssemblyResult result = StepExporter::buildAssembly(input, ExportOptions());
        EXPECT_TRUE(result.carvedInOneCut);
        EXPECT_EQ(result.cavitiesFailed, 0);
        EXPECT_NEAR(TestSupport::volumeOf(result.part),
                    TestSupport::volumeOf(exact) + 0.09 * 0.09 * 0.09 - row.taken, 1e-7);
    }
}

// Pads standing a little above the part reach into it only by their lengthening downward (a
// tenth of a millimetre): the component is in the part, and its pads' cavities are cut.
TEST(OneCut, PadsAboveThePartReachItByTheirLengthening)
{
    for (const double gap : {0.03, 0.07}) {
        SCOPED_TRACE(gap);
        const PlacedComponentData component =
            DesignFixture::twoPadComponent(QStringLiteral("R1"), gp_Pnt(10, 10, 2.0 + 1.0 + gap));
        const QMap<QString, PlacedComponentData> components{{component.ref, component}};
        AssemblyInput input;
        input.mainPart = box(0, 0, 0, 20, 20, 2.0);
        input.components = &components;
        const AssemblyResult result = StepExporter::buildAssembly(input, ExportOptions());
        EXPECT_EQ(result.componentsOutside, 0);
        EXPECT_EQ(result.cavitiesOk, 2);
        EXPECT_NEAR(TestSupport::volumeOf(result.part), 20 * 20 * 2.0 - 2 * 1.0 * 1.5 * (0.1 - gap), 1e-6);
    }
}


// Positions reported, as the progress window shows them.
class Positions : public Message_ProgressIndicator
{
public:
    std::vector<double> shown;

protected:
    void Show(const Message_ProgressScope&, const Standard_Boolean) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        shown.push_back(GetPosition());
    }

private:
    std::mutex m_mutex;
};

// The carving reports as it runs, not only once it is done: the window follows it, and Cancel is
// asked during it. On a part of several solids, one of them cut (the carving takes the assembly
// from a tenth to nine tenths of its bar).
TEST(OneCut, CavityCutsReportAsTheyRun)
{
    const PlacedComponentData component = DesignFixture::twoPadComponent(QStringLiteral("R1"), gp_Pnt(10, 10, 2.0), 1.0);
    const QMap<QString, PlacedComponentData> components{{component.ref, component}};
    AssemblyInput input;
    input.mainPart = OccUtils::compoundOf({box(0, 0, 0, 20, 20, 2.0), box(30, 0, 0, 40, 20, 2.0)});
    input.components = &components;
    const opencascade::handle<Positions> progress = new Positions;
    const AssemblyResult result = StepExporter::buildAssembly(input, ExportOptions(), progress->Start());
    EXPECT_EQ(result.cavitiesOk, 2);
    const auto during = std::count_if(progress->shown.cbegin(), progress->shown.cend(),
                                      [](double at) { return at > 0.12 && at < 0.88; });
    EXPECT_GE(during, 4);
}

} // namespace

// A block one of whose edges is marked as not same-parameter, an edge the cavity leaves alone:
// the checker rejects the block, but the part as its file gives it back (tolerances worked out
// again from the geometry) is sound, and that is what the carving returns.
TEST(OneCut, FlawTheFileMendsIsNoFailure)
{
    const TopoDS_Shape flawed = BRepBuilderAPI_Copy(box(0, 0, 0, 10, 10, 5)).Shape();
    TopExp_Explorer edge(flawed, TopAbs_EDGE);
    BRep_Builder().SameParameter(TopoDS::Edge(edge.Current()), false);
    ASSERT_FALSE(OccUtils::isValidShape(flawed));
    QList<AssemblyVolume> volumes{{BodyVolume, QStringLiteral("U1"), {}, 2.0, box(4, 4, 4, 6, 6, 6), 2.0}};
    const Carving::Result carved = Carving::carve(flawed, volumes, 1e-4);
    ASSERT_FALSE(carved.part.IsNull());
    EXPECT_FALSE(carved.invalid);
    EXPECT_TRUE(OccUtils::isValidShape(carved.part));
    EXPECT_NEAR(TestSupport::volumeOf(carved.part), 500.0 - 4.0, 1e-6);
    EXPECT_EQ(volumes.first().cut, CavityCut::Removed);
}
