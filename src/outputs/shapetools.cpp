/*
 * Shape helpers: a deep copy that falls back to the input, a volume, the list of solids, stored
 * plane curves for the edges of planar faces, a ladder of fuzzy values, and a sort of a solid's
 * flat faces by whether they face up or down. Null input gives a null shape, zero or an empty
 * list, and OpenCASCADE failures are caught or routed through OccUtils::guardedCall.
 */
#include "outputs/shapetools.h"

#include "foundation/occutils.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>

namespace ShapeTools {

TopoDS_Shape copyShape(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return shape;
    try {
        // The copy takes the geometry too (third argument true) but not the mesh (false); any
        // exception or empty result falls back to the shape itself.
        BRepBuilderAPI_Copy copy(shape, true, false);
        if (copy.IsDone() && !copy.Shape().IsNull())
            return copy.Shape();
    } catch (...) {
    }
    return shape;
}

double volumeOf(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return 0.0;
    return OccUtils::guardedCall(0.0, "volumeOf", [&shape] {
        GProp_GProps props;
        BRepGProp::VolumeProperties(shape, props, false, false, false);
        // The absolute value keeps the volume positive when the shape's orientation makes the mass
        // negative.
        return std::abs(props.Mass());
    });
}

QList<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape)
{
    QList<TopoDS_Shape> solids;
    if (shape.IsNull())
        return solids;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
        solids.append(it.Current());
    return solids;
}

void storePlanarEdgeCurves(const TopoDS_Shape& shape)
{
    OccUtils::guardedCall(false, "storePlanarEdgeCurves", [&] {
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        // The indexed map is 1-based, so the loop runs 1 to Extent().
        for (int i = 1; i <= faces.Extent(); ++i) {
            const TopoDS_Face& face = TopoDS::Face(faces(i));
            if (BRepAdaptor_Surface(face, false).GetType() != GeomAbs_Plane)
                continue;
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(face, TopAbs_EDGE, edges);
            BRepLib::BuildPCurveForEdgesOnPlane(edges, face);
        }
        return true;
    });
}

QList<double> fuzzyLadder(double base, double feature)
{
    constexpr double kZero = 1e-7;
    QList<double> rungs;
    const bool sized = feature > kZero;
    // The first rung is the smaller of 5 % of the feature and base; each later value is kept only
    // above 1.5 times the last rung, capped at 0.5. Example: base 0.01, feature 2 gives 0.01, 0.1,
    // 0.2, 0.4; 0.5 is dropped since it is not above 0.6.
    rungs.append(sized ? std::min(0.05 * feature, base) : base);
    const auto offer = [&rungs](double value) {
        if (value > 1.5 * rungs.last())
            rungs.append(value);
    };
    if (sized) {
        for (const double k : {0.05, 0.1, 0.2, 0.4})
            offer(std::min(0.5, k * feature));
    } else {
        for (const double value : {0.05, 0.1, 0.2, 0.5})
            offer(value);
    }
    return rungs;
}

std::optional<FacesAlongZ> facesAlongZ(const TopoDS_Shape& solid, double parallel)
{
    FacesAlongZ faces;
    for (TopExp_Explorer it(solid, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face face = TopoDS::Face(it.Current());
        const BRepAdaptor_Surface surface(face, false);
        if (surface.GetType() == GeomAbs_Cylinder) {
            if (!surface.Cylinder().Axis().Direction().IsParallel(gp::DZ(), parallel))
                return std::nullopt;
            continue;
        }
        if (surface.GetType() != GeomAbs_Plane)
            return std::nullopt;
        const gp_Pln plane = surface.Plane();
        // Flipping for an indirect axis system and for a reversed face gives the Z part of the
        // face's own normal: positive faces up.
        double up = plane.Axis().Direction().Z() * (plane.Direct() ? 1.0 : -1.0);
        if (face.Orientation() == TopAbs_REVERSED)
            up = -up;
        // Near-zero means an upright plane, a wall; anything between wall and flat makes the whole
        // solid unsorted.
        if (std::abs(up) < parallel)
            continue;
        if (std::abs(std::abs(up) - 1.0) > parallel)
            return std::nullopt;
        (up < 0.0 ? faces.down : faces.up).emplace_back(face, plane.Location().Z());
    }
    return faces;
}

} // namespace ShapeTools
