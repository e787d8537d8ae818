// The volume a track's solid must hold, from plan polygons united on an integer grid.
#include "routing/trackvolume.h"

#include "foundation/geometryutils.h"
#include "foundation/occutils.h"
#include "routing/routingmanager.h"

#include <QCoreApplication>

#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <math.hxx>
#include <math_Vector.hxx>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

namespace {

constexpr double kZeroLength = 1e-7;
// Discs as polygons of their own area: within a few millionths of the union's area where a
// round meets a side, well inside the check's allowance, at a tenth of the cost of a fine one.
constexpr int kDiscSides = 32;
// Pieces united at a time before their unions are (see expectedVolume).
constexpr size_t kPiecesPerStretch = 64;
// Stretches whose boxes meet more than this many others are united rather than counted by pairs.
constexpr size_t kMostNeighbours = 8;

struct Prism
{
    ClipperLib::Path outline;
    double zLow = 0.0, zHigh = 0.0;
};

// Plan points on an integer grid whose step is a millionth of the track's narrowest section,
// between a micrometre and 1e-12 mm: a metre is then at most 1e15 steps, far within the grid's reach.
struct Grid
{
    double unit = 1e-6;
    ClipperLib::IntPoint at(double x, double y) const
    {
        return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(x / unit)), ClipperLib::cInt(std::llround(y / unit)));
    }
};

void addPrism(std::vector<Prism>& prisms, ClipperLib::Path outline, double zLow, double zHigh)
{
    // The union counts windings: every outline must turn the same way.
    if (!ClipperLib::Orientation(outline))
        ClipperLib::ReversePath(outline);
    prisms.push_back({std::move(outline), zLow, zHigh});
}

// A disc as a polygon of the disc's own area.
ClipperLib::Path disc(const Grid& grid, double cx, double cy, double r)
{
    const double step = 2.0 * M_PI / kDiscSides;
    const double equalArea = r * std::sqrt(step / std::sin(step));
    ClipperLib::Path path;
    for (int k = 0; k < kDiscSides; ++k)
        path.push_back(grid.at(cx + equalArea * std::cos(k * step), cy + equalArea * std::sin(k * step)));
    return path;
}

// Points of Gauss-Legendre along each edge: exact on a line, and on the arc of a bend far within
// the check's allowance.
constexpr int kGaussPoints = 10;

// The solid's volume by the divergence theorem with the field (0, 0, z): an upright face adds
// nothing, a level face its height times its plan area signed by the way it faces, which its
// edges give as the half of ∮(x dy - y dx) taken from a point of the face (its loops are
// closed). A track's pieces stand upright, so their union has no other face; a solid that has
// one is left to OpenCASCADE's integration of the whole volume, which on a thin track of many
// steps took about twice as long as building the solid.
double volumeOf(const TopoDS_Shape& solid)
{
    const double angle = 1e-9;
    math_Vector points(1, kGaussPoints), weights(1, kGaussPoints);
    math::GaussPoints(kGaussPoints, points);
    math::GaussWeights(kGaussPoints, weights);
    double volume = 0.0;
    for (TopExp_Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        const GeomAdaptor_Surface surface(BRep_Tool::Surface(face));
        const GeomAbs_SurfaceType type = surface.GetType();
        if ((type == GeomAbs_Plane && surface.Plane().Axis().Direction().IsNormal(gp::DZ(), angle))
            || (type == GeomAbs_Cylinder && surface.Cylinder().Axis().Direction().IsParallel(gp::DZ(), angle)))
            continue;
        if (type != GeomAbs_Plane || !surface.Plane().Axis().Direction().IsParallel(gp::DZ(), angle)) {
            GProp_GProps props;
            BRepGProp::VolumeProperties(solid, props);
            return props.Mass();
        }
        const gp_Pnt origin = BRep_Tool::Pnt(TopoDS::Vertex(TopExp_Explorer(face, TopAbs_VERTEX).Current()));
        double twiceArea = 0.0;
        for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
            double first = 0.0, last = 0.0;
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(e.Current()), first, last);
            double sum = 0.0;
            for (int k = 1; k <= kGaussPoints; ++k) {
                gp_Pnt p;
                gp_Vec d;
                curve->D1(0.5 * (first + last) + 0.5 * (last - first) * points(k), p, d);
                sum += weights(k) * ((p.X() - origin.X()) * d.Y() - (p.Y() - origin.Y()) * d.X());
            }
            twiceArea += (e.Current().Orientation() == TopAbs_REVERSED ? -0.5 : 0.5) * (last - first) * sum;
        }
        volume += origin.Z() * 0.5 * twiceArea;
    }
    return volume;
}

bool bendHasRound(const RouteSegment& segment, const RouteSegment& next)
{
    return segment.type == RouteSegment::Horizontal && next.type == RouteSegment::Horizontal
        && GeometryUtils::bendAngle(segment.start, segment.end, next.start, next.end).has_value()
        && segment.width * 0.5 >= kZeroLength && segment.height >= kZeroLength;
}

// Every operation handed to the polygon library, counted.
struct Counter
{
    TrackVolume::Work& work;
    bool ok = true;

    ClipperLib::Paths run(ClipperLib::ClipType type, const ClipperLib::Paths& subject,
                          const ClipperLib::Paths& clip = {})
    {
        size_t vertices = 0;
        for (const ClipperLib::Paths* paths : {&subject, &clip})
            for (const ClipperLib::Path& path : *paths)
                vertices += path.size();
        ++work.operations;
        work.vertices += vertices;
        work.mostVertices = std::max(work.mostVertices, vertices);
        ClipperLib::Clipper clipper;
        clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(clip, ClipperLib::ptClip, true);
        ClipperLib::Paths result;
        ok = clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero) && ok;
        return result;
    }
};

double areaOf(const ClipperLib::Paths& paths)
{
    double area = 0.0; // holes count negative
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

// A stretch of the track united, with its area and its box.
struct Region
{
    ClipperLib::Paths paths;
    double area = 0.0;
    ClipperLib::cInt low[2] = {std::numeric_limits<ClipperLib::cInt>::max(), std::numeric_limits<ClipperLib::cInt>::max()};
    ClipperLib::cInt high[2] = {std::numeric_limits<ClipperLib::cInt>::min(), std::numeric_limits<ClipperLib::cInt>::min()};

    explicit Region(ClipperLib::Paths united) : paths(std::move(united)), area(areaOf(paths))
    {
        for (const ClipperLib::Path& path : paths)
            for (const ClipperLib::IntPoint& p : path) {
                low[0] = std::min(low[0], p.X);
                low[1] = std::min(low[1], p.Y);
                high[0] = std::max(high[0], p.X);
                high[1] = std::max(high[1], p.Y);
            }
    }
};

// The pairs of stretches whose boxes meet; none when one meets more than a few others or three
// meet one another, where counting by pairs would not be exact or not be short.
std::optional<std::vector<std::pair<size_t, size_t>>> meetingPairs(const std::vector<Region>& regions)
{
    // Swept along the axis where the boxes overlap least, so that few are compared in vain.
    const auto spread = [&regions](int axis) {
        ClipperLib::cInt low = std::numeric_limits<ClipperLib::cInt>::max();
        ClipperLib::cInt high = std::numeric_limits<ClipperLib::cInt>::min();
        long double extents = 0.0;
        for (const Region& r : regions) {
            low = std::min(low, r.low[axis]);
            high = std::max(high, r.high[axis]);
            extents += static_cast<long double>(r.high[axis] - r.low[axis]) + 1.0L;
        }
        return static_cast<long double>(high - low) / extents;
    };
    const int along = spread(0) >= spread(1) ? 0 : 1, across = 1 - along;
    std::vector<size_t> order(regions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return regions[a].low[along] < regions[b].low[along]; });
    std::vector<std::vector<size_t>> neighbours(regions.size());
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t k = 0; k < order.size(); ++k) {
        const Region& a = regions[order[k]];
        for (size_t m = k + 1; m < order.size() && regions[order[m]].low[along] <= a.high[along]; ++m) {
            const Region& b = regions[order[m]];
            if (b.low[across] > a.high[across] || a.low[across] > b.high[across])
                continue;
            std::vector<size_t>& ofA = neighbours[order[k]];
            std::vector<size_t>& ofB = neighbours[order[m]];
            ofA.push_back(order[m]);
            ofB.push_back(order[k]);
            if (ofA.size() > kMostNeighbours || ofB.size() > kMostNeighbours)
                return std::nullopt;
            pairs.emplace_back(order[k], order[m]);
        }
    }
    for (const auto& [a, b] : pairs)
        for (const size_t c : neighbours[a])
            if (std::find(neighbours[b].cbegin(), neighbours[b].cend(), c) != neighbours[b].cend())
                return std::nullopt;
    return pairs;
}

// The plan area of the union of outlines, given in the track's order.
std::optional<double> unitedArea(const std::vector<const ClipperLib::Path*>& outlines, Counter& counter)
{
    // A stretch of the track at a time first: one union of thousands of pieces that overlap
    // along a line walks the growing loop again wherever two meet (20,000 steps in line took
    // 7 s, a thousand steps of 2 micrometres 1 s).
    std::vector<Region> stretches;
    for (size_t i = 0; i < outlines.size(); i += kPiecesPerStretch) {
        ClipperLib::Paths pieces;
        for (size_t j = i; j < std::min(outlines.size(), i + kPiecesPerStretch); ++j)
            pieces.push_back(*outlines[j]);
        stretches.emplace_back(counter.run(ClipperLib::ctUnion, pieces));
    }
    if (stretches.size() == 1)
        return counter.ok ? std::optional<double>(stretches.front().area) : std::nullopt;
    // The stretches then: one union of them all grows in the square of the track, since every
    // stretch that joins the loop walks it whole again. Where no three of them meet, the union's
    // area is theirs less what each pair shares.
    if (const auto pairs = meetingPairs(stretches)) {
        double area = 0.0;
        for (const Region& stretch : stretches)
            area += stretch.area;
        for (const auto& [a, b] : *pairs)
            area -= areaOf(counter.run(ClipperLib::ctIntersection, stretches[a].paths, stretches[b].paths));
        return counter.ok ? std::optional<double>(area) : std::nullopt;
    }
    // Else united two by two, neighbours along the track first, so that each union hands over
    // a few loops rather than joining many to one.
    std::vector<ClipperLib::Paths> level;
    for (Region& stretch : stretches)
        level.push_back(std::move(stretch.paths));
    while (level.size() > 1) {
        std::vector<ClipperLib::Paths> next;
        for (size_t k = 0; k + 1 < level.size(); k += 2) {
            ClipperLib::Paths both = std::move(level[k]);
            both.insert(both.end(), level[k + 1].begin(), level[k + 1].end());
            next.push_back(counter.run(ClipperLib::ctUnion, both));
        }
        if (level.size() % 2 == 1)
            next.push_back(std::move(level.back()));
        level.swap(next);
    }
    return counter.ok ? std::optional<double>(areaOf(level.front())) : std::nullopt;
}

} // namespace

namespace TrackVolume {

std::optional<double> expectedVolume(const QList<RouteSegment>& all, Work* work)
{
    const QList<RouteSegment> segments = RoutingManager::withoutZeroLength(all);
    Grid grid;
    for (const RouteSegment& s : segments)
        if (s.width > 0.0)
            grid.unit = std::min(grid.unit, std::max(s.width * 1e-6, 1e-12));
    std::vector<Prism> prisms;
    for (int i = 0; i < segments.size(); ++i) {
        const RouteSegment& s = segments.at(i);
        const double half = s.width * 0.5;
        if (s.type == RouteSegment::Vertical) {
            const double x = s.start.X(), y = s.start.Y();
            addPrism(prisms, {grid.at(x - half, y - half), grid.at(x + half, y - half), grid.at(x + half, y + half),
                              grid.at(x - half, y + half)},
                     std::min(s.start.Z(), s.end.Z()), std::max(s.start.Z(), s.end.Z()));
            continue;
        }
        if (s.start.Z() != s.end.Z())
            return std::nullopt;
        const double dx = s.end.X() - s.start.X(), dy = s.end.Y() - s.start.Y();
        const double length = std::hypot(dx, dy);
        const double nx = -dy / length * half, ny = dx / length * half;
        addPrism(prisms,
                 {grid.at(s.start.X() - nx, s.start.Y() - ny), grid.at(s.end.X() - nx, s.end.Y() - ny),
                  grid.at(s.end.X() + nx, s.end.Y() + ny), grid.at(s.start.X() + nx, s.start.Y() + ny)},
                 s.start.Z(), s.start.Z() + s.height);
        if (i + 1 < segments.size() && bendHasRound(s, segments.at(i + 1)))
            addPrism(prisms, disc(grid, s.end.X(), s.end.Y(), half), s.end.Z(), s.end.Z() + s.height);
    }
    for (const Prism& prism : prisms)
        if (!std::isfinite(prism.zLow) || !std::isfinite(prism.zHigh))
            return std::nullopt;
    // The bands of heights swept from the bottom up: a piece stands in the bands from its foot
    // to its top, so each band reads only the pieces standing there, in the track's order.
    std::vector<size_t> byLow, byHigh;
    for (size_t i = 0; i < prisms.size(); ++i)
        if (prisms[i].zHigh > prisms[i].zLow)
            byLow.push_back(i);
    byHigh = byLow;
    std::sort(byLow.begin(), byLow.end(), [&](size_t a, size_t b) { return prisms[a].zLow < prisms[b].zLow; });
    std::sort(byHigh.begin(), byHigh.end(), [&](size_t a, size_t b) { return prisms[a].zHigh < prisms[b].zHigh; });
    Work own;
    Counter counter{work ? *work : own};
    std::set<size_t> standing;
    double volume = 0.0;
    size_t rising = 0, ending = 0;
    const auto nextLow = [&] { return rising < byLow.size() ? prisms[byLow[rising]].zLow : HUGE_VAL; };
    while (ending < byHigh.size()) {
        const double z0 = std::min(nextLow(), prisms[byHigh[ending]].zHigh);
        for (; rising < byLow.size() && prisms[byLow[rising]].zLow == z0; ++rising)
            standing.insert(byLow[rising]);
        for (; ending < byHigh.size() && prisms[byHigh[ending]].zHigh == z0; ++ending)
            standing.erase(byHigh[ending]);
        if (standing.empty())
            continue;
        const double z1 = std::min(nextLow(), prisms[byHigh[ending]].zHigh);
        std::vector<const ClipperLib::Path*> outlines;
        outlines.reserve(standing.size());
        for (const size_t i : standing)
            outlines.push_back(&prisms[i].outline);
        const std::optional<double> area = unitedArea(outlines, counter);
        if (!area)
            return std::nullopt;
        volume += *area * grid.unit * grid.unit * (z1 - z0);
    }
    return volume;
}

double allowance(const QList<RouteSegment>& all, double expected)
{
    const QList<RouteSegment> segments = RoutingManager::withoutZeroLength(all);
    // Legs pass over points a twenty-thousandth of the width off their line.
    double allowed = 2e-4 * expected;
    for (int i = 0; i + 1 < segments.size(); ++i) {
        const RouteSegment& s = segments.at(i);
        if (bendHasRound(s, segments.at(i + 1)))
            allowed += M_PI * s.width * s.height * std::min(0.01, s.width / 80.0);
    }
    return allowed;
}

QString faultOf(const QList<RouteSegment>& segments, const TopoDS_Shape& solid)
{
    if (RoutingManager::withoutZeroLength(segments).isEmpty())
        return QString();
    if (solid.IsNull())
        return QCoreApplication::translate("RoutingManager", "no solid could be built");
    int solids = 0;
    for (TopExp_Explorer it(solid, TopAbs_SOLID); it.More(); it.Next())
        ++solids;
    if (solids == 0)
        return QCoreApplication::translate("RoutingManager", "it holds no closed solid");
    if (solids != 1)
        return QCoreApplication::translate("RoutingManager", "it comes out as %n separate solid(s)", nullptr, solids);
    const std::optional<double> expected = expectedVolume(segments);
    if (!expected)
        return QString();
    const double volume = OccUtils::guardedCall(-1.0, "TrackVolume::faultOf", [&solid] { return volumeOf(solid); });
    if (std::abs(volume - *expected) <= allowance(segments, *expected))
        return QString();
    return QCoreApplication::translate("RoutingManager", "it holds %1 mm³ of copper where its segments make %2 mm³")
        .arg(QString::number(volume, 'g', 6), QString::number(*expected, 'g', 6));
}

} // namespace TrackVolume
