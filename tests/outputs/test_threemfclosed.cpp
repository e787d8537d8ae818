// Every volume of an exported 3MF must be closed, also on parts made of many solids with
// B-spline faces (STEP assemblies as CAD tools and KiCad write them): the meshes are counted
// as the slicer counts them, and the slicer itself is asked.
#include "designfixture.h"
#include "meshchecks.h"

#include "import/stepimporter.h"
#include "outputs/assemblycache.h"
#include "outputs/exportoptions.h"
#include "outputs/printplangenerator.h"
#include "outputs/shapetools.h"
#include "outputs/stepexporter.h"
#include "outputs/shapemesher.h"
#include "outputs/shellmeshbuilder.h"
#include "outputs/threemfexporter.h"
#include "routing/routingmanager.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax2.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using DesignFixture::nurbs;
using DesignFixture::throughStep;

int openEdges(const ShellMesh& mesh)
{
    return MeshChecks::edgeCounts(mesh).open;
}

int unpairedEdges(const ShellMesh& mesh)
{
    return MeshChecks::edgeCounts(mesh).unpaired;
}

// A slab of touching tiles, from z0 to z1 over x0..x1, y0..y1, every other one with rounded
// edges, with domes lofted to a point, balls and cones on and through it, some touching, some
// overlapping: every solid with B-spline faces, all in one compound as a STEP assembly gives them.
TopoDS_Shape multiSolidPart(double x0, double y0, double z0, double x1, double y1, double z1, bool fused = false)
{
    QList<TopoDS_Shape> solids;
    const int nx = 7, ny = 5;
    const double dx = (x1 - x0) / nx, dy = (y1 - y0) / ny;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            TopoDS_Shape tile = BRepPrimAPI_MakeBox(gp_Pnt(x0 + i * dx, y0 + j * dy, z0),
                                                    gp_Pnt(x0 + (i + 1) * dx, y0 + (j + 1) * dy, z1))
                                    .Shape();
            solids << nurbs((i + j) % 2 == 0 ? DesignFixture::roundedEdges(tile, 1.0) : tile);
        }
    for (int i = 0; i < nx; ++i) {
        const double x = x0 + (i + 0.5) * dx, y = y1 - 0.5 * dy;
        BRepOffsetAPI_ThruSections dome(true, false);
        dome.AddWire(BRepBuilderAPI_MakeWire(
                         BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(x, y, z1 - 1.0), gp::DZ()), 3.0)).Edge())
                         .Wire());
        dome.AddWire(BRepBuilderAPI_MakeWire(
                         BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(x, y, z1 + 2.0), gp::DZ()), 2.0)).Edge())
                         .Wire());
        dome.AddVertex(BRepBuilderAPI_MakeVertex(gp_Pnt(x + 0.3, y, z1 + 4.0)).Vertex());
        dome.Build();
        if (dome.IsDone())
            solids << nurbs(dome.Shape());
        solids << nurbs(BRepPrimAPI_MakeSphere(gp_Pnt(x, y0 + 0.5 * dy, z1), 0.35 * dy).Shape());
        solids << nurbs(BRepPrimAPI_MakeCone(gp_Ax2(gp_Pnt(x0 + (i + 1) * dx, y0 + 2 * dy, z0 - 1.0), gp::DZ()),
                                             2.0, 0.5, z1 - z0 + 2.0)
                            .Shape());
    }
    // A post beside the slab, touching its side.
    solids << nurbs(BRepPrimAPI_MakeBox(gp_Pnt(x1, y0, z0), gp_Pnt(x1 + 5.0, y0 + 5.0, z1 + 2.0)).Shape());
    if (!fused)
        return OccUtils::compoundOf(solids);
    TopTools_ListOfShape arguments;
    for (const TopoDS_Shape& s : solids)
        arguments.Append(s);
    BRepAlgoAPI_BuilderAlgo split;
    split.SetArguments(arguments);
    split.Build();
    return split.IsDone() ? split.Shape() : TopoDS_Shape();
}

int solidCount(const TopoDS_Shape& shape)
{
    int n = 0;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
        ++n;
    return n;
}

} // namespace


// Loops filled from their edges: every loop edge is used once in the loop's direction and every
// diagonal twice, in opposite directions, so that the fill closes against the faces around it
// whatever its plane looks like.
TEST(ThreeMfShellBuilder, LoopFillsUseEachEdgeOnceInTheLoopsDirection)
{
    using Plane = std::vector<std::pair<double, double>>;
    struct Row { const char* what; std::vector<std::vector<std::uint32_t>> loops; std::vector<Plane> plane; };
    QList<MeshVertex> positions;
    const auto at = [&](double x, double y, double z) {
        positions.append(MeshVertex{x, y, z});
        return std::uint32_t(positions.size() - 1);
    };
    // A square with a square hole.
    std::vector<std::uint32_t> outer = {at(0, 0, 0), at(4, 0, 0), at(4, 4, 0), at(0, 4, 0)};
    std::vector<std::uint32_t> hole = {at(1, 1, 0), at(1, 3, 0), at(3, 3, 0), at(3, 1, 0)};
    const Row square{"square with a hole", {outer, hole},
                     {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}};
    // A cylinder's side in its parameter plane: the seam's nodes come twice, at u = 0 and 2π.
    const int n = 12;
    std::vector<std::uint32_t> bottom, top, band;
    Plane bandPlane;
    for (int k = 0; k < n; ++k) {
        const double u = 2 * M_PI * k / n;
        bottom.push_back(at(std::cos(u), std::sin(u), 0));
        top.push_back(at(std::cos(u), std::sin(u), 1));
    }
    for (int k = 0; k <= n; ++k) {
        band.push_back(bottom[std::size_t(k % n)]);
        bandPlane.emplace_back(2 * M_PI * k / n, 0.0);
    }
    for (int k = n; k >= 0; --k) {
        band.push_back(top[std::size_t(k % n)]);
        bandPlane.emplace_back(2 * M_PI * k / n, 1.0);
    }
    const Row side{"cylinder side across its seam", {band}, {bandPlane}};
    // A figure of eight: no true ear on one of its lobes.
    const Row tangled{"self-crossing loop",
                      {{at(0, 0, 0), at(2, 2, 0), at(4, 0, 0), at(4, 2, 1), at(2, 0, 1), at(0, 2, 1)}},
                      {{{0, 0}, {2, 2}, {4, 0}, {4, 2}, {2, 0}, {0, 2}}}};
    // A pole: the loop passes twice through one vertex, as along a degenerated edge.
    const Row pole{"loop through a pole", {{outer[0], outer[1], outer[2], outer[2], outer[3]}},
                   {{{0, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}}}};

    for (const Row& row : {square, side, tangled, pole}) {
        SCOPED_TRACE(row.what);
        const std::vector<MeshTriangle> fill = ShellMeshBuilder::triangulateLoops(row.loops, row.plane, positions);
        EXPECT_FALSE(fill.empty());
        // Directed uses: loop edges once along the loop and never against it, diagonals once
        // each way. A pole's edge to itself is no edge.
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
        for (const MeshTriangle& t : fill)
            for (const auto& e : {std::make_pair(t.v1, t.v2), std::make_pair(t.v2, t.v3), std::make_pair(t.v3, t.v1)})
                ++uses[e];
        std::set<std::pair<std::uint32_t, std::uint32_t>> along;
        for (const auto& loop : row.loops)
            for (std::size_t k = 0; k < loop.size(); ++k)
                if (loop[k] != loop[(k + 1) % loop.size()])
                    along.insert({loop[k], loop[(k + 1) % loop.size()]});
        for (const auto& e : along) {
            const bool seam = along.count({e.second, e.first}) > 0; // walked both ways
            EXPECT_EQ(uses[e], 1) << e.first << "-" << e.second;
            if (!seam) {
                EXPECT_EQ(uses.count({e.second, e.first}), 0u) << e.first << "-" << e.second;
            }
        }
        for (const auto& [e, n] : uses) {
            if (along.count(e) || along.count({e.second, e.first}))
                continue;
            const auto back = uses.find({e.second, e.first});
            EXPECT_TRUE(n == 1 && back != uses.end() && back->second == 1) << "diagonal " << e.first << "-" << e.second;
        }
    }
    {   // With its two caps the cylinder's side closes.
        ShellMesh cylinder;
        cylinder.vertices = positions;
        Plane disc;
        for (int k = 0; k < n; ++k)
            disc.emplace_back(std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n));
        std::vector<std::uint32_t> down(bottom.rbegin(), bottom.rend());
        Plane downPlane(disc.rbegin(), disc.rend());
        for (const auto& part : {ShellMeshBuilder::triangulateLoops({band}, {bandPlane}, positions),
                                 ShellMeshBuilder::triangulateLoops({top}, {disc}, positions),
                                 ShellMeshBuilder::triangulateLoops({down}, {downPlane}, positions)})
            for (const auto& t : part)
                cylinder.triangles.append(t);
        EXPECT_EQ(unpairedEdges(cylinder), 0);
        EXPECT_EQ(cylinder.triangles.size(), 2 * n + 2 * (n - 2));
    }
}

// A face the mesher leaves without triangles (as it does with some carved faces whose wires
// tangle in their parameter plane) is meshed from its edges: the solid stays closed, outward,
// with about its volume. Nothing is welded by position: the faces meet on the nodes of their
// shared edges.
TEST(ThreeMfClosedMesh, FaceTheMesherLeftBareIsMeshedFromItsEdges)
{
    struct Row { const char* what; TopoDS_Shape solid; bool spanned = true; };
    const Row rows[] = {
        {"box", nurbs(BRepPrimAPI_MakeBox(gp_Pnt(1, 2, 3), 4.0, 5.0, 6.0).Shape())},
        {"cylinder, side across its seam", nurbs(BRepPrimAPI_MakeCylinder(gp_Ax2(), 2.0, 3.0).Shape())},
        // One face closed on itself: its edges alone do not span it, only closure is asked.
        {"sphere, between its poles", nurbs(BRepPrimAPI_MakeSphere(gp_Pnt(1, 1, 1), 2.0).Shape()), false},
        {"cone to a point", nurbs(BRepPrimAPI_MakeCone(gp_Ax2(), 3.0, 0.0, 5.0).Shape())},
        {"torus", nurbs(BRepPrimAPI_MakeTorus(gp_Ax2(), 5.0, 1.5).Shape()), false},
        {"box with a hole through it", nurbs(BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(10.0, 10.0, 4.0).Shape(),
                                                             BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp::DZ()),
                                                                                      2.0, 6.0)
                                                                 .Shape())
                                                 .Shape())},
    };
    for (const Row& row : rows) {
        ASSERT_FALSE(row.solid.IsNull());
        BRepMesh_IncrementalMesh(row.solid, 0.05, false, 0.5, false);
        QList<TopoDS_Face> faces;
        for (TopExp_Explorer it(row.solid, TopAbs_FACE); it.More(); it.Next())
            faces.append(TopoDS::Face(it.Current()));
        ShellMesh whole;
        int unmeshed = 0;
        ThreeMfExporter::meshShell(faces, 0.0, nullptr, whole, unmeshed);
        ASSERT_EQ(unpairedEdges(whole), 0) << row.what;
        const double wholeVolume = MeshChecks::enclosedVolume(whole);
        for (int bare = 0; bare < faces.size(); ++bare) {
            SCOPED_TRACE(QStringLiteral("%1, face %2 bare").arg(row.what).arg(bare).toStdString());
            // A copy of the solid whose one face has lost its triangulation.
            const TopoDS_Shape copy = BRepBuilderAPI_Copy(row.solid, true, true).Shape();
            QList<TopoDS_Face> copied;
            for (TopExp_Explorer it(copy, TopAbs_FACE); it.More(); it.Next())
                copied.append(TopoDS::Face(it.Current()));
            ASSERT_EQ(copied.size(), faces.size());
            BRep_Builder().UpdateFace(copied[bare], Handle(Poly_Triangulation)());
            MeshCheckCounts counts;
            ShellMesh mesh;
            unmeshed = 0;
            ThreeMfExporter::meshShell(copied, 0.0, &counts, mesh, unmeshed);
            EXPECT_EQ(unmeshed, 0);
            EXPECT_EQ(unpairedEdges(mesh), 0);
            EXPECT_EQ(counts.openShells, 0);
            EXPECT_EQ(counts.flippedShells, 0);
            if (row.spanned) {
                EXPECT_NEAR(MeshChecks::enclosedVolume(mesh), wholeVolume, 0.1 * std::abs(wholeVolume));
            }
        }
    }
}

namespace {

// A box carved under a KiCad 256-ball BGA, its cavity floor pierced by a hole per pad; null
// without KiCad's library.
TopoDS_Shape bgaCarvedBox()
{
    QMap<QString, PlacedComponentData> components;
    const PlacedComponentData bga = DesignFixture::kicadComponent(
        QStringLiteral("U1"),
        QStringLiteral("Package_BGA:BGA-256_17.0x17.0mm_Layout16x16_P1.0mm_Ball0.5mm_Pad0.4mm_NSMD"),
        gp_Pnt(15.0, 15.0, 10.0));
    if (bga.hasMissingFootprint)
        return TopoDS_Shape();
    components.insert(bga.ref, bga);
    AssemblyInput input;
    input.mainPart = DesignFixture::box(0, 0, 0, 30, 30, 15);
    input.components = &components;
    return StepExporter::buildAssembly(input, ExportOptions()).part;
}

} // namespace

// Parts of many solids with B-spline faces, as they are, after a general fuse and read back
// from STEP, and a cavity floor pierced by a BGA's 256 pad holes: each solid, meshed by
// itself, closes on the nodes of its faces' shared edges, with no weld by position. The fuse
// leaves pieces that touch themselves along an edge: that edge joins four triangles, two each
// way, and stays closed.
TEST(ThreeMfClosedMesh, SolidsOfManyFacesCloseOnTheirEdgesNodes)
{
    const TopoDS_Shape part = multiSolidPart(0.0, 0.0, 0.0, 70.0, 50.0, 12.0);
    const TopoDS_Shape bga = bgaCarvedBox();
    struct Row { const char* what; TopoDS_Shape shape; };
    const Row rows[] = {
        {"compound of touching and overlapping solids", part},
        {"the same after a general fuse", multiSolidPart(0.0, 0.0, 0.0, 70.0, 50.0, 12.0, true)},
        {"written as STEP and read back", throughStep(part)},
        {"floor under a BGA's 256 pads", bga},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.shape.IsNull())
            continue; // no KiCad library
        MeshCheckCounts counts;
        int unmeshed = 0;
        const ShellMesh mesh = MeshChecks::exportedMesh(row.shape, counts, unmeshed);
        EXPECT_FALSE(mesh.isEmpty());
        EXPECT_EQ(openEdges(mesh), 0);
        EXPECT_EQ(counts.openShells, 0);
        EXPECT_EQ(unmeshed, 0);
        EXPECT_EQ(counts.flippedShells, 0);
        // Overlapping solids count twice on both sides; chords inside round holes add a little.
        const double volume = ShapeTools::volumeOf(row.shape);
        EXPECT_NEAR(MeshChecks::enclosedVolume(mesh), volume, 0.01 * volume);
    }
}

namespace {

struct SlicedDesign
{
    const char* netlist;
    const char* part; // "box": the design's own box; "multi": B-spline solids; "step": those through STEP
};

void PrintTo(const SlicedDesign& row, std::ostream* out) { *out << row.netlist << "/" << row.part; }

class ThreeMfClosedSlicer : public ::testing::TestWithParam<SlicedDesign>
{
};

// Writes the package and asks the slicer: every object is closed for it, and the summary says
// no shell was left open and no face out.
ThreeMfExportSummary exportClosedForTheSlicer(const QString& package, const AssemblyInput& input, const PrintPlan& plan,
                                              const ExportOptions& options, AssemblyCache* cache = nullptr)
{
    const ThreeMfExportSummary summary = ThreeMfExporter().exportThreeMf(package, input, plan, options, cache);
    EXPECT_TRUE(summary.ok) << summary.error.toStdString();
    EXPECT_EQ(summary.openShells, 0);
    EXPECT_EQ(summary.unmeshedFaces, 0);
    QProcess slicer;
    slicer.start(QStringLiteral("prusa-slicer"), {QStringLiteral("--info"), package});
    slicer.waitForFinished(-1);
    QStringList verdicts; // its "manifold" and "open_edges" lines
    for (const QString& line : QString::fromUtf8(slicer.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QStringLiteral("manifold = ")) || line.startsWith(QStringLiteral("open_edges = ")))
            verdicts << line.trimmed();
    EXPECT_FALSE(verdicts.isEmpty()) << "no verdict from the slicer";
    EXPECT_EQ(verdicts.filter("manifold = yes").size(), verdicts.size()) << verdicts.join(", ").toStdString();
    return summary;
}

} // namespace

// The real consumer: every object of the package of a real design (24 components of a KiCad
// netlist with KiCad's footprints, routed) is closed for the slicer.
TEST_P(ThreeMfClosedSlicer, SlicerReadsEveryObjectClosed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("prusa-slicer")).isEmpty())
        GTEST_SKIP() << "prusa-slicer not installed";
    QString why;
    DesignFixture::Design design = DesignFixture::realDesign(
        QStringLiteral(VTQ_TEST_DATA_DIR "/netlists/") + QString::fromUtf8(GetParam().netlist), 15.0, 10.0, 24, &why);
    if (design.part.IsNull())
        GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    const QString kind = QString::fromUtf8(GetParam().part);
    if (kind != QStringLiteral("box")) {
        Bnd_Box box;
        BRepBndLib::Add(design.part, box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        design.part = multiSolidPart(x0, y0, z0, x1, y1, z1);
        if (kind == QStringLiteral("step"))
            design.part = throughStep(design.part);
        ASSERT_GT(solidCount(design.part), 40);
    }
    const PrintPlan plan =
        PrintPlanGenerator::generate(design.components, design.netlist.components, design.part, 0.2);

    const ThreeMfExportSummary summary =
        exportClosedForTheSlicer(dir.filePath(QStringLiteral("design.3mf")), design.input(), plan, ExportOptions());
    EXPECT_GT(summary.cavitiesOk, 0);
}

INSTANTIATE_TEST_SUITE_P(RealDesigns, ThreeMfClosedSlicer,
                         ::testing::Values(SlicedDesign{"complex_hierarchy.net", "box"},
                                           SlicedDesign{"horloge_kicad6.net", "multi"},
                                           SlicedDesign{"sonde_xilinx.net", "step"}));

namespace {

// The vertices of each lettering solid of KiCad's StickHub board (its solids of 296 faces).
std::vector<int> letteringVertices(const TopoDS_Shape& board)
{
    std::vector<int> counts;
    for (const TopoDS_Shape& solid : ShapeTools::solidsOf(board)) {
        TopTools_IndexedMapOfShape faces, vertices;
        TopExp::MapShapes(solid, TopAbs_FACE, faces);
        TopExp::MapShapes(solid, TopAbs_VERTEX, vertices);
        if (faces.Extent() == 296)
            counts.push_back(vertices.Extent());
    }
    return counts;
}

} // namespace

// The STEP assembly KiCad's own exporter writes for its StickHub demo board: 119 solids, among
// them 7 of lettering whose outer and inner outlines lie a micron apart. Bare and with a
// capacitor, the package is closed for the slicer and the lettering is carved as modelled; a
// board that comes healed (outlines merged into edges whose meshes disagree) comes out closed
// too.
TEST(ThreeMfClosedSlicerRealAssembly, KiCadBoardComesOutClosedAndAsModelled)
{
    if (QStandardPaths::findExecutable(QStringLiteral("prusa-slicer")).isEmpty())
        GTEST_SKIP() << "prusa-slicer not installed";
    const StepImportResult read =
        StepImporter::importStep(QStringLiteral(VTQ_TEST_DATA_DIR "/parts/StickHub_models.step"));
    ASSERT_EQ(read.status, StepImportResult::Ok);
    const TopoDS_Shape board = read.shapes.first();
    ASSERT_EQ(ShapeTools::solidsOf(board).size(), 119);
    ASSERT_EQ(letteringVertices(board), std::vector<int>(7, 526));
    const PlacedComponentData capacitor = DesignFixture::kicadComponent(
        QStringLiteral("C1"), QStringLiteral("Capacitor_SMD:C_0805_2012Metric"), gp_Pnt(150.0, -100.0, 3.6));
    if (capacitor.hasMissingFootprint)
        GTEST_SKIP() << "KiCad footprint library not installed";
    const QMap<QString, PlacedComponentData> none, one{{capacitor.ref, capacitor}};

    struct Row { const char* what; TopoDS_Shape part; const QMap<QString, PlacedComponentData>* components; };
    const Row rows[] = {
        {"as KiCad wrote it", board, &none},
        {"with a C_0805 capacitor", board, &one},
        {"with a capacitor, the board healed beforehand",
         OccUtils::healShape(ShapeTools::copyShape(board), OccUtils::BoolOpLabel{}, 1.0), &one},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AssemblyInput input;
        input.mainPart = row.part;
        input.components = row.components;
        ExportOptions options;
        options.embedPlanTxt = options.embedPlanCsv = options.nativePauses = false;
        AssemblyCache cache; // the export carves no second time
        EXPECT_EQ(letteringVertices(cache.assembly(input, options).part), letteringVertices(row.part));

        const ThreeMfExportSummary summary =
            exportClosedForTheSlicer(dir.filePath(QStringLiteral("board.3mf")), input, PrintPlan(), options, &cache);
        EXPECT_EQ(summary.cavitiesOk, row.components->isEmpty() ? 0 : 3);
    }
}

// A track that goes back over itself and one that climbs in 0.1 mm steps, buried in a box:
// both exports hold the track's solid as the routing model builds it, the part holds its
// cavity, and the slicer reads the package closed.
TEST(ThreeMfClosedSlicerTracks, RetracedAndSteppedTracksExportClosed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("prusa-slicer")).isEmpty())
        GTEST_SKIP() << "prusa-slicer not installed";
    struct Row
    {
        const char* what;
        QList<QPointF> points;
    };
    QList<QPointF> retraced, steps = {QPointF(5, 5)};
    for (int i = 0; i <= 100; ++i)
        retraced.append(QPointF(i % 2 ? 15.0 : 5.0, 5.0));
    for (int i = 1; i <= 1000; ++i)
        steps.append(steps.last() + (i % 2 ? QPointF(0.1, 0) : QPointF(0, 0.1)));
    const Row rows[] = {{"100 segments over one another", retraced}, {"1000 steps", steps}};
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DesignFixture::Design design;
        design.part = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(120, 120, 10)).Shape();
        design.routes.append(DesignFixture::route(QStringLiteral("N"), row.points, 4.0, 0.8, 0.8));
        const double track = ShapeTools::volumeOf(RoutingManager::createRouteShape(design.routes.first()));
        ASSERT_GT(track, 0.0);

        const QString step = dir.filePath(QStringLiteral("track.step"));
        const StepExportSummary written = StepExporter::exportStep(step, design.input(), ExportOptions());
        ASSERT_TRUE(written.success) << written.error.toStdString();
        const DesignFixture::ReadBack back = DesignFixture::readStep(step);
        ASSERT_EQ(back.shapes.size(), 2);
        EXPECT_NEAR(ShapeTools::volumeOf(back.shapes.at(0)), 120.0 * 120.0 * 10.0 - track, 1e-6 * track);
        EXPECT_NEAR(ShapeTools::volumeOf(back.shapes.at(1)), track, 1e-6 * track);

        exportClosedForTheSlicer(dir.filePath(QStringLiteral("track.3mf")), design.input(), PrintPlan(),
                                 ExportOptions());
    }
}
