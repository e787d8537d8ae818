// The first screen of a grid cell's pairs, portable and wide, against the pairs worked out one by
// one: boxes meeting at a face, apart by a float's step, NaN, nodes shared by side and by corner.
#include "import/meshpairscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// One table row: how big a random cell to draw and how many pairs each screen call may hold.
struct Case
{
    const char* name;
    int size;
    std::size_t most; // pairs a screen may hold
    int nodes;        // the nodes the triangles are drawn from: fewer share more
    double nanShare;  // boxes with a NaN coordinate
};

// The same case and seed always give the same listing; box[k] holds the low bound on axis k and
// box[k + 3] the high one.
CellListing listing(const Case& c, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, 6), node(0, c.nodes - 1), here(0, 7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CellListing l;
    l.resize(std::size_t(c.size));
    for (std::size_t i = 0; i < std::size_t(c.size); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            // Few coordinates, so that faces meet exactly; some just past, by one float's step.
            const float low = float(coordinate(random)), high = low + float(coordinate(random) % 3);
            l.box[k][i] = low;
            l.box[k + 3][i] = unit(random) < 0.2 ? std::nextafter(high, -1.0f) : high;
        }
        // NaN makes every comparison on that bound false, so onebyone never keeps a pair with this
        // box.
        if (unit(random) < c.nanShare)
            l.box[std::size_t(random() % 6)][i] = std::numeric_limits<float>::quiet_NaN();
        // Three distinct nodes, which needs c.nodes of at least 3, or the loops below never end.
        int a = node(random), b = node(random), d = node(random);
        while (b == a)
            b = node(random);
        while (d == a || d == b)
            d = node(random);
        l.node[0][i] = a, l.node[1][i] = b, l.node[2][i] = d;
        // A three-bit mask, one bit per corner of triangle i.
        l.nodesHere[i] = here(random);
    }
    return l;
}

// Keeps a pair x < y when the boxes overlap or touch on all three axes and the triangles share no
// node. It also keeps one that shares a single node whose corner in x has its nodesHere bit set.
// For example, with the shared node at x's corner 1 and nodesHere[x] = 2, the pair is kept; two or
// more shared nodes drop it.
std::vector<std::pair<int, int>> onebyone(const CellListing& l)
{
    std::vector<std::pair<int, int>> pairs;
    for (int x = 0; x < int(l.size()); ++x)
        for (int y = x + 1; y < int(l.size()); ++y) {
            bool meet = true;
            for (std::size_t k = 0; k < 3; ++k)
                meet = meet && l.box[k][std::size_t(y)] <= l.box[k + 3][std::size_t(x)]
                    && l.box[k + 3][std::size_t(y)] >= l.box[k][std::size_t(x)];
            int shared = 0, hereOne = 0;
            for (std::size_t a = 0; a < 3; ++a)
                for (std::size_t b = 0; b < 3; ++b)
                    if (l.node[a][std::size_t(x)] == l.node[b][std::size_t(y)]) {
                        ++shared;
                        hereOne |= l.nodesHere[std::size_t(x)] >> a & 1;
                    }
            if (meet && (shared == 0 || (shared == 1 && hereOne)))
                pairs.emplace_back(x, y);
        }
    return pairs;
}

std::vector<std::pair<int, int>> screened(const CellListing& l, std::size_t most, bool wide)
{
    std::vector<std::pair<int, int>> pairs;
    ScreenedPairs out;
    // The last row has no later partner, so a single triangle runs no screen.
    for (int from = 0; from + 1 < int(l.size());) {
        const int to = screenPairs(l, from, most, out, wide);
        // A call that does not advance would loop here for ever.
        EXPECT_GT(to, from);
        // rowEnd is read by row number while k restarts at zero for each call, so each row's pairs
        // run from the previous row's end.
        std::size_t k = 0;
        for (int x = from; x < to; ++x)
            for (; k < out.rowEnd[std::size_t(x)]; ++k)
                pairs.emplace_back(x, out.others[k]);
        from = to;
    }
    return pairs;
}

TEST(MeshPairScreen, BothScreensKeepThePairsWorkedOutOneByOne)
{
    const Case cases[] = {
        {"one triangle", 1, 16, 3, 0.0},
        {"two, sharing nodes", 2, 16, 3, 0.0},
        {"less than eight", 7, 16, 5, 0.0},
        {"eight", 8, 16, 6, 0.0},
        {"nine", 9, 16, 8, 0.0},
        {"seventeen, many shared nodes", 17, 64, 8, 0.0},
        {"a cell's usual size", 130, 1 << 14, 200, 0.0},
        {"rows split over many screens", 130, 140, 60, 0.0},
        {"NaN in some boxes", 61, 1 << 14, 40, 0.15},
        {"long cell, bounded screens", 700, 2000, 900, 0.02},
    };
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const CellListing l = listing(c, seed);
            const auto expected = onebyone(l);
            // The whole list is compared, order included, so the screens must give the rows and
            // their partners in onebyone's ascending order.
            EXPECT_EQ(screened(l, c.most, false), expected);
            if (widePairScreens()) {
                EXPECT_EQ(screened(l, c.most, true), expected);
            }
        }
    // Where the wide screen is absent, the test reports a skip after the portable screen has been
    // checked.
    if (!widePairScreens())
        GTEST_SKIP() << "this processor has no wide screen: only the portable one was held to the pairs";
}

} // namespace
