// Small shape helpers the carving and the STEP assembly share: neither owns them, so neither
// leans on the other for them. Never throw.
#pragma once

#include <QList>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <optional>
#include <utility>
#include <vector>

namespace ShapeTools {

// A deep copy (geometry too); shape itself when the copy fails.
TopoDS_Shape copyShape(const TopoDS_Shape& shape);
double volumeOf(const TopoDS_Shape& shape);
QList<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape);

// Stores on every edge of the planar faces of shape its curve in the face's plane, which
// OpenCASCADE otherwise works out anew at each use (the checks, the STEP writer's loop over a
// face's edges). Changes shape's edges in place: only for shapes of the export's own.
void storePlanarEdgeCurves(const TopoDS_Shape& shape);

// The fuzzy values a boolean of a volume of this thinnest extent (mm) tries, from base up.
QList<double> fuzzyLadder(double base, double feature);

// The faces of a solid standing along Z: each face flat across Z, with its level, as it faces
// down or up. Upright planes and cylinders about an axis along Z are walls and not listed.
// Nothing when any face is neither (within parallel, on the normals' components).
struct FacesAlongZ
{
    std::vector<std::pair<TopoDS_Face, double>> down, up;
};
std::optional<FacesAlongZ> facesAlongZ(const TopoDS_Shape& solid, double parallel);

} // namespace ShapeTools
