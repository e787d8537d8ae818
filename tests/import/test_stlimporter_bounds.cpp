// The import's work follows what the mesh holds: the grid's cells follow the triangles (long spikes,
// a fine shell beside a coarse one), copies of a shell are one, a union or a sewing past what a
// part needs is refused before it starts, and what cannot be checked in full is said. Every bound
// here is a count of work, never a time.
#include "meshfixtures.h"
#include "meshshapes.h"

#include "import/meshgrid.h"
#include "import/meshwindingvolume.h"
#include "import/stlimporter.h"
#include "import/stlmesh.h"

#include <Bnd_Box.hxx>
#include <Message_ProgressIndicator.hxx>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

using namespace MeshFixtures;

namespace {

class StlBoundsTest : public PartFileTest
{
protected:
    QString written(const QString& name, const MeshShapes::Soup& soup)
    {
        const QString stl = path(name + ".stl");
        EXPECT_TRUE(MeshShapes::writeBinaryStl(stl, soup));
        return stl;
    }
};

StlMesh meshOf(const MeshShapes::Soup& soup)
{
    StlMesh mesh;
    std::map<std::tuple<double, double, double>, int> index;
    for (const auto& t : soup) {
        std::array<int, 3> tri;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto [it, added] =
                index.emplace(std::make_tuple(t[k].X(), t[k].Y(), t[k].Z()), int(mesh.nodes.size()));
            if (added)
                mesh.nodes.push_back(t[k]);
            tri[k] = it->second;
        }
        mesh.triangles.push_back(tri);
    }
    return mesh;
}

// The pairs of triangles the grid's cells list together, per triangle: the self-crossing check's work.
double pairsPerTriangle(const MeshShapes::Soup& soup)
{
    const StlMesh mesh = meshOf(soup);
    const MeshGrid grid(mesh, 0.0);
    double pairs = 0.0;
    for (std::size_t c = 0; c < grid.cellCount(); ++c)
        pairs += 0.5 * double(grid.size(c)) * double(grid.size(c) > 0 ? grid.size(c) - 1 : 0);
    return pairs / double(mesh.triangles.size());
}

MeshShapes::Soup joined(MeshShapes::Soup a, const MeshShapes::Soup& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

MeshShapes::Soup times(const MeshShapes::Soup& soup, int count)
{
    MeshShapes::Soup all;
    all.reserve(soup.size() * std::size_t(count));
    for (int i = 0; i < count; ++i)
        all.insert(all.end(), soup.begin(), soup.end());
    return all;
}

// count triangles of corners at random (seed) in a cube of 10,000 steps a side.
MeshShapes::Soup heapOf(int count, unsigned seed, double step)
{
    const auto next = [&seed, step] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 10000) * step;
    };
    MeshShapes::Soup heap;
    for (int i = 0; i < count; ++i)
        heap.push_back({gp_XYZ(next(), next(), next()), gp_XYZ(next(), next(), next()), gp_XYZ(next(), next(), next())});
    return heap;
}

// Copies of a cube of 10 mm, two of their facets' points moved: sewing those faces lying on one
// another recursed through their every order.
MeshShapes::Soup copiesWithAFacetMoved(int count)
{
    MeshShapes::Soup copies = times(MeshShapes::box({0, 0, 0}, {10, 10, 10}), count);
    copies[5][1].SetY(-2560.0);
    copies[17][2].SetY(11.25);
    return copies;
}

// A cone of the given sides on the unit disc, 10 high: every side meets at its tip, and every
// triangle of its base at its centre.
MeshShapes::Soup cone(int sides)
{
    MeshShapes::Soup soup;
    const gp_XYZ tip(0, 0, 10), centre(0, 0, 0);
    for (int k = 0; k < sides; ++k) {
        const double a = 2.0 * M_PI * k / sides, b = 2.0 * M_PI * (k + 1) / sides;
        const gp_XYZ p(std::cos(a), std::sin(a), 0), q(std::cos(b), std::sin(b), 0);
        soup.push_back({p, q, tip});
        soup.push_back({q, p, centre});
    }
    return soup;
}

// The automatic sewing tolerance of the mesh's box.
double toleranceOf(const StlMesh& mesh)
{
    Bnd_Box box;
    for (const gp_XYZ& p : mesh.nodes)
        box.Add(gp_Pnt(p));
    return StlImporter::automaticSewingTolerance(box);
}

// Cancels from its nth poll on, and counts the polls after.
class CancelAfter : public Message_ProgressIndicator
{
public:
    explicit CancelAfter(int polls) : m_left(polls) {}
    Standard_Boolean UserBreak() override
    {
        if (m_left > 0) {
            --m_left;
            return false;
        }
        ++m_after;
        return true;
    }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
    int pollsAfterCancel() const { return m_after - 1; }

private:
    int m_left;
    int m_after = 0;
};

} // namespace

// The cells follow the triangles: a sphere with a long spike on every face, or a fine sphere beside
// a coarse one far away, costs about what a plain sphere of as many triangles does, where cells
// sized from the whole mesh's mean side made the check go quadratic (53 s for 61,440 spiked
// triangles). Each imports as a checked solid.
TEST_F(StlBoundsTest, GridWorkFollowsTheTrianglesNotTheirExtent)
{
    const MeshShapes::Soup plain = MeshShapes::spikedSphere(4, 10.0, 0.5);
    const MeshShapes::Soup fine = MeshShapes::spikedSphere(4, 10.0, 0.05);
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
        MeshShapes::Soup reference; // as many triangles, plainly laid out
        double most;                // times the reference's pairs per triangle
    } rows[] = {
        {"spiked sphere", MeshShapes::spikedSphere(4), plain, 8.0},
        {"fine sphere beside a coarse one", joined(fine, MeshShapes::moved(MeshShapes::spikedSphere(0, 300.0, 0.0), gp_XYZ(600, 0, 0))),
         fine, 2.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LE(pairsPerTriangle(row.mesh), row.most * pairsPerTriangle(row.reference));
        const StlImportResult r = StlImporter::importStl(written(row.name, row.mesh));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.solidBuilt && r.valid);
        EXPECT_FALSE(r.crossingUnchecked);
        EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    }
}

// The grid's filing stops a split as soon as it passes its listings: triangles lying on one
// another were each placed in every cell their shape comes to before the split was found too
// large (a million copies of one triangle, or a million in a box of 2 µm, filled 4 GB of
// placements and ended out of memory), and splits given up cost their placements again at every
// level. A plain sphere is filed whole within the bound.
TEST_F(StlBoundsTest, GridFilingStaysWithinItsListings)
{
    const int count = 20000;
    MeshShapes::Soup copies(std::size_t(count), {gp_XYZ(0, 0, 0), gp_XYZ(5, 0, 0), gp_XYZ(0, 5, 0)});
    const MeshShapes::Soup heap = heapOf(count, 11, 2e-7);
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
        bool whole; // every cell split as its triangles ask
    } rows[] = {
        {"one triangle 20,000 times", copies, false},
        {"20,000 triangles in a box of 2 µm", heap, false},
        {"a sphere of 20,000 triangles", MeshShapes::nearWeldedSphere(count), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StlMesh mesh = meshOf(row.mesh);
        const std::size_t listings = 64 * mesh.triangles.size() + 4096;
        const MeshGrid grid(mesh, 1e-4);
        EXPECT_EQ(grid.complete(), row.whole);
        EXPECT_LE(grid.listingCount(), listings);
        // Past the bound by one triangle's cells at most.
        EXPECT_LE(grid.placements(), 2 * listings + 4 * mesh.triangles.size());
    }
}

// A triangle the grid files by its box is listed by the cell holding any point of that box: the
// self-crossing search tries a pair only in the cell holding the lowest corner of where their
// boxes overlap.
TEST_F(StlBoundsTest, CellHoldingAnyPointOfABoxListsItsTriangle)
{
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
    } rows[] = {
        {"torus knot with slivers", MeshShapes::torusKnot(20000, true)},
        {"fine sphere beside a coarse one",
         joined(MeshShapes::spikedSphere(4, 10.0, 0.05), MeshShapes::moved(MeshShapes::spikedSphere(0, 300.0, 0.0), gp_XYZ(600, 0, 0)))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StlMesh mesh = meshOf(row.mesh);
        const MeshGrid grid(mesh, 0.0);
        std::size_t byBox = 0, missed = 0;
        for (int t = 0; t < int(mesh.triangles.size()); ++t) {
            if (!grid.listedByBox(t))
                continue;
            ++byBox;
            const MeshGrid::Box box = grid.boxOf(t);
            for (int corner = 0; corner < 9; ++corner) {
                // The box's eight corners and its centre.
                gp_XYZ p;
                for (int i = 0; i < 3; ++i)
                    p.SetCoord(i + 1, corner == 8 ? 0.5 * (box.low[std::size_t(i)] + box.high[std::size_t(i)])
                                                  : (corner >> i & 1 ? box.high : box.low)[std::size_t(i)]);
                const int cell = grid.cellAt(p);
                missed += cell < 0 || std::find(grid.begin(std::size_t(cell)), grid.end(std::size_t(cell)), t) == grid.end(std::size_t(cell));
            }
        }
        EXPECT_GT(byBox, mesh.triangles.size() / 2);
        EXPECT_EQ(missed, 0u);
    }
}

// Triangles that repeat another on the same corners are left out on reading, before any grid or
// shell, and the one kept counts as often as the file holds it, those run the other way taken
// off: a slicer fills where the count of turns is not zero, so a cube twice around a void facing
// inward is filled (its filament is the plain cube's). A million copies of one triangle took
// 138 s and 4.2 GB before ending out of memory; 100 copies of a cube 99 s and 2 GB of booleans.
// Where a group of triangles sharing sides repeats unequally (two copies of a cube and one cube
// on it), each counts by its copies. Nodes welded into one make triangles repeat too.
TEST_F(StlBoundsTest, TrianglesThatRepeatAreLeftOutAndCounted)
{
    const MeshShapes::Soup cube = MeshShapes::box({0, 0, 0}, {10, 10, 10});
    const MeshShapes::Soup triangle = {{gp_XYZ(0, 0, 0), gp_XYZ(5, 0, 0), gp_XYZ(0, 5, 0)}};
    const MeshShapes::Soup outer = MeshShapes::box({0, 0, 0}, {20, 20, 20});
    const MeshShapes::Soup void10 = MeshShapes::box({5, 5, 5}, {10, 10, 10}, true);
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
        std::size_t kept; // triangles the reading keeps
        int leftOut;
        double volume; // 0: an open sheet of one face
    } rows[] = {
        {"one triangle twice", times(triangle, 2), 1, 1, 0.0},
        {"one triangle 100,000 times", times(triangle, 100000), 1, 99999, 0.0},
        {"100 copies of a cube", times(cube, 100), 12, 1188, 1000.0},
        // Each triangle three times one way and once the other counts twice.
        {"three copies of a cube facing out, one facing in", joined(times(cube, 3), MeshShapes::box({0, 0, 0}, {10, 10, 10}, true)), 12, 36, 1000.0},
        {"a cube twice around a void", joined(times(outer, 2), void10), 24, 12, 8000.0},
        {"a cube once around a void", joined(outer, void10), 24, 0, 7000.0},
        // The face between them: twice up, once down.
        {"two copies of a cube and a cube on it", joined(times(cube, 2), MeshShapes::box({0, 0, 10}, {10, 10, 10})), 22, 14, 2000.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString stl = written(row.name, row.mesh);
        StlImportResult read;
        StlMesh mesh;
        ASSERT_TRUE(readStlMesh(stl, read, mesh));
        EXPECT_EQ(mesh.triangles.size(), row.kept);
        EXPECT_EQ(read.repeatedTriangleCount, row.leftOut);
        const StlImportResult r = StlImporter::importStl(stl);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.repeatedTriangleCount, row.leftOut);
        EXPECT_EQ(r.warning.endsWith(QStringLiteral("%1 triangle(s) repeating another on the same corners were left "
                                                    "out; the one kept counts as often as the file holds it.")
                                         .arg(row.leftOut)),
                  row.leftOut > 0)
            << r.warning.toStdString();
        if (row.volume == 0.0) {
            EXPECT_FALSE(r.closed);
            EXPECT_EQ(r.faceCount, 1);
            continue;
        }
        EXPECT_TRUE(r.solidBuilt && r.valid);
        EXPECT_EQ(TestSupport::countOf(r.shape, TopAbs_SOLID), 1);
        EXPECT_NEAR(TestSupport::volumeOf(r.shape), row.volume, 1e-6 * row.volume);
    }

    // Copies a hair apart are welded into one on the same nodes: their triangles then repeat.
    const StlImportResult welded =
        StlImporter::importStl(written("welded", joined(cube, MeshShapes::moved(cube, gp_XYZ(1e-6, 0, 0)))));
    ASSERT_TRUE(welded.ok) << welded.error.toStdString();
    EXPECT_EQ(welded.repeatedTriangleCount, 12);
    EXPECT_NEAR(TestSupport::volumeOf(welded.shape), 1000.0, 1e-3);
}

// Shells crossing one another in many places split into cells faster than their number grows:
// past a count of crossings the union is refused before any boolean, with no solid and a message
// naming the count passed; a few are united. Two teeth of thin strips crossing once split a few
// triangles along hundreds of others, whose booleans grow with the square of that (16,000
// triangles took 85 s); finer still, the search for crossings gives up, and the union went on
// uncounted to 2.35 GB.
TEST_F(StlBoundsTest, ShellsThatCrossAreUnitedWithinBounds)
{
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
        double volume;     // 0: not united
        const char* count; // not united: what passed its limit
    } rows[] = {
        // Three teeth along x crossing three along y: 9 crossings, each 1 x 1 x 0.5 shared.
        {"teeth crossing in 9 places", MeshShapes::crossingTeeth(3), 36.0 - 4.5, ""},
        {"two teeth of 100 strips a side crossing once", MeshShapes::crossingTeeth(1, 100), 4.0 - 0.5, ""},
        {"teeth crossing in 400 places", MeshShapes::crossingTeeth(20), 0.0, "pairs of shells"},
        {"two teeth of 300 strips a side crossing once", MeshShapes::crossingTeeth(1, 300), 0.0, "pairs of faces"},
        {"two teeth of 1,400 strips a side crossing once, past the search", MeshShapes::crossingTeeth(1, 1400), 0.0,
         "pairs of faces"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StlImportResult r = StlImporter::importStl(written(row.name, row.mesh));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.copiedShellCount, 0);
        if (row.volume > 0.0) {
            EXPECT_TRUE(r.solidBuilt && r.valid);
            EXPECT_FALSE(r.shellsUncombined);
            EXPECT_EQ(TestSupport::countOf(r.shape, TopAbs_SOLID), 1);
            EXPECT_NEAR(TestSupport::volumeOf(r.shape), row.volume, 1e-6 * row.volume);
            continue;
        }
        EXPECT_TRUE(r.shellsUncombined);
        const bool shells = std::strcmp(row.count, "pairs of shells") == 0;
        EXPECT_GT(shells ? r.unitedShellPairs : r.unitedFacePairs, 0);
        EXPECT_EQ(shells ? r.unitedFacePairs : r.unitedShellPairs, 0);
        EXPECT_FALSE(r.solidBuilt);
        EXPECT_EQ(TestSupport::countOf(r.shape, TopAbs_SOLID), 0);
        EXPECT_TRUE(r.warning.startsWith(QStringLiteral("The closed shells of the STL mesh cross one another in too "
                                                        "many places (%1 %2)")
                                             .arg(shells ? r.unitedShellPairs : r.unitedFacePairs)
                                             .arg(QLatin1String(row.count))))
            << r.warning.toStdString();
    }
}

// Where the triangles crowd about one point past what the bound lets the check try (a cone of
// 5,000 sides, every one meeting at its tip), the part is built and the check said unfinished;
// a heap of loose triangles crossing one another is refused before sewing, which would compare
// its sides with one another by the million. A plain open mesh is still sewn.
TEST_F(StlBoundsTest, WhatPassesTheBoundsIsSaid)
{
    const MeshShapes::Soup heap = heapOf(3000, 7, 1e-3);
    MeshShapes::Soup open = MeshShapes::nearWeldedSphere(2000);
    open.resize(open.size() / 2);

    const StlImportResult crowded = StlImporter::importStl(written("cone", cone(5000)));
    ASSERT_TRUE(crowded.ok) << crowded.error.toStdString();
    EXPECT_TRUE(crowded.solidBuilt && crowded.valid);
    EXPECT_TRUE(crowded.crossingUnchecked);
    EXPECT_TRUE(crowded.warning.startsWith("The triangles crowd so densely about some points that the check for a "
                                           "surface passing through itself was not finished"))
        << crowded.warning.toStdString();

    const StlImportResult refused = StlImporter::importStl(written("heap", heap));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.sewing.refused);
    EXPECT_GT(refused.sewing.nearPairs, StlSewingWork::mostNearPairs(refused.sewing.looseSides));
    EXPECT_EQ(refused.sewing.comparisons, 0);
    EXPECT_EQ(refused.error, QStringLiteral("The STL mesh is open along %1 side(s) crowded too closely together to be "
                                            "joined (%2 pairs of triangles lie near one another, where a mesh of this "
                                            "size allows %3): the file is too damaged to rebuild a part from it.")
                                 .arg(refused.sewing.looseSides)
                                 .arg(refused.sewing.nearPairs)
                                 .arg(StlSewingWork::mostNearPairs(refused.sewing.looseSides)));

    const StlImportResult sewn = StlImporter::importStl(written("open", open));
    ASSERT_TRUE(sewn.ok) << sewn.error.toStdString();
    EXPECT_GT(sewn.freeEdgeCount, 0);
}

// Sewing compares the sides of every face with those lying near them, and faces lying on one
// another make it recurse through their every order: four times the comparisons for each copy
// more of a cube whose facet was moved, and 100 copies ran for hours on a 60 KB file. Its
// comparisons are counted as it runs: past what the mesh's size allows it stops, the file is
// refused and the message names the count. An open part is sewn well within; the file of 100
// copies, read, is one cube and the moved facets, and is sewn at once.
TEST_F(StlBoundsTest, SewingStopsWithinItsCount)
{
    MeshShapes::Soup open = MeshShapes::nearWeldedSphere(4000);
    open.resize(open.size() / 2);
    const struct
    {
        const char* name;
        MeshShapes::Soup mesh;
        bool refused;
    } rows[] = {
        {"six copies of a cube, two facets moved", copiesWithAFacetMoved(6), true},
        {"half a sphere", open, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StlMesh mesh = meshOf(row.mesh);
        StlImportResult r;
        const bool sewn = sewStlMesh(mesh, toleranceOf(mesh), r);
        const long most = StlSewingWork::mostComparisons(long(mesh.triangles.size()));
        EXPECT_EQ(r.sewing.refused, row.refused);
        EXPECT_EQ(sewn, !row.refused) << r.error.toStdString();
        if (!row.refused) {
            EXPECT_GT(r.freeEdgeCount, 0);
            EXPECT_LE(r.sewing.comparisons, 16 * long(mesh.triangles.size()));
            continue;
        }
        // Stopped at the comparison that passed the bound: at most one face's sides more.
        EXPECT_GT(r.sewing.comparisons, most);
        EXPECT_LE(r.sewing.comparisons, most + 3 * long(mesh.triangles.size()));
        EXPECT_EQ(r.error, QStringLiteral("The STL mesh is open along %1 side(s) lying on one another so often that "
                                          "joining them was stopped after %2 comparisons of sides, more than a mesh "
                                          "of this size allows (%3): the file is too damaged to rebuild a part from "
                                          "it.")
                               .arg(r.sewing.looseSides)
                               .arg(r.sewing.comparisons)
                               .arg(most));
    }

    const StlImportResult imported = StlImporter::importStl(written("copies", copiesWithAFacetMoved(100)));
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    EXPECT_EQ(imported.repeatedTriangleCount, 1186);
    EXPECT_EQ(imported.faceCount, 14);
    EXPECT_LE(imported.sewing.comparisons, 16 * 1200);
}

// Cancel is heard at every comparison of the sewing: left to end alone, it ran on for hours on a
// core of its own after the import had returned.
TEST_F(StlBoundsTest, SewingHearsCancelAtEachComparison)
{
    const StlMesh mesh = meshOf(copiesWithAFacetMoved(6));
    constexpr int kPollsBeforeCancel = 5000;
    const opencascade::handle<CancelAfter> cancel = new CancelAfter(kPollsBeforeCancel);
    StlImportResult r;
    EXPECT_FALSE(sewStlFaces(mesh, toleranceOf(mesh), r, cancel->Start()));
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_FALSE(r.sewing.refused);
    EXPECT_GT(r.sewing.comparisons, 0);
    EXPECT_LE(cancel->pollsAfterCancel(), 1);
}

// Every input the fuzzer found slow, in memory or crashing is replayed here with its work
// counted against what its size allows (the replay in tests/fuzz only asks that it ends): the
// winding count's columns and the triangles tried against them, and the sewing's comparisons and
// pairs near one another. A cube of copies the fuzzer made, stretched to 100 m by 1 µm, cut its
// shadow into 2.6 million columns (5 s and 200 MB).
TEST_F(StlBoundsTest, FuzzRegressionsStayWithinTheirCounts)
{
    const QDir folder(QStringLiteral(VTQ_FUZZ_REGRESSIONS "/stl"));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.stl")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    constexpr long kAcross = 256;
    for (const QFileInfo& file : files) {
        SCOPED_TRACE(file.fileName().toStdString());
        StlImportResult read;
        StlMesh mesh;
        if (!readStlMesh(file.filePath(), read, mesh))
            continue;
        weldStlMesh(mesh, toleranceOf(mesh));
        leaveOutRepeats(mesh);
        const long triangles = long(mesh.triangles.size());
        WindingVolume bounds;
        if (windingVolumeBounds(mesh, bounds, int(kAcross)))
            expectWindingWorkWithin(bounds, kAcross, triangles);
        const StlImportResult r = StlImporter::importStl(file.filePath());
        EXPECT_LE(r.sewing.comparisons, StlSewingWork::mostComparisons(triangles) + 3 * triangles);
        EXPECT_LE(r.sewing.nearPairs, StlSewingWork::mostNearPairs(r.sewing.looseSides));
    }
}
