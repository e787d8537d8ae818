/*
 * Builds the benchmark designs that the export and print plan benchmarks share, and runs the STEP
 * export the way the window runs it. The three builders each fill a ThreeMfDesignSpec, let
 * buildThreeMfDesign make the design from it, and then may replace design.part with a frame or a
 * grid of blocks. OpenedDesign loads a saved project headless, and input() turns it into an
 * AssemblyInput. exportStepAsTheWindow measures part presence before it exports. frameDesignOrSkip
 * ties openFrameDesign to the benchmark's two arguments through designOrSkip.
 */
#include "exportdesigns.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include "model/footprintdata.h"

#include "outputs/assemblycache.h"
#include "outputs/partpresence.h"

#include <Message_ProgressScope.hxx>

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

bool buildFrameDesign(ThreeMfDesign& design, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 160;
    spec.partX = 190.0;
    // (components + 17) / 18 rounds up the number of rows of 18. For 160 components that is 177 /
    // 18 = 9 rows, so partY = 10 + 12 * 9 = 118 mm.
    spec.partY = 10.0 + 12.0 * ((spec.components + 17) / 18);
    spec.partZ = 292.0;
    if (!buildThreeMfDesign(spec, design, why))
        return false;
    // The frame spans exactly the height of the part the components were laid out on. The opening
    // reaches 1 mm past both ends so the cut goes right through the frame instead of ending on
    // coincident faces.
    const double z0 = spec.partBottom, z1 = spec.partBottom + spec.partZ;
    // x runs from -336 to 526 and y from -372 to 490, which gives 862 mm on both sides.
    const TopoDS_Shape outer = DesignFixture::box(-336.0, -372.0, z0, 526.0, 490.0, z1);
    const TopoDS_Shape opening = DesignFixture::box(-236.0, 17.0, z0 - 1.0, 426.0, 390.0, z1 + 1.0);
    // Replaces the part that buildThreeMfDesign made, and keeps everything else it put in design,
    // including the components placed against the spec's box.
    design.part = DesignFixture::nurbs(BRepAlgoAPI_Cut(outer, opening).Shape());
    return true;
}

bool buildBoxDesign(ThreeMfDesign& design, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 160;
    spec.partX = 190.0;
    // Same row sizing as the frame design. Here the part is left as buildThreeMfDesign built it
    // from the spec.
    spec.partY = 10.0 + 12.0 * ((spec.components + 17) / 18);
    return buildThreeMfDesign(spec, design, why);
}

bool buildManySolidDesign(ThreeMfDesign& design, bool withCylinders, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 24;
    // Rows of 9 here: 24 components give (24 + 8) / 9 = 3 rows, so partY = 10 + 36 = 46 mm.
    spec.partY = 10.0 + 12.0 * ((spec.components + 8) / 9);
    if (!buildThreeMfDesign(spec, design, why))
        return false;
    const double x0 = 0.0, y0 = 0.0, z0 = spec.partBottom, z1 = spec.partBottom + spec.partZ;
    const int columns = 7, rows = 17;
    // partX is left at the spec's default, so the cell width follows it. Each block is 1 mm
    // smaller than its cell in x and y, which leaves the 1 mm gaps between blocks.
    const double cellX = spec.partX / columns, cellY = spec.partY / rows;
    BRep_Builder builder;
    TopoDS_Compound part;
    builder.MakeCompound(part);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double ax = x0 + c * cellX, ay = y0 + r * cellY;
            TopoDS_Shape block;
            // With cylinders, the cells where r + c is odd become cylinders, in a checkerboard.
            // Each cylinder is centred in the same shrunk square a box would fill, with a radius
            // of half its smaller side.
            if (!withCylinders || (r + c) % 2 == 0)
                block = DesignFixture::box(ax, ay, z0, ax + cellX - 1.0, ay + cellY - 1.0, z1);
            else
                block = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(ax + cellX / 2 - 0.5, ay + cellY / 2 - 0.5, z0), gp::DZ()),
                                                 std::min(cellX, cellY) / 2 - 0.5, z1 - z0)
                            .Shape();
            // Each block is converted on its own before it is added, so the compound holds
            // kManySolidBlocks separate shapes rather than one fused solid.
            builder.Add(part, DesignFixture::nurbs(block));
        }
    }
    design.part = part;
    return true;
}

// components is declared after project and footprints, so both are built before it gets references
// to them. Reordering the members would hand it objects that are not yet constructed.
OpenedDesign::OpenedDesign()
    : components(std::make_unique<ComponentManager>(footprints, DesignFixture::headlessContext(), project))
{
}

OpenedDesign::~OpenedDesign() = default;

// The result points into components and into the project's routing manager, and routeShape
// captures that manager by pointer. It is valid only while this OpenedDesign lives.
AssemblyInput OpenedDesign::input() const
{
    AssemblyInput in;
    in.mainPart = project.mainShape();
    in.components = &components->components();
    in.routes = &project.routingManager().routes();
    const RoutingManager* routing = &project.routingManager();
    in.routeShape = [routing](const Route& route) { return routing->routeShape(route); };
    return in;
}

bool openFrameDesign(OpenedDesign& design, int components, int tracks, QString* why)
{
    // Kept gzipped beside the benchmarks: the project file reads plain JSON.
    QTemporaryDir dir;
    // The QTemporaryDir is removed when the function returns. That is after loadProject has read
    // the unpacked file.
    const QString path = dir.filePath(QStringLiteral("frame60.vtq"));
    QProcess gunzip;
    gunzip.setStandardOutputFile(path);
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(VTQ_BENCH_DESIGNS_DIR "/frame60.vtq.gz")});
    // waitForFinished(-1) waits with no timeout. It also returns false when gzip cannot be
    // started.
    if (!gunzip.waitForFinished(-1) || gunzip.exitStatus() != QProcess::NormalExit || gunzip.exitCode() != 0) {
        *why = QStringLiteral("the frame design could not be unpacked with gzip");
        return false;
    }
    QList<QJsonObject> placed;
    QList<FootprintData> footprints;
    if (!design.project.loadProject(path, placed, footprints)) {
        *why = design.project.lastError();
        return false;
    }
    for (const FootprintData& footprint : std::as_const(footprints))
        design.footprints.registerEmbeddedFootprint(footprint);
    // Only the first components entries are loaded, and all of them must load. Asking for 100 from
    // a file of 60 expects exactly 60.
    if (design.components->loadFromJson(placed.mid(0, components)).loaded != std::min<qsizetype>(components, placed.size())) {
        *why = QStringLiteral("the frame design's components could not be placed");
        return false;
    }
    // The routes are copied into a value before clearRoutes, and then only the first tracks of
    // them are added back.
    const QList<Route> routes = design.project.routingManager().routes();
    design.project.clearRoutes();
    for (const Route& route : routes.mid(0, tracks))
        design.project.routingManager().addRoute(route);
    return true;
}

StepExportSummary exportStepAsTheWindow(const AssemblyInput& input, const QString& path,
                                        const Message_ProgressRange& progress)
{
    // The options are those the window uses: bodies, pads and routes all included, with a base
    // fuzzy value of 0.01.
    ExportOptions options;
    options.includeBodies = options.includePads = options.includeRoutes = true;
    options.baseFuzzy = 0.01;
    PartPresence presence;
    AssemblyCache cache;
    AssemblyInput measured = input;
    measured.presence = &presence;
    // The bar is split into ten: one step for measuring presence, nine for the export.
    Message_ProgressScope scope(progress, nullptr, 10.0);
    // The measuring itself reads input, while the export gets measured, which is the copy that
    // carries the presence pointer. presence and cache stay in scope until exportStep returns.
    if (!presence.update(input.mainPart, PartPresence::volumesOf(input), scope.Next(1.0))) {
        // A cancelled measurement returns a summary that has only cancelled set, and no export is
        // attempted.
        StepExportSummary cancelled;
        cancelled.cancelled = true;
        return cancelled;
    }
    return StepExporter::exportStep(path, measured, options, &cache, scope.Next(9.0));
}

bool frameDesignOrSkip(benchmark::State& state, OpenedDesign& design)
{
    return designOrSkip(state, design, [&state](OpenedDesign& d, QString* why) {
        // range(0) is the number of components and range(1) the number of tracks.
        return openFrameDesign(d, int(state.range(0)), int(state.range(1)), why);
    });
}
