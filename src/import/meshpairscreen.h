// The first screen of the pairs of triangles a grid cell lists: the pairs whose boxes meet, less
// those their nodes tell apart. Built twice, for eight floats at once where the processor has
// them and portably elsewhere; both keep the same pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CellListing
{
    // Per listed triangle, axis by axis: its box (low x, y, z, high x, y, z) in floats, its nodes,
    // and which of them (bit k: node k) lie in this cell. Past the end, boxes that meet nothing,
    // so that eight can be read from any listed triangle on.
    std::vector<float> box[6];
    std::vector<int> node[3];
    std::vector<int> nodesHere;

    // Keeps room for this many triangles; their values are to be set.
    void resize(std::size_t size);
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size = 0;
};

struct ScreenedPairs
{
    // For each row x screened, the listed triangles y > x kept with it, in order:
    // others[rowEnd[x - 1] .. rowEnd[x]) (from 0 for the first row).
    std::vector<std::uint32_t> rowEnd;
    std::vector<int> others;
    std::vector<std::int32_t> masks; // the portable screen's, one a triangle
};

// Whether this processor runs the wide screen.
bool widePairScreens();

// Screens the rows from `from` on while their pairs fit in `most` (at least one row is taken
// whatever its length) and returns the row after the last screened. A pair is kept when the
// boxes meet and the triangles share no side, and, sharing a node, when this cell holds it.
int screenPairs(const CellListing& listed, int from, std::size_t most, ScreenedPairs& out,
                bool wide = widePairScreens());
