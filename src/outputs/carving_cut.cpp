// The cut of one solid of the part by the volumes that meet it: in rounds, at a fuzzy value kept
// under the gaps between them, and the checks that let the chain keep it.
#include "outputs/carving_p.h"

#include "foundation/logging.h"
#include "foundation/occutils.h"
#include "foundation/outofmemory.h"
#include "outputs/shapetools.h"

#include <BOPAlgo_Alerts.hxx>
#include <BOPAlgo_Builder.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <IntTools_Context.hxx>
#include <Message_ProgressScope.hxx>
#include <Precision.hxx>
#include <ShapeFix_ShapeTolerance.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace Carving::detail {

namespace {

constexpr double kZero = 1e-7;
// mm: what a fuzzy round may leave its elements looser than twice the loosest it was given and
// its fuzzy value (the tolerances of what it merged, and the gap it closed between them).
constexpr double kLooseMerge = 1e-4;

// The split of a solid by a boolean: its pieces, or the solid itself when nothing split it.
QList<TopoDS_Shape> piecesOf(const BOPAlgo_Builder& builder, const TopoDS_Shape& solid)
{
    const TopTools_DataMapOfShapeListOfShape& images = builder.Images();
    if (!images.IsBound(solid))
        return {solid};
    QList<TopoDS_Shape> pieces;
    for (const TopoDS_Shape& piece : images.Find(solid))
        pieces.append(piece);
    return pieces;
}

// Boxes that overlap by more than depth along every axis: volumes that overlap (a track's end
// on a pad, pads under a body), whose distance need not be measured.
bool deeplyOverlapping(const Bnd_Box& a, const Bnd_Box& b, double depth)
{
    double a0[3], a1[3], b0[3], b1[3];
    a.Get(a0[0], a0[1], a0[2], a1[0], a1[1], a1[2]);
    b.Get(b0[0], b0[1], b0[2], b1[0], b1[1], b1[2]);
    for (int k = 0; k < 3; ++k)
        if (std::min(a1[k], b1[k]) - std::max(a0[k], b0[k]) <= depth)
            return false;
    return true;
}

// The faces of a shape, as one compound: no solid for a distance to look inside.
TopoDS_Shape facesOf(const TopoDS_Shape& shape)
{
    QList<TopoDS_Shape> faces;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        faces.append(it.Current());
    return OccUtils::compoundOf(faces);
}

// A round solid: every face a cylinder about one axis or a plane across it (a round pad).
struct Round
{
    gp_Ax1 axis;
    double radius = 0.0, low = 0.0, high = 0.0; // extent along the axis
};

std::optional<Round> roundOf(const TopoDS_Shape& shape)
{
    std::optional<Round> round;
    std::vector<gp_Pln> caps;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const BRepAdaptor_Surface surface(TopoDS::Face(it.Current()));
        if (surface.GetType() == GeomAbs_Plane) {
            caps.push_back(surface.Plane());
            continue;
        }
        if (surface.GetType() != GeomAbs_Cylinder)
            return std::nullopt;
        const gp_Cylinder cylinder = surface.Cylinder();
        if (!round) {
            round = Round{cylinder.Axis(), cylinder.Radius()};
        } else if (!round->axis.IsCoaxial(cylinder.Axis(), 1e-9, 1e-7)
                   || std::abs(round->radius - cylinder.Radius()) > 1e-7) {
            return std::nullopt;
        }
    }
    if (!round)
        return std::nullopt;
    const gp_XYZ along = round->axis.Direction().XYZ();
    round->low = RealLast();
    round->high = -RealLast();
    for (const gp_Pln& cap : caps) {
        if (!cap.Axis().Direction().IsParallel(round->axis.Direction(), 1e-9))
            return std::nullopt;
        const double level = (cap.Location().XYZ() - round->axis.Location().XYZ()).Dot(along);
        round->low = std::min(round->low, level);
        round->high = std::max(round->high, level);
    }
    return round;
}

// The gap between two round solids side by side (parallel axes, overlapping along them).
std::optional<double> gapBetween(const std::optional<Round>& a, const std::optional<Round>& b)
{
    if (!a || !b || !a->axis.IsParallel(b->axis, 1e-9) || a->low > a->high || b->low > b->high)
        return std::nullopt;
    const gp_XYZ along = a->axis.Direction().XYZ();
    const gp_XYZ apart = b->axis.Location().XYZ() - a->axis.Location().XYZ();
    const double shift = apart.Dot(along);
    if (b->low + shift >= a->high || b->high + shift <= a->low)
        return std::nullopt;
    return (apart - along * shift).Modulus() - a->radius - b->radius;
}

// A cut of solids can hand back, beside its solids, a loose face or shell as thin as the fuzzy
// value: written out, it is a surface outside any solid, an open mesh for the slicer.
TopoDS_Shape solidsAlone(const TopoDS_Shape& shape)
{
    const QList<TopoDS_Shape> solids = ShapeTools::solidsOf(shape);
    const bool loose = TopExp_Explorer(shape, TopAbs_FACE, TopAbs_SOLID).More()
                       || TopExp_Explorer(shape, TopAbs_EDGE, TopAbs_FACE).More()
                       || TopExp_Explorer(shape, TopAbs_VERTEX, TopAbs_EDGE).More();
    if (!loose)
        return shape;
    return solids.size() == 1 ? solids.first() : OccUtils::compoundOf(solids);
}

// What a fuzzy cut may lose beside what the tools take: material thinner than the fuzzy value
// between the solid's faces and the tools' (a model's top a hundredth above a body's top) goes
// with them. At most the fuzzy value over the area of the solid's faces near the tools.
double sliverAllowance(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, double fuzzy)
{
    Bnd_Box near;
    for (const TopoDS_Shape& tool : tools)
        BRepBndLib::Add(tool, near, false);
    if (near.IsVoid())
        return 0.0;
    near.Enlarge(fuzzy);
    double area = 0.0;
    for (TopExp_Explorer it(solid, TopAbs_FACE); it.More(); it.Next()) {
        Bnd_Box faceBox;
        BRepBndLib::Add(it.Current(), faceBox, false);
        if (near.IsOut(faceBox))
            continue;
        GProp_GProps props;
        BRepGProp::SurfaceProperties(it.Current(), props);
        area += std::abs(props.Mass());
    }
    return fuzzy * area;
}

// Whether two faces lie on one plane or one cylinder, within: the surfaces a cut's faces share
// with the volumes. Other surfaces are never taken for one.
bool sameSurface(const BRepAdaptor_Surface& a, const BRepAdaptor_Surface& b, double within)
{
    if (a.GetType() != b.GetType())
        return false;
    if (a.GetType() == GeomAbs_Plane) {
        const gp_Pln p = a.Plane(), q = b.Plane();
        return p.Axis().IsParallel(q.Axis(), 1e-9) && q.Distance(p.Location()) <= within;
    }
    if (a.GetType() == GeomAbs_Cylinder) {
        const gp_Cylinder p = a.Cylinder(), q = b.Cylinder();
        return p.Axis().IsParallel(q.Axis(), 1e-9) && gp_Lin(q.Axis()).Distance(p.Location()) <= within
               && std::abs(p.Radius() - q.Radius()) <= within;
    }
    return false;
}

// Two volumes of a solid measured apart agree within this: the integration's own error.
double measuredSlack(double solidVolume)
{
    return 1e-4 * solidVolume + 1e-3;
}

} // namespace

bool splitMisplaced(const BRepAlgoAPI_BooleanOperation& op)
{
    return op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertNotSplittableEdge))
           || op.HasWarning(STANDARD_TYPE(BOPAlgo_AlertBadPositioning));
}

Bnd_Box looseBox(const TopoDS_Shape& shape, double gap)
{
    Bnd_Box box;
    OccUtils::guardedCall(false, "looseBox", [&] {
        BRepBndLib::Add(shape, box, false);
        return true;
    });
    if (!box.IsVoid())
        box.Enlarge(gap);
    return box;
}

std::vector<double> creditedVolumes(const BOPAlgo_Builder& builder, const TopoDS_Shape& object,
                                    const TopTools_ListOfShape& tools, bool toEach)
{
    TopTools_MapOfShape objectPieces;
    for (TopExp_Explorer it(object, TopAbs_SOLID); it.More(); it.Next())
        for (const TopoDS_Shape& piece : piecesOf(builder, it.Current()))
            objectPieces.Add(piece);
    TopTools_MapOfShape credited;
    std::vector<double> volumes;
    for (const TopoDS_Shape& tool : tools) {
        double volume = 0.0;
        for (TopExp_Explorer it(tool, TopAbs_SOLID); it.More(); it.Next())
            for (const TopoDS_Shape& piece : piecesOf(builder, it.Current()))
                if (objectPieces.Contains(piece) && (credited.Add(piece) || toEach))
                    volume += ShapeTools::volumeOf(piece);
        volumes.push_back(volume);
    }
    return volumes;
}

std::vector<std::vector<int>> roundsApart(const QList<TopoDS_Shape>& tools, double fuzzy)
{
    // Tools that meet one another in one boolean are split by one another, which a cut never
    // needs: each pad under a component's body pierces it, and splitting the body then weighs
    // every pad against every other (bodies piled on a small part took minutes and gigabytes).
    // A few meeting one another (a track's end on a pad) split cheaply and share a boolean; each
    // round costs a boolean of the whole solid, so a tool takes the first round that allows it.
    constexpr int kMany = 4;
    const size_t count = size_t(tools.size());
    std::vector<Bnd_Box> boxes(count);
    for (size_t i = 0; i < count; ++i)
        boxes[i] = looseBox(tools.at(int(i)), 2.0 * fuzzy + kZero);
    // Void boxes have no bounds to weigh: they meet everything.
    const auto meet = [&](size_t i, size_t j) {
        return boxes[i].IsVoid() || boxes[j].IsVoid() || !boxes[i].IsOut(boxes[j]);
    };
    std::vector<int> roundOf(count, 0);
    std::vector<int> metInRound(count, 0);
    std::vector<std::vector<int>> rounds;
    for (size_t i = 0; i < count; ++i) {
        std::vector<int> earlier; // the tools before it that it meets
        int round = 0;
        for (size_t j = 0; j < i; ++j)
            if (meet(i, j)) {
                earlier.push_back(int(j));
                round = std::max(round, roundOf[j]);
            }
        const auto fits = [&](int r) {
            int met = 0;
            for (const int j : earlier)
                if (roundOf[size_t(j)] == r && (++met >= kMany || metInRound[size_t(j)] + 1 >= kMany))
                    return false;
            return true;
        };
        while (!fits(round)) // a round after every other always fits
            ++round;
        roundOf[i] = round;
        for (const int j : earlier)
            if (roundOf[size_t(j)] == round) {
                ++metInRound[size_t(j)];
                ++metInRound[i];
            }
        if (size_t(round) >= rounds.size())
            rounds.resize(size_t(round) + 1);
        rounds[size_t(round)].push_back(int(i));
    }
    return rounds;
}

double fuzzyUnderGaps(const QList<TopoDS_Shape>& tools, double base, const Message_ProgressRange& progress)
{
    // A fuzzy value wider than the gap between two volumes that do not touch makes the boolean
    // take them as touching and split both along where they nearly meet. One wider than a tenth
    // of the sliver two round volumes overlap by may leave the sliver's thin ends unsplit (test
    // points overlapping by 0.01 mm, cut at a quarter of that: edges left a millimetre loose).
    struct Near
    {
        Bnd_Box box;
        double from = 0.0, to = 0.0; // along X
        int tool = 0;
    };
    std::vector<Near> boxes;
    for (int t = 0; t < tools.size(); ++t) {
        const Bnd_Box box = looseBox(tools.at(t), base);
        if (box.IsVoid())
            continue;
        double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
        box.Get(x0, y0, z0, x1, y1, z1);
        boxes.push_back({box, x0, x1, t});
    }
    std::sort(boxes.begin(), boxes.end(), [](const Near& a, const Near& b) { return a.from < b.from; });
    Message_ProgressScope scope(progress, nullptr, double(std::max<size_t>(boxes.size(), 1)));
    std::vector<std::optional<std::optional<Round>>> rounds(boxes.size()); // each found on first use
    double narrowest = base;
    for (size_t i = 0; i < boxes.size() && scope.More(); ++i, scope.Next()) {
        for (size_t j = i + 1; j < boxes.size() && boxes[j].from <= boxes[i].to; ++j) {
            if (boxes[i].box.IsOut(boxes[j].box) || deeplyOverlapping(boxes[i].box, boxes[j].box, 4.0 * base))
                continue;
            if (!rounds[i])
                rounds[i] = roundOf(tools.at(boxes[i].tool));
            if (!rounds[j])
                rounds[j] = roundOf(tools.at(boxes[j].tool));
            // Between their faces: a volume inside another has deeply overlapping boxes.
            const std::optional<double> sideBySide = gapBetween(*rounds[i], *rounds[j]);
            const double gap = sideBySide ? *sideBySide : OccUtils::guardedCall(0.0, "fuzzyUnderGaps", [&] {
                BRepExtrema_DistShapeShape distance(facesOf(tools.at(boxes[i].tool)), facesOf(tools.at(boxes[j].tool)),
                                                    Extrema_ExtFlag_MIN);
                return distance.IsDone() ? distance.Value() : 0.0;
            });
            if (gap > kZero && gap < 2.0 * base)
                narrowest = std::min(narrowest, 0.25 * gap);
            else if (sideBySide && -gap > kZero && -gap < 2.0 * base)
                narrowest = std::min(narrowest, -0.1 * gap);
        }
    }
    return std::min(base, narrowest);
}

double fuzzyUnderSkins(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, double base)
{
    return OccUtils::guardedCall(base, "fuzzyUnderSkins", [&] {
        struct Plane
        {
            gp_Pln plane; // its normal outward
            Bnd_Box box;
        };
        const auto planesOf = [](const TopoDS_Shape& shape, double gap) {
            std::vector<Plane> planes;
            for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
                const TopoDS_Face& face = TopoDS::Face(it.Current());
                const BRepAdaptor_Surface surface(face, false);
                if (surface.GetType() != GeomAbs_Plane)
                    continue;
                gp_Pln plane = surface.Plane();
                gp_Ax3 axes = plane.Position();
                if (face.Orientation() == TopAbs_REVERSED)
                    axes.ZReverse();
                plane.SetPosition(axes);
                planes.push_back({plane, looseBox(face, gap)});
            }
            return planes;
        };
        std::vector<Plane> toolPlanes;
        for (const TopoDS_Shape& tool : tools) {
            const std::vector<Plane> planes = planesOf(tool, 2.0 * base);
            toolPlanes.insert(toolPlanes.end(), planes.begin(), planes.end());
        }
        if (toolPlanes.empty())
            return base;
        Bnd_Box near;
        for (const Plane& plane : toolPlanes)
            near.Add(plane.box);
        double fuzzy = base;
        for (TopExp_Explorer it(solid, TopAbs_FACE); it.More(); it.Next()) {
            if (looseBox(it.Current(), 0.0).IsOut(near))
                continue;
            for (const Plane& face : planesOf(it.Current(), 0.0)) {
                const gp_Dir& out = face.plane.Axis().Direction();
                for (const Plane& tool : toolPlanes) {
                    if (tool.box.IsOut(face.box) || !tool.plane.Axis().Direction().IsEqual(out, 1e-9))
                        continue;
                    // The solid's face beyond the tool's, along their common outward normal.
                    const double skin = gp_Vec(tool.plane.Location(), face.plane.Location()).Dot(gp_Vec(out));
                    if (skin > kZero && skin < 2.0 * base)
                        fuzzy = std::min(fuzzy, 0.25 * skin);
                }
            }
        }
        return fuzzy;
    });
}

Cut cutInRounds(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, double fuzzy,
                const Message_ProgressRange& progress, Booleans* booleans)
{
    return OccUtils::guardedCall(Cut(), "cutInRounds", [&]() -> Cut {
        const std::vector<std::vector<int>> rounds = roundsApart(tools, fuzzy);
        Cut cut{solid, std::vector<double>(size_t(tools.size()), 0.0)};
        Message_ProgressScope scope(progress, nullptr, double(std::max<size_t>(rounds.size(), 1)));
        const double solidLoose = fuzzy > 0.0 ? loosest(solid) : 0.0;
        const bool solidHolds = rounds.size() > 1 && OccUtils::solidsHoldVolume(solid);
        for (size_t r = 0; r < rounds.size(); ++r) {
            const std::vector<int>& round = rounds[r];
            if (booleans && !booleans->begin())
                return Cut();
            TopTools_ListOfShape arguments, toolList;
            QList<TopoDS_Shape> roundTools;
            arguments.Append(cut.shape);
            for (const int t : round) {
                toolList.Append(tools.at(t));
                roundTools.append(tools.at(t));
            }
            OutOfMemory::boundFreedMemory();
            BRepAlgoAPI_Cut op;
            op.SetArguments(arguments);
            op.SetTools(toolList);
            op.SetFuzzyValue(fuzzy);
            op.SetRunParallel(false);
            // A fuzzy run otherwise raises the tolerances of the inputs in place.
            op.SetNonDestructive(true);
            Message_ProgressScope steps(scope.Next(), nullptr, 10.0);
            op.Build(steps.Next(9.0));
            if (!op.IsDone() || !steps.More())
                return Cut();
            cut.misplaced = cut.misplaced || splitMisplaced(op);
            const std::vector<double> removed = creditedVolumes(*op.Builder(), cut.shape, toolList, false);
            for (size_t k = 0; k < round.size(); ++k)
                cut.removed[size_t(round[k])] = removed[k];
            cut.shape = solidsAlone(op.Shape());
            // The tools swallowed all that was left.
            if (ShapeTools::solidsOf(cut.shape).isEmpty())
                return Cut{OccUtils::compoundOf({}), cut.removed, cut.misplaced};
            // A split that turned a solid inside out is refused at the end (its volume, or the
            // checker): the rounds after it split that shell too and are left far more to split
            // (two rounds of a board by pads took minutes where the whole cut of it takes seconds).
            if (solidHolds && r + 1 < rounds.size() && !OccUtils::solidsHoldVolume(cut.shape)) {
                qCDebug(lcExport) << "carving: round" << (r + 1) << "of" << rounds.size() << "at fuzzy" << fuzzy
                                  << "turned a solid inside out: the cut ends there";
                return Cut();
            }
            if (fuzzy > 0.0 && r + 1 < rounds.size()) {
                const double given = std::max(solidLoose, loosest(OccUtils::compoundOf(roundTools)));
                const double loose = loosest(cut.shape);
                if (loose > 2.0 * (given + fuzzy) + kLooseMerge) {
                    qCDebug(lcExport) << "carving: round" << (r + 1) << "of" << rounds.size() << "at fuzzy" << fuzzy
                                      << "left elements" << loose << "mm loose: the cut ends there";
                    return Cut();
                }
            }
        }
        return cut;
    });
}

bool balanced(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy)
{
    return OccUtils::guardedCall(false, "balanced", [&] {
        double toolVolume = 0.0, removed = 0.0;
        for (const TopoDS_Shape& tool : tools)
            toolVolume += ShapeTools::volumeOf(tool);
        for (const double taken : cut.removed)
            removed += taken;
        const double before = ShapeTools::volumeOf(solid), after = ShapeTools::volumeOf(cut.shape);
        const double tolerance = measuredSlack(before);
        const double lost = before - after - removed;
        if (removed > toolVolume + tolerance)
            return false;
        if (std::abs(lost) <= tolerance)
            return true;
        const bool fair = lost > 0.0 && lost <= tolerance + sliverAllowance(solid, tools, fuzzy);
        if (!fair)
            qCDebug(lcExport) << "carving: volumes disagree: solid" << before << "carved" << after << "removed"
                              << removed << "(fuzzy=" << fuzzy << ")";
        return fair;
    });
}

bool facesInPlace(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy,
                  const Message_ProgressRange& progress)
{
    return OccUtils::guardedCall(false, "facesInPlace", [&] {
        // A fuzzy boolean moves faces by up to its value; a face lies on a shape within that.
        const double near = 2.0 * fuzzy + 1e-4;
        std::vector<Bnd_Box> boxes;
        std::vector<std::vector<BRepAdaptor_Surface>> surfaces;
        for (const TopoDS_Shape& tool : tools) {
            boxes.push_back(looseBox(tool, near));
            surfaces.emplace_back();
            for (TopExp_Explorer it(tool, TopAbs_FACE); it.More(); it.Next())
                surfaces.back().emplace_back(TopoDS::Face(it.Current()), false);
        }
        std::vector<std::unique_ptr<BRepClass3d_SolidClassifier>> inTool(boxes.size());
        std::unique_ptr<BRepClass3d_SolidClassifier> inSolid;
        const Handle(IntTools_Context) context = new IntTools_Context;
        // Each face near a tool costs a point classified against a whole solid: seconds over the
        // cavities of a large part, which a break must not wait for.
        int faces = 0;
        for (TopExp_Explorer it(cut.shape, TopAbs_FACE); it.More(); it.Next())
            ++faces;
        Message_ProgressScope scope(progress, nullptr, double(std::max(faces, 1)));
        for (TopExp_Explorer it(cut.shape, TopAbs_FACE); it.More(); it.Next(), scope.Next()) {
            if (!scope.More())
                return false;
            const TopoDS_Face& face = TopoDS::Face(it.Current());
            const Bnd_Box faceBox = looseBox(face, 0.0);
            std::vector<size_t> nearTools;
            for (size_t t = 0; t < boxes.size(); ++t)
                if (boxes[t].IsVoid() || !boxes[t].IsOut(faceBox))
                    nearTools.push_back(t);
            if (nearTools.empty())
                continue;
            gp_Pnt point;
            gp_Pnt2d uv;
            if (BOPTools_AlgoTools3D::PointInFace(face, point, uv, context) != 0)
                continue; // a face too small to hold a point: nothing to tell
            const double within = near + BRep_Tool::Tolerance(face);
            const BRepAdaptor_Surface surface(face, false);
            const bool onTool = std::any_of(nearTools.cbegin(), nearTools.cend(), [&](size_t t) {
                return std::any_of(surfaces[t].cbegin(), surfaces[t].cend(), [&](const BRepAdaptor_Surface& other) {
                    return sameSurface(surface, other, within);
                });
            });
            if (onTool) {
                if (!inSolid)
                    inSolid = std::make_unique<BRepClass3d_SolidClassifier>(solid);
                inSolid->Perform(point, within);
                if (inSolid->State() == TopAbs_OUT)
                    return false;
                continue;
            }
            for (const size_t t : nearTools) {
                if (!boxes[t].IsVoid() && boxes[t].IsOut(point))
                    continue;
                if (!inTool[t])
                    inTool[t] = std::make_unique<BRepClass3d_SolidClassifier>(tools.at(int(t)));
                inTool[t]->Perform(point, within);
                if (inTool[t]->State() == TopAbs_IN)
                    return false;
            }
        }
        return true;
    });
}

bool agreesWithFiner(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy,
                     const Message_ProgressRange& progress, Booleans* booleans)
{
    const Cut finer = cutInRounds(solid, tools, 0.1 * fuzzy, progress, booleans);
    if (finer.shape.IsNull() || progress.UserBreak())
        return false;
    return OccUtils::guardedCall(false, "agreesWithFiner", [&] {
        const double apart = std::abs(ShapeTools::volumeOf(cut.shape) - ShapeTools::volumeOf(finer.shape));
        return apart <= measuredSlack(ShapeTools::volumeOf(solid)) + sliverAllowance(solid, tools, fuzzy);
    });
}

TopoDS_Shape asWritten(const TopoDS_Shape& shape)
{
    return OccUtils::guardedCall(TopoDS_Shape(), "asWritten", [&] {
        const TopoDS_Shape copy = BRepBuilderAPI_Copy(shape, false, false).Shape();
        ShapeTools::storePlanarEdgeCurves(copy);
        ShapeFix_ShapeTolerance().SetTolerance(copy, Precision::Confusion());
        BRepLib::SameParameter(copy, Precision::Confusion(), true);
        BRepLib::UpdateTolerances(copy, true);
        return copy;
    });
}

double loosest(const TopoDS_Shape& shape)
{
    return OccUtils::guardedCall(RealLast(), "loosest", [&] {
        return std::max(BRep_Tool::MaxTolerance(shape, TopAbs_VERTEX), BRep_Tool::MaxTolerance(shape, TopAbs_EDGE));
    });
}

} // namespace Carving::detail
