/*
 * Welds nodes that lie within a tolerance of one another, using a hashed grid of cells, and then
 * drops the triangles that the merge leaves without area. Triangles repeated on the same three
 * nodes are folded into one triangle carrying a signed count in repeats. Triangles are also
 * grouped by the sides they share, and groups whose counts differ are expanded back into single
 * copies. The repeats vector stays parallel to triangles: leaveOutRepeats writes it, while
 * sideGroups and copiesWhereRepeatsDiffer read it together with the triangles.
 */
#include "import/stlmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <climits>
#include <limits>
#include <numeric>
#include <utility>

namespace {

using Cell = std::array<std::int64_t, 3>;

// Cell numbers saturate far out instead of overflowing: distant nodes then share a cell,
// which only costs comparisons, never a wrong merge.
std::int64_t cellIndex(double coordinate, double size)
{
    // A NaN coordinate fails both comparisons below and lands on the lowest cell. The limit stays
    // under the largest int64, about 9.2e18, so the casts cannot overflow.
    const double c = std::floor(coordinate / size);
    constexpr double limit = 4.0e18;
    if (!(c > -limit))
        return -std::int64_t(limit);
    if (!(c < limit))
        return std::int64_t(limit);
    return std::int64_t(c);
}

// Unsigned arithmetic: wrapping is defined, and huge cell numbers must hash, not overflow.
std::uint64_t cellHash(const Cell& c)
{
    // Only the low bits pick a slot, so the closing shift folds the high bits of the mixed cell
    // numbers into them.
    std::uint64_t h = std::uint64_t(c[0]) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(c[1]) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= std::uint64_t(c[2]) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

// Open-addressing table from a cell to the first kept node in it; the other kept nodes of
// the cell follow through next.
class CellTable
{
public:
    // The slot count is a power of two, so a mask replaces the modulo, and it is at least twice
    // the node count, so an empty slot always ends a probe. For example, expected 100 gives 256
    // slots.
    explicit CellTable(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < 2 * expected)
            size *= 2;
        m_slots.assign(size, -1);
        m_cells.reserve(expected);
    }

    // The first node of the cell, or -1.
    int find(const Cell& cell) const
    {
        // Linear probing. Entries are never removed, so an empty slot proves the cell absent.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = cellHash(cell) & mask;; i = (i + 1) & mask) {
            const int entry = m_slots[i];
            if (entry < 0)
                return -1;
            if (m_cells[std::size_t(entry)].cell == cell)
                return m_cells[std::size_t(entry)].head;
        }
    }

    // Makes node the first of its cell and returns the one it displaced (or -1).
    int push(const Cell& cell, int node)
    {
        // The displaced head is stored by the caller in next[node], so each cell's nodes form a
        // list, newest first.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = cellHash(cell) & mask;; i = (i + 1) & mask) {
            int& entry = m_slots[i];
            if (entry < 0) {
                entry = int(m_cells.size());
                m_cells.push_back({cell, node});
                return -1;
            }
            if (m_cells[std::size_t(entry)].cell == cell)
                return std::exchange(m_cells[std::size_t(entry)].head, node);
        }
    }

private:
    struct Entry
    {
        Cell cell;
        int head;
    };
    std::vector<int> m_slots;
    std::vector<Entry> m_cells;
};

} // namespace

StlWeld weldStlMesh(StlMesh& mesh, double tolerance, const Message_ProgressRange& progress)
{
    StlWeld weld;
    // A zero, negative, NaN or infinite tolerance merges nothing and leaves the mesh as it was.
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        return weld;
    const std::size_t count = mesh.nodes.size();
    std::vector<char> used(count, 0);
    for (const auto& t : mesh.triangles)
        for (const int n : t)
            used[std::size_t(n)] = 1;

    // Cells at least twice the tolerance wide: a node's neighbours within the tolerance then
    // lie in the 2 x 2 x 2 block of cells on the side of the cell it is nearest to. Wider
    // where the tolerance is tiny against the coordinates, so that cell numbers stay far
    // from saturating (saturated cells would pile distant nodes into one list).
    double reach = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        if (used[i])
            reach = std::max({reach, std::abs(mesh.nodes[i].X()), std::abs(mesh.nodes[i].Y()),
                              std::abs(mesh.nodes[i].Z())});
    // For example, a tolerance of 1e-6 with coordinates reaching 1e12 gives cells 1e-3 wide, not
    // 2e-6.
    const double size = std::max(2.0 * tolerance, reach * 1e-15);
    const double tol2 = tolerance * tolerance;
    std::vector<int> target(count, -1);
    std::vector<int> next(count, -1);
    CellTable table(count);
    StlLoopProgress loop(progress, count, 16384);
    for (std::size_t i = 0; i < count; ++i) {
        // The triangles are rewritten only after this loop, so cancelling here changes nothing.
        if (!loop.next())
            return StlWeld(); // cancelled: the mesh is left as it was
        if (!used[i])
            continue;
        const gp_XYZ& p = mesh.nodes[i];
        const Cell cell{cellIndex(p.X(), size), cellIndex(p.Y(), size), cellIndex(p.Z(), size)};
        Cell step;
        for (int k = 0; k < 3; ++k) {
            // This is the fraction of the cell the coordinate has crossed. For example, with size
            // 2, tolerance 1 and x 4.3, the fraction is 0.15, so the step is -1. The neighbours
            // reach from 3.3 to 5.3, which covers cells 1 and 2 only.
            const double inCell = p.Coord(k + 1) / size - std::floor(p.Coord(k + 1) / size);
            step[std::size_t(k)] = inCell < 0.5 ? -1 : 1;
        }
        int found = -1;
        // Corner 0 is the node's own cell. Each bit of corner moves one axis to the near
        // neighbour. The search stops at the first node found within the tolerance, which is not
        // always the nearest.
        for (int corner = 0; corner < 8 && found < 0; ++corner) {
            Cell c = cell;
            for (int k = 0; k < 3; ++k)
                if (corner & (1 << k))
                    c[std::size_t(k)] += step[std::size_t(k)];
            for (int j = table.find(c); j >= 0 && found < 0; j = next[std::size_t(j)])
                if ((mesh.nodes[std::size_t(j)] - p).SquareModulus() <= tol2)
                    found = j;
        }
        // Only nodes kept as themselves enter the table, so every target maps to itself. One
        // remapping of the triangles is therefore enough.
        if (found >= 0) {
            target[i] = found;
            ++weld.mergedNodes;
        } else {
            target[i] = int(i);
            next[i] = table.push(cell, int(i));
        }
    }

    // Triangles whose corners merged have no area left.
    std::size_t kept = 0;
    // The triangles are compacted in place. kept never passes the triangle being read, so no
    // unread entry is overwritten.
    for (const auto& t : mesh.triangles) {
        const std::array<int, 3> w{target[std::size_t(t[0])], target[std::size_t(t[1])], target[std::size_t(t[2])]};
        if (w[0] == w[1] || w[1] == w[2] || w[2] == w[0]) {
            ++weld.droppedTriangles;
            continue;
        }
        mesh.triangles[kept++] = w;
    }
    mesh.triangles.resize(kept);
    return weld;
}

int leaveOutRepeats(StlMesh& mesh)
{
    const std::size_t count = mesh.triangles.size();
    struct Key
    {
        std::array<int, 3> nodes; // ascending
        int triangle;
    };
    // The nodes are sorted so that every ordering of the same three nodes gives the same key.
    std::vector<Key> keys(count);
    for (std::size_t t = 0; t < count; ++t) {
        keys[t] = {mesh.triangles[t], int(t)};
        std::sort(keys[t].nodes.begin(), keys[t].nodes.end());
    }
    // Ties fall back to the triangle index, so firstUp and firstDown below are the earliest in
    // file order.
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.nodes != b.nodes ? a.nodes < b.nodes : a.triangle < b.triangle; });
    // Whether the triangle runs its nodes in ascending order, turned round.
    const auto ascending = [&mesh](int t) {
        // For example, (2,5,9), (5,9,2) and (9,2,5) count as up, while (2,9,5) counts as down.
        const auto& n = mesh.triangles[std::size_t(t)];
        return (n[0] < n[1] && n[1] < n[2]) || (n[1] < n[2] && n[2] < n[0]) || (n[2] < n[0] && n[0] < n[1]);
    };
    const auto repeatsOf = [&mesh](int t) { return mesh.repeats.empty() ? 1 : mesh.repeats[std::size_t(t)]; };
    std::vector<int> kept(count, 0); // how often each triangle kept stands for itself
    int leftOut = 0;
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && keys[j].nodes == keys[i].nodes)
            ++j;
        // For example, two up and one down, each held once, give net 1. The earliest up triangle
        // is kept with count 1, and two are left out.
        int net = 0;
        int firstUp = -1, firstDown = -1;
        for (std::size_t k = i; k < j; ++k) {
            const int t = keys[k].triangle;
            const bool up = ascending(t);
            net += up ? repeatsOf(t) : -repeatsOf(t);
            int& first = up ? firstUp : firstDown;
            if (first < 0)
                first = t;
        }
        if (net > 0) {
            kept[std::size_t(firstUp)] = net;
        } else if (net < 0) {
            kept[std::size_t(firstDown)] = -net;
        } else {
            // When the counts cancel, the earliest triangle each way is kept, each with count 1.
            kept[std::size_t(firstUp)] = 1;
            kept[std::size_t(firstDown)] = 1;
        }
        leftOut += int(j - i) - (net == 0 ? 2 : 1);
        i = j;
    }
    // Every group was a single triangle held once, so nothing needs compacting.
    if (leftOut == 0 && std::all_of(kept.begin(), kept.end(), [](int n) { return n == 1; })) {
        mesh.repeats.clear();
        return 0;
    }
    // Survivors keep their file order, and kept is reused as their counts.
    std::size_t at = 0;
    bool once = true;
    for (std::size_t t = 0; t < count; ++t) {
        if (kept[t] == 0)
            continue;
        mesh.triangles[at] = mesh.triangles[t];
        kept[at++] = kept[t];
        once = once && kept[t] == 1;
    }
    mesh.triangles.resize(at);
    kept.resize(at);
    if (once)
        mesh.repeats.clear();
    else
        mesh.repeats = std::move(kept);
    return leftOut;
}

std::vector<int> sideGroups(const StlMesh& mesh, int& count)
{
    const std::size_t triangles = mesh.triangles.size();
    std::vector<int> parent(triangles);
    std::iota(parent.begin(), parent.end(), 0);
    // Path halving: each step points a node at its grandparent, which keeps the trees shallow.
    const auto root = [&parent](int t) {
        while (parent[std::size_t(t)] != t)
            t = parent[std::size_t(t)] = parent[std::size_t(parent[std::size_t(t)])];
        return t;
    };
    struct Side
    {
        int low, high, triangle;
    };
    std::vector<Side> sides;
    sides.reserve(3 * triangles);
    for (std::size_t t = 0; t < triangles; ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const int a = mesh.triangles[t][k], b = mesh.triangles[t][(k + 1) % 3];
            sides.push_back({std::min(a, b), std::max(a, b), int(t)});
        }
    // Equal node pairs end up next to one another. Joining each side with the one before it links
    // every triangle on that side, so a triangle is linked to a neighbour through a shared side
    // but not through a lone shared node.
    std::sort(sides.begin(), sides.end(), [](const Side& x, const Side& y) {
        return x.low != y.low ? x.low < y.low : x.high != y.high ? x.high < y.high : x.triangle < y.triangle;
    });
    for (std::size_t i = 1; i < sides.size(); ++i)
        if (sides[i].low == sides[i - 1].low && sides[i].high == sides[i - 1].high)
            parent[std::size_t(root(sides[i].triangle))] = root(sides[i - 1].triangle);
    // Numbered in the order of their first triangles.
    std::vector<int> number(triangles, -1), group(triangles);
    // Groups are numbered in the order of their first triangles, and count ends as the number of
    // groups.
    count = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        int& n = number[std::size_t(root(int(t)))];
        if (n < 0)
            n = count++;
        group[t] = n;
    }
    return group;
}

bool copiesWhereRepeatsDiffer(const StlMesh& mesh, StlMesh& copies)
{
    // Empty repeats means every triangle is held once, so no group can differ. Otherwise repeats
    // must hold one entry per triangle.
    if (mesh.repeats.empty())
        return false;
    int count = 0;
    const std::vector<int> group = sideGroups(mesh, count);
    // least starts at INT_MAX and most at 0, so each group's real range replaces them.
    std::vector<int> least(std::size_t(count), INT_MAX), most(std::size_t(count), 0);
    for (std::size_t t = 0; t < group.size(); ++t) {
        least[std::size_t(group[t])] = std::min(least[std::size_t(group[t])], mesh.repeats[t]);
        most[std::size_t(group[t])] = std::max(most[std::size_t(group[t])], mesh.repeats[t]);
    }
    const auto unequal = [&](std::size_t t) { return least[std::size_t(group[t])] != most[std::size_t(group[t])]; };
    bool any = false;
    for (std::size_t t = 0; t < group.size() && !any; ++t)
        any = unequal(t);
    if (!any)
        return false;
    // For example, a group counting {2,2,1} is unequal. Its triangles counted 2 are pushed twice
    // with count 1, and its triangle counted 1 is pushed once. A group counting {3,3} is copied
    // once, keeping count 3.
    copies.nodes = mesh.nodes;
    copies.triangles.clear();
    copies.repeats.clear();
    for (std::size_t t = 0; t < group.size(); ++t)
        for (int k = 0; k < (unequal(t) ? mesh.repeats[t] : 1); ++k) {
            copies.triangles.push_back(mesh.triangles[t]);
            copies.repeats.push_back(unequal(t) ? 1 : mesh.repeats[t]);
        }
    return true;
}
