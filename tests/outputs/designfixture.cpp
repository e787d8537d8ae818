/*
 * Builds test designs, each a solid part with KiCad footprints placed on it and routes between
 * pads, and measures how much of one solid other shapes take. Designs come from a netlist laid out
 * in rows, from a fixed grid, or from seeded random placements, with and without rotation. When
 * the footprint library or a footprint is absent, they return an empty Design and set the skip
 * reason. Volume checks first try exact booleans, whose common and cut must add up to the solid
 * without warnings, then fall back to seeded point sampling. Every placed component shares the one
 * lazily built viewer context, and STEP files can be read back with their names.
 */
#include "designfixture.h"

#include "testsupport.h"

#include "components/footprintmanager.h"
#include "foundation/jobs.h"
#include "import/stepimporter.h"
#include "outputs/stepexporter.h"
#include "project/kicadnetlistreader.h"
#include "routing/routingmanager.h"

#include <QFile>
#include <QFileInfo>
#include <QPointF>

#include <AIS_Shape.hxx>
#include <QTemporaryDir>

#include <AIS_InteractiveContext.hxx>
#include <Aspect_DisplayConnection.hxx>
#include <BOPAlgo_Alerts.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepIntCurveSurface_Inter.hxx>
#include <gp_Lin.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <TopTools_ListOfShape.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <Bnd_Box.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <OpenGl_GraphicDriver.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <V3d_Viewer.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <optional>
#include <limits>
#include <random>

namespace DesignFixture {

// An axis-aligned solid between two opposite corners; box(0,0,0,2,3,1) is 2 × 3 × 1.
TopoDS_Shape box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

// Fillets every edge with the same radius; when the fillet can't be built, the unrounded input
// comes back, so the result alone does not show whether rounding happened.
TopoDS_Shape roundedEdges(const TopoDS_Shape& shape, double radius)
{
    BRepFilletAPI_MakeFillet rounded(shape);
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next())
        rounded.Add(radius, TopoDS::Edge(e.Current()));
    rounded.Build();
    return rounded.IsDone() ? rounded.Shape() : shape;
}

TopoDS_Shape nurbs(const TopoDS_Shape& shape)
{
    // The true flag asks the converter to work on a copy, so the input shape's geometry is left as
    // it was.
    return BRepBuilderAPI_NurbsConvert(shape, true).Shape();
}

// Round-trips a part through a STEP file in a temporary folder, which is removed when the function
// returns, after the import is finished; a failed write or import gives a null shape.
TopoDS_Shape throughStep(const TopoDS_Shape& part)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.step"));
    if (!TestSupport::writeStep(part, path))
        return TopoDS_Shape();
    const StepImportResult read = StepImporter::importStep(path);
    if (read.status != StepImportResult::Ok || read.shapes.isEmpty())
        return TopoDS_Shape();
    // Several imported shapes are merged into one compound, so callers always get a single shape.
    return read.shapes.size() == 1 ? read.shapes.first() : OccUtils::compoundOf(read.shapes);
}

// Joins consecutive points into segments at height z: three points give two segments. Fewer than
// two points give a route with no segments that is still marked complete.
Route route(const QString& net, const QList<QPointF>& points, double z, double width, double height)
{
    Route r;
    r.netName = net;
    r.isComplete = true;
    for (int i = 1; i < points.size(); ++i) {
        RouteSegment segment;
        segment.start = gp_Pnt(points.at(i - 1).x(), points.at(i - 1).y(), z);
        segment.end = gp_Pnt(points.at(i).x(), points.at(i).y(), z);
        segment.width = width;
        segment.height = height;
        segment.shape = RoutingManager::createSegmentShape(segment);
        r.segments.append(segment);
    }
    return r;
}

// The input points at this Design's components and routes, so the Design must outlive the returned
// AssemblyInput.
AssemblyInput Design::input() const
{
    AssemblyInput in;
    in.mainPart = part;
    in.components = &components;
    in.routes = &routes;
    in.routeShape = &RoutingManager::createRouteShape;
    return in;
}

opencascade::handle<AIS_InteractiveContext> headlessContext()
{
    // A function-local static, built once on the first call and shared by every later caller and
    // placed component.
    static opencascade::handle<AIS_InteractiveContext> context = [] {
        opencascade::handle<Aspect_DisplayConnection> connection;
        // No display connection is given, and false is passed so that the driver is not
        // initialised at construction.
        opencascade::handle<OpenGl_GraphicDriver> driver = new OpenGl_GraphicDriver(connection, false);
        return opencascade::handle<AIS_InteractiveContext>(new AIS_InteractiveContext(new V3d_Viewer(driver)));
    }();
    return context;
}

// A 4 × 4 × 3 body raised by lift above at, with two 1 × 1.5 pads 2 mm apart. For at = (10, 5, 0)
// the pads sit at x = 9 and x = 11 and span z from −1 to 0.4, so they reach below and above the
// reference point.
PlacedComponentData twoPadComponent(const QString& ref, const gp_Pnt& at, double lift)
{
    PlacedComponentData c;
    c.ref = ref;
    c.position = at;
    c.bodyOffsetZ = lift;
    c.footprintThickness = 1.0;
    c.bodyUndercut = 0.4;
    c.bodyWidth = c.bodyLength = 4.0;
    c.bodyHeight = 3.0;
    c.compositeShape =
        new AIS_Shape(box(at.X() - 2, at.Y() - 2, at.Z() + lift, at.X() + 2, at.Y() + 2, at.Z() + lift + 3));
    for (int i = 0; i < 2; ++i) {
        PlacedPadData pad;
        pad.number = QString::number(i + 1);
        const double x = at.X() - 1.0 + 2.0 * i;
        pad.worldPosition = gp_Pnt(x, at.Y(), at.Z());
        pad.placedShape = box(x - 0.5, at.Y() - 0.75, at.Z() - 1.0, x + 0.5, at.Y() + 0.75, at.Z() + 0.4);
        pad.scaledWidth = 1.0;
        pad.scaledHeight = 1.5;
        c.pads.append(pad);
    }
    return c;
}

// A library name such as "Resistor_SMD:R_0805_2012Metric" gives the folder Resistor_SMD.pretty and
// the footprint name R_0805_2012Metric. Each call builds and indexes its own FootprintManager.
PlacedComponentData kicadComponent(const QString& ref, const QString& footprint, const gp_Pnt& position)
{
    FootprintManager library;
    const QString folder = footprint.section(QLatin1Char(':'), 0, 0) + QStringLiteral(".pretty");
    library.addSearchPath(TestSupport::kicadFootprintRoot() + QLatin1Char('/') + folder);
    library.buildFootprintIndex();
    return library.createPlacedComponent(ref, footprint.section(QLatin1Char(':'), 1), position, headlessContext());
}

namespace {

// False, with the reason, where KiCad's footprint library is not installed.
bool kicadInstalled(QString* skipReason)
{
    if (QFileInfo(TestSupport::kicadFootprintRoot()).isDir())
        return true;
    *skipReason = QStringLiteral("KiCad footprint library not installed");
    return false;
}

} // namespace

// Parses the netlist and loads every footprint it names. It then lays the loaded footprints out in
// rows, sizes the part around them, and joins the first two placed pins of each net with an
// L-shaped route.
Design realDesign(const QString& netlistFile, double partHeight, double surfaceZ, int maxComponents,
                  QString* skipReason)
{
    Design design;
    QFile file(netlistFile);
    if (!file.open(QIODevice::ReadOnly) || !parseKiCadSExpression(QString::fromUtf8(file.readAll()), design.netlist)) {
        *skipReason = QStringLiteral("netlist unreadable: ") + netlistFile;
        return Design();
    }
    if (!kicadInstalled(skipReason))
        return Design();
    const QString root = TestSupport::kicadFootprintRoot();

    FootprintManager library;
    for (const NetlistComponent& component : std::as_const(design.netlist.components)) {
        const QString lib = component.footprint.section(QLatin1Char(':'), 0, 0);
        // One search path is added per component, so a library shared by several components is
        // added more than once.
        library.addSearchPath(root + QLatin1Char('/') + lib + QStringLiteral(".pretty"));
    }
    library.buildFootprintIndex();

    // Rows from left to right, 4 mm apart; the part is sized to the rows afterwards.
    const double gap = 4.0;
    const double rowWidth = 120.0;
    double x = gap, y = gap, rowDepth = 0.0, widest = 0.0;
    int placed = 0;
    for (const NetlistComponent& component : std::as_const(design.netlist.components)) {
        if (maxComponents >= 0 && placed >= maxComponents)
            break;
        const QString name = FootprintManager::normalizeFootprintName(component.footprint);
        // Footprints that fail to load are skipped without counting toward maxComponents.
        if (!library.loadFootprint(name))
            continue;
        const FootprintData footprint = library.getFootprint(name);
        double minX, maxX, minY, maxY;
        FootprintManager::calculateFootprintBounds(footprint, minX, maxX, minY, maxY);
        const double w = maxX - minX, d = maxY - minY;
        // Wraps to a new row once the footprint would pass 120 mm, but never for the first
        // footprint of a row, so an over-wide one sits alone. With x = 110 and w = 15, 125 > 120,
        // so x becomes 4 and y grows by the row's depth plus 4.
        if (x + w > rowWidth && x > gap) {
            x = gap;
            y += rowDepth + gap;
            rowDepth = 0.0;
        }
        // Subtracting the minima puts the footprint's bounding box corner at (x, y); with minX =
        // −2 the origin lands at x + 2.
        const gp_Pnt position(x - minX, y - minY, surfaceZ);
        PlacedComponentData placedComponent =
            library.createPlacedComponent(component.ref, component.footprint, position, headlessContext());
        if (placedComponent.hasMissingFootprint)
            continue;
        design.components.insert(component.ref, placedComponent);
        x += w + gap;
        // widest is taken after the trailing gap is added, so the part keeps a 4 mm margin on the
        // right as well.
        widest = std::max(widest, x);
        rowDepth = std::max(rowDepth, d);
        ++placed;
    }
    // The part is at least 120 mm wide and spans z from 0 to partHeight, independent of surfaceZ.
    design.part = box(0, 0, 0, std::max(widest, rowWidth), y + rowDepth + gap, partHeight);

    for (const NetlistNet& net : std::as_const(design.netlist.connections)) {
        QList<QPointF> ends;
        // Collects pad positions from pins whose component was placed and whose pad number
        // matches, stopping at the first two.
        for (const PadId& pin : net.connectedPins) {
            const auto it = design.components.constFind(pin.ref);
            if (it == design.components.cend())
                continue;
            for (const PlacedPadData& pad : it->pads) {
                if (pad.number == pin.pad) {
                    ends.append(QPointF(pad.worldPosition.X(), pad.worldPosition.Y()));
                    break;
                }
            }
            if (ends.size() == 2)
                break;
        }
        // Nets with fewer than two placed ends, or with both ends at one point, get no route.
        if (ends.size() < 2 || ends.first() == ends.last())
            continue;
        QList<QPointF> points{ends.first()};
        // Goes horizontally first, then vertically. From (0,0) to (3,4) the corner is (3,0); from
        // (0,0) to (3,0) the corner equals the end and is dropped.
        const QPointF corner(ends.last().x(), ends.first().y());
        if (corner != ends.first() && corner != ends.last())
            points.append(corner);
        points.append(ends.last());
        // Tracks run 1 mm below surfaceZ, 1 mm wide and 0.8 mm high.
        design.routes.append(route(net.netName, points, surfaceZ - 1.0, 1.0, 0.8));
    }
    return design;
}

// Places count components in six columns, 16 mm apart on a part 5 mm thick, cycling through five
// footprints. Any missing footprint returns an empty design. Tracks then link components in a
// ring.
Design footprintGrid(int count, int tracks, double trackWidth, double trackHeight, QString* skipReason)
{
    Design design;
    if (!kicadInstalled(skipReason))
        return design;
    static const char* const footprints[] = {"Resistor_SMD:R_0805_2012Metric", "Capacitor_SMD:C_0603_1608Metric",
                                             "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", "Package_DIP:DIP-8_W7.62mm",
                                             "Package_QFP:LQFP-48_7x7mm_P0.5mm"};
    constexpr int columns = 6;
    constexpr double pitch = 16.0, top = 5.0;
    QList<QString> refs;
    for (int i = 0; i < count; ++i) {
        const QString ref = QStringLiteral("U%1").arg(i + 1);
        // Component i = 7 lands in column 1, row 1, at (26, 26, 5).
        const gp_Pnt at(10.0 + pitch * (i % columns), 10.0 + pitch * (i / columns), top);
        const PlacedComponentData component = kicadComponent(ref, QString::fromLatin1(footprints[i % 5]), at);
        if (component.hasMissingFootprint || component.pads.isEmpty()) {
            *skipReason = QStringLiteral("footprint missing: ") + QString::fromLatin1(footprints[i % 5]);
            return Design();
        }
        design.components.insert(ref, component);
        refs.append(ref);
    }
    for (int t = 0; t < tracks && refs.size() > 1; ++t) {
        const PlacedComponentData& from = design.components[refs.at(t % refs.size())];
        const PlacedComponentData& to = design.components[refs.at((t + 1) % refs.size())];
        // t / refs.size() counts how often the ring has been walked; each pass moves on one pad,
        // and the far end is one pad ahead. With three refs and t = 4, the track runs from refs[1]
        // pad 1 to refs[2] pad 2, wrapped by pad count.
        const gp_Pnt a = from.pads.at((t / refs.size()) % from.pads.size()).worldPosition;
        const gp_Pnt b = to.pads.at((t / refs.size() + 1) % to.pads.size()).worldPosition;
        QList<QPointF> points{QPointF(a.X(), a.Y())};
        // A corner is added only when neither coordinate is shared; otherwise the two points
        // already make a straight segment.
        if (std::abs(a.X() - b.X()) > 1e-6 && std::abs(a.Y() - b.Y()) > 1e-6)
            points.append(QPointF(b.X(), a.Y()));
        points.append(QPointF(b.X(), b.Y()));
        design.routes.append(route(QStringLiteral("N%1").arg(t + 1), points, top - trackHeight / 2, trackWidth,
                                   trackHeight));
    }
    // Rounds up: count = 7 gives 2 rows. The part spans 0–100 mm in x, leaving 10 mm beyond the
    // outer column centres. With count = 0 the rows are 0 and the part is 4 mm deep.
    const int rows = (count + columns - 1) / columns;
    design.part = box(0, 0, 0, 20.0 + pitch * (columns - 1), 20.0 + pitch * (rows - 1), top);
    return design;
}

// The bounding box of the solid with the largest squared diagonal; a shape with no solids gives a
// void box.
Bnd_Box boardBox(const TopoDS_Shape& part)
{
    Bnd_Box board;
    for (const auto& [solid, box] : boxedSolids(part))
        if (board.IsVoid() || box.SquareExtent() > board.SquareExtent())
            board = box;
    return board;
}

BoxedSolids boxedSolids(const TopoDS_Shape& shape)
{
    BoxedSolids solids;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) {
        Bnd_Box box;
        // false means the boxes come from geometry, not from any triangulation.
        BRepBndLib::Add(it.Current(), box, false);
        solids.emplace_back(it.Current(), box);
    }
    return solids;
}

// Sums how much of each solid lies inside volume, checking only solids whose box meets volume's
// box. A solid whose measurement fails adds NaN, so the total turns NaN rather than coming out too
// small.
double heldBy(const BoxedSolids& solids, const TopoDS_Shape& volume)
{
    Bnd_Box near;
    BRepBndLib::Add(volume, near, false);
    double held = 0.0;
    for (const auto& [solid, box] : solids)
        if (!near.IsOut(box))
            held += takenFrom(solid, {volume}).value_or(std::numeric_limits<double>::quiet_NaN());
    return held;
}

namespace {

// A boolean's shape, null when not done; warned, when it says it could not split an edge, place
// a face or use faces in its solids: its split may then miss a region.
template <typename Boolean>
TopoDS_Shape booleanOf(const TopoDS_Shape& part, const QList<TopoDS_Shape>& tools, bool* warned = nullptr)
{
    TopTools_ListOfShape arguments, toolList;
    arguments.Append(part);
    for (const TopoDS_Shape& tool : tools)
        toolList.Append(tool);
    Boolean op;
    op.SetArguments(arguments);
    op.SetTools(toolList);
    // Else the boolean raises tolerances of the part in place, shared by every instance of a
    // model's solid: the next boolean on any of them splits another shape.
    op.SetNonDestructive(true);
    op.Build();
    if (warned)
        *warned = op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertNotSplittableEdge))
                  || op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertBadPositioning))
                  || op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertFaceBuilderUnusedEdges))
                  || op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertSolidBuilderUnusedFaces));
    return op.IsDone() ? op.Shape() : TopoDS_Shape();
}

// What the exact cut and common of solid by tools say they take, when they add up to it.
std::optional<double> addingUp(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, bool* warned,
                               TopoDS_Shape* left)
{
    bool commonWarned = false, cutWarned = false;
    const TopoDS_Shape common = booleanOf<BRepAlgoAPI_Common>(solid, tools, &commonWarned);
    const TopoDS_Shape cut = booleanOf<BRepAlgoAPI_Cut>(solid, tools, &cutWarned);
    // left receives the cut even when the result below is discarded.
    if (left)
        *left = cut;
    *warned = commonWarned || cutWarned;
    if (common.IsNull() || cut.IsNull())
        return std::nullopt;
    const double whole = TestSupport::volumeOf(solid), taken = TestSupport::volumeOf(common);
    // Tolerance is 1e-4 of the whole plus 1e-4 mm³; for a 1000 mm³ solid the three volumes may
    // disagree by about 0.1 mm³.
    if (std::abs(whole - TestSupport::volumeOf(cut) - taken) > 1e-4 * whole + 1e-4)
        return std::nullopt;
    return taken;
}

} // namespace

// Exact booleans only: nullopt on any warning, failure or mismatch, with no sampling fallback.
std::optional<double> exactlyTakenFrom(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools,
                                       TopoDS_Shape* left)
{
    bool warned = false;
    const std::optional<double> taken = addingUp(solid, tools, &warned, left);
    return warned ? std::nullopt : taken;
}

namespace {

// What of over lies in any of against, by points drawn in over's box: nothing where the share's
// three standard errors pass 0.005 mm³ (over must be small).
std::optional<double> sampledShare(const TopoDS_Shape& over, const QList<TopoDS_Shape>& against)
{
    const double whole = TestSupport::volumeOf(over);
    constexpr int kPoints = 20000;
    // The smallest error sampling can reach is 3·whole/20000, reached when every point falls
    // inside with a share of 0 or 1. So solids above about 33.3 mm³ are refused before sampling.
    if (3.0 * whole / kPoints > 0.005)
        return std::nullopt;
    Bnd_Box box;
    BRepBndLib::Add(over, box, false);
    double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
    box.Get(x0, y0, z0, x1, y1, z1);
    // A fixed seed makes the estimate repeat exactly from run to run.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A deque grows without moving its elements, so each classifier is built in place and never
    // relocated.
    std::deque<BRepClass3d_SolidClassifier> classifiers;
    classifiers.emplace_back(over);
    for (const TopoDS_Shape& shape : against)
        classifiers.emplace_back(shape);
    const auto in = [](BRepClass3d_SolidClassifier& classifier, const gp_Pnt& point) {
        // Points within 1e-7 of a boundary classify as ON, not IN, and so count for neither set.
        classifier.Perform(point, 1e-7);
        return classifier.State() == TopAbs_IN;
    };
    int inside = 0, held = 0;
    for (int i = 0; i < kPoints; ++i) {
        const gp_Pnt point(x0 + (x1 - x0) * unit(random), y0 + (y1 - y0) * unit(random), z0 + (z1 - z0) * unit(random));
        // Points outside over are discarded; inside counts the rest, and held counts those also
        // inside any of against.
        if (!in(classifiers.front(), point))
            continue;
        ++inside;
        held += std::any_of(classifiers.begin() + 1, classifiers.end(), [&](auto& shape) { return in(shape, point); });
    }
    if (inside == 0)
        return std::nullopt;
    const double share = double(held) / inside;
    // A share seen as none or all is still off by up to one point in inside.
    const double error = 3.0 * whole * std::sqrt(std::max(share * (1.0 - share), 1.0 / inside) / inside);
    return error <= 0.005 ? std::optional<double>(whole * share) : std::nullopt;
}

} // namespace

// The common volume is the same whichever side is sampled, so when the solid is too large, a
// single tool is sampled against it instead. With several tools this fallback is not used.
std::optional<double> sampledTakenFrom(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools)
{
    // A large solid is sampled through its one small tool instead.
    if (const std::optional<double> bySolid = sampledShare(solid, tools))
        return bySolid;
    return tools.size() == 1 ? sampledShare(tools.first(), {solid}) : std::nullopt;
}

// Uses the exact result when it adds up without warnings, then tries sampling. If sampling also
// fails, the exact value is returned even if warned, or nullopt.
std::optional<double> takenFrom(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, TopoDS_Shape* left)
{
    bool warned = false;
    const std::optional<double> exact = addingUp(solid, tools, &warned, left);
    if (exact && !warned)
        return exact;
    const std::optional<double> sampled = sampledTakenFrom(solid, tools);
    return sampled ? sampled : exact;
}

// Non-destructive cut of part by tools; a null shape when the boolean is not done.
TopoDS_Shape cutOf(const TopoDS_Shape& part, const QList<TopoDS_Shape>& tools)
{
    return booleanOf<BRepAlgoAPI_Cut>(part, tools);
}

TopoDS_Shape commonOf(const TopoDS_Shape& part, const TopoDS_Shape& tool)
{
    return booleanOf<BRepAlgoAPI_Common>(part, {tool});
}

// Places count components at seeded random spots on the largest solid's box, sunk 0.05–1.2 mm
// below its top. One in five goes near an edge, and one in four is a pair of test pads 0.99 mm
// apart. Any missing footprint empties the design.
Design scatteredDesign(const TopoDS_Shape& part, unsigned seed, int count, QString* skipReason)
{
    Design design;
    if (!kicadInstalled(skipReason))
        return design;
    double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
    boardBox(part).Get(x0, y0, z0, x1, y1, z1);
    static const char* const footprints[] = {
        "Resistor_SMD:R_0805_2012Metric",   "Capacitor_SMD:C_0603_1608Metric", "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm",
        "Package_TO_SOT_SMD:SOT-23",        "LED_THT:LED_D5.0mm",              "Package_DFN_QFN:QFN-16-1EP_3x3mm_P0.5mm_EP1.75x1.75mm",
        "TestPoint:TestPoint_Pad_D1.0mm",   "TestPoint:TestPoint_Pad_1.0x1.0mm"};
    std::mt19937 random(seed);
    const auto uniform = [&random](double from, double to) {
        // Maps the generator's output onto [from, to], both ends included.
        return from + (to - from) * double(random() - random.min()) / double(random.max() - random.min());
    };
    const auto place = [&](const QString& footprint, const gp_Pnt& at) {
        // Refs follow the component count, so a pad pair takes two consecutive numbers.
        const QString ref = QStringLiteral("U%1").arg(design.components.size() + 1);
        const PlacedComponentData component = kicadComponent(ref, footprint, at);
        if (component.hasMissingFootprint)
            return false;
        design.components.insert(ref, component);
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const double sink = uniform(0.05, 1.2);
        const bool nearEdge = random() % 5 == 0;
        // Ordinary positions stay at least 3 mm inside the box edges.
        double x = uniform(x0 + 3.0, x1 - 3.0), y = uniform(y0 + 3.0, y1 - 3.0);
        if (nearEdge) {
            if (random() % 2 == 0)
                x = random() % 2 == 0 ? x0 + uniform(-0.5, 1.0) : x1 - uniform(-0.5, 1.0);
            else
                y = random() % 2 == 0 ? y0 + uniform(-0.5, 1.0) : y1 - uniform(-0.5, 1.0);
        }
        // Depth is measured from the box top z1, not from the material actually under (x, y).
        const gp_Pnt at(x, y, z1 - sink);
        bool placed = true;
        if (random() % 4 == 0) {
            // A round pad of 1 mm and, 0.99 mm beside it, a round or square one of 1 mm.
            const bool square = random() % 2 == 0;
            placed = place(QString::fromLatin1(footprints[6]), at)
                     && place(QString::fromLatin1(footprints[square ? 7 : 6]), gp_Pnt(x + 0.99, y, z1 - sink));
        } else {
            // The modulo picks among the first six footprints, so single placements are never test
            // pads.
            placed = place(QString::fromLatin1(footprints[random() % 6]), at);
        }
        if (!placed) {
            *skipReason = QStringLiteral("KiCad footprint missing");
            return Design();
        }
    }
    design.part = part;
    return design;
}

// Like the scattered layout, but placed over the part's whole bounding box, at random rotations,
// and sunk below the material actually found under each point. It tries up to 50 random spots per
// component.
Design turnedDesign(const TopoDS_Shape& part, unsigned seed, int count, QString* skipReason)
{
    Design design;
    if (!kicadInstalled(skipReason))
        return design;
    static const char* const footprints[] = {
        "Resistor_SMD:R_0805_2012Metric",  "Capacitor_SMD:C_0603_1608Metric",
        "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", "Package_TO_SOT_SMD:SOT-23",
        "Package_DIP:DIP-8_W7.62mm",       "Package_DFN_QFN:QFN-16-1EP_3x3mm_P0.5mm_EP1.75x1.75mm",
        "Package_QFP:LQFP-48_7x7mm_P0.5mm", "TestPoint:TestPoint_Pad_D1.0mm",
        "TestPoint:TestPoint_Pad_1.0x1.0mm"};
    Bnd_Box whole;
    BRepBndLib::Add(part, whole, false);
    double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
    whole.Get(x0, y0, z0, x1, y1, z1);
    std::mt19937 random(seed);
    const auto uniform = [&random](double from, double to) {
        return from + (to - from) * double(random() - random.min()) / double(random.max() - random.min());
    };
    // The material's top above (x, y): the highest crossing of a ray down through the part.
    const auto topAt = [&](double x, double y) -> std::optional<double> {
        BRepIntCurveSurface_Inter crossing;
        std::optional<double> top;
        // The ray starts 1 mm above the box, so every crossing lies below its start; no crossing
        // means no material there and nullopt.
        for (crossing.Init(part, gp_Lin(gp_Pnt(x, y, z1 + 1.0), -gp::DZ()), 1e-7); crossing.More(); crossing.Next())
            top = std::max(top.value_or(-RealLast()), crossing.Pnt().Z());
        return top;
    };
    for (int i = 0; i < count; ++i) {
        std::optional<double> top;
        double x = 0.0, y = 0.0;
        // Redraws until a ray hits material; 50 misses for one component give up the whole design.
        for (int tries = 0; tries < 50 && !top; ++tries) {
            x = uniform(x0, x1);
            y = uniform(y0, y1);
            top = topAt(x, y);
        }
        if (!top) {
            *skipReason = QStringLiteral("no point above the part's material");
            return Design();
        }
        const QString footprint = QString::fromLatin1(footprints[random() % std::size(footprints)]);
        const double angle = uniform(0.0, 360.0);
        const gp_Pnt at(x, y, *top - uniform(0.05, 1.2));
        const QString ref = QStringLiteral("U%1").arg(design.components.size() + 1);
        PlacedComponentData component = kicadComponent(ref, footprint, at);
        // The component is placed once at at, then placed again at the same point with the random
        // angle.
        if (component.hasMissingFootprint
            || !FootprintManager::applyPlacement(component, at, angle, headlessContext(), nullptr)) {
            *skipReason = QStringLiteral("KiCad footprint missing or not placed: ") + footprint;
            return Design();
        }
        design.components.insert(ref, component);
    }
    design.part = part;
    return design;
}

// Runs f over indices 0 to count − 1 through Jobs::forEach, each call writing only its own slot.
// Slots not filled stay NaN.
std::vector<double> sideBySide(qsizetype count, const std::function<double(qsizetype)>& f)
{
    std::vector<double> out(size_t(count), std::numeric_limits<double>::quiet_NaN());
    QString error;
    const Jobs::Outcome done = Jobs::forEach(Message_ProgressRange(), "weighing", size_t(count),
                                             [&](size_t i, const Jobs::Stop&) { out[i] = f(qsizetype(i)); },
                                             nullptr, &error);
    // A failed or stopped run records a test failure with the error text but still returns the
    // partial results.
    EXPECT_EQ(done, Jobs::Outcome::Done) << error.toStdString();
    return out;
}

TopoDS_Shape dataPart(const QString& name)
{
    // "Frame" comes from a BREP file; "SOT23" from SOT23.stp; any other name loads
    // StickHub_models.step. A failed read gives a null shape.
    if (name == QLatin1String("Frame")) {
        TopoDS_Shape frame;
        BRep_Builder builder;
        BRepTools::Read(frame, VTQ_TEST_DATA_DIR "/parts/frame.brep", builder);
        return frame;
    }
    const QString file = name == QLatin1String("SOT23") ? QStringLiteral("SOT23.stp") : QStringLiteral("StickHub_models.step");
    const StepImportResult read = StepImporter::importStep(QStringLiteral(VTQ_TEST_DATA_DIR "/parts/") + file);
    if (read.status != StepImportResult::Ok || read.shapes.isEmpty())
        return TopoDS_Shape();
    return read.shapes.size() == 1 ? read.shapes.first() : OccUtils::compoundOf(read.shapes);
}

// Reads a STEP file into an XCAF document and lists its free top-level shapes with their names, in
// matching order. A read or transfer failure gives empty lists.
ReadBack readStep(const QString& path)
{
    ReadBack out;
    const opencascade::handle<XCAFApp_Application> app = XCAFApp_Application::GetApplication();
    opencascade::handle<TDocStd_Document> doc;
    app->NewDocument("MDTV-XCAF", doc);
    STEPCAFControl_Reader reader;
    reader.SetNameMode(true);
    if (reader.ReadFile(path.toUtf8().constData()) == IFSelect_RetDone && reader.Transfer(doc)) {
        const opencascade::handle<XCAFDoc_ShapeTool> tool = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        TDF_LabelSequence labels;
        tool->GetFreeShapes(labels);
        // Label sequences are indexed from 1.
        for (int i = 1; i <= labels.Length(); ++i) {
            opencascade::handle<TDataStd_Name> name;
            // A label without a name attribute gets an empty string, so names and shapes stay the
            // same length.
            out.names << (labels(i).FindAttribute(TDataStd_Name::GetID(), name)
                              ? QString::fromUtf16(reinterpret_cast<const char16_t*>(name->Get().ToExtString()))
                              : QString());
            out.shapes << XCAFDoc_ShapeTool::GetShape(labels(i));
        }
    }
    // The document is closed in every case, after its shapes have been copied out.
    app->Close(doc);
    return out;
}

} // namespace DesignFixture
