/*
 * Screens the pairs of a cell's listed triangles that are worth testing for a crossing: for each
 * row x, the later triangles y whose box meets x's and whose nodes don't rule the pair out. The
 * listing keeps boxes and nodes as separate padded columns, so a row can be read eight at a time.
 * screenPairs walks rows from a given one, writing each row's kept pairs one after another into
 * out.others and each row's running end into out.rowEnd. It stops before a row that might not fit,
 * and the caller resumes from the row it returns. The narrow and wide screens apply the same box
 * and node tests.
 */
#include "import/meshpairscreen.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Read eight at a time from any row on.
constexpr std::size_t kPad = 8;

// Whether the pair's nodes leave it to try here: sharing a side, two triangles meet along it
// only or lie folded facing opposite ways; sharing one node, they are tried in the one cell
// holding it, which lists both.
inline bool nodesKeep(int n0, int n1, int n2, int here, int m0, int m1, int m2)
{
    // Each of s0, s1 and s2 is 1 where that node of x is also a node of y.
    const int s0 = (n0 == m0) | (n0 == m1) | (n0 == m2);
    const int s1 = (n1 == m0) | (n1 == m1) | (n1 == m2);
    const int s2 = (n2 == m0) | (n2 == m1) | (n2 == m2);
    const int shared = s0 + s1 + s2;
    if (shared >= 2)
        return false;
    // With one node shared, that node's bit in here decides: a shared n1 gives s1 << 1 = 2, so the
    // pair is kept only where bit 1 of here is set.
    return shared == 0 || ((s0 | s1 << 1 | s2 << 2) & here) != 0;
}

std::size_t screenRowNarrow(const CellListing& l, int x, std::int32_t* meets, int* out)
{
    const int size = int(l.size());
    const float *lx = l.box[0].data(), *ly = l.box[1].data(), *lz = l.box[2].data();
    const float *hx = l.box[3].data(), *hy = l.box[4].data(), *hz = l.box[5].data();
    // The boxes meeting x's, each told by a mask of every bit, then gathered without a branch:
    // which they are can't be foreseen.
    const float lxx = lx[x], lyx = ly[x], lzx = lz[x], hxx = hx[x], hyx = hy[x], hzx = hz[x];
    // meets[y] becomes -1 when the boxes overlap on all three axes, faces included, and 0
    // otherwise.
    for (int y = x + 1; y < size; ++y) {
        const std::int32_t inX = lx[y] <= hxx ? -1 : 0, inX2 = hx[y] >= lxx ? -1 : 0;
        const std::int32_t inY = ly[y] <= hyx ? -1 : 0, inY2 = hy[y] >= lyx ? -1 : 0;
        const std::int32_t inZ = lz[y] <= hzx ? -1 : 0, inZ2 = hz[y] >= lzx ? -1 : 0;
        meets[y] = inX & inX2 & inY & inY2 & inZ & inZ2;
    }
    std::size_t count = 0;
    // The compaction has no branch: y is written at out[count] every time, and count advances only
    // when meets[y] is -1, so out needs one slot past the kept ones.
    for (int y = x + 1; y < size; ++y) {
        out[count] = y;
        count -= std::size_t(std::ptrdiff_t(meets[y]));
    }
    const int n0 = l.node[0][std::size_t(x)], n1 = l.node[1][std::size_t(x)], n2 = l.node[2][std::size_t(x)];
    const int here = l.nodesHere[std::size_t(x)];
    std::size_t kept = 0;
    // This filters in place and keeps the order, since out[kept] never runs ahead of out[k].
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t y = std::size_t(out[k]);
        out[kept] = out[k];
        kept += nodesKeep(n0, n1, n2, here, l.node[0][y], l.node[1][y], l.node[2][y]);
    }
    return kept;
}

// Bit k of the mask to lane k: the lanes set, in order, packed to the front.
struct LaneTable
{
    alignas(32) std::int32_t lanes[256][8];
    constexpr LaneTable() : lanes{}
    {
        // Entries past the set bits stay zero; mask 0b1010 gives lanes 1, 3, 0, 0, and so on.
        for (int mask = 0; mask < 256; ++mask) {
            int n = 0;
            for (int k = 0; k < 8; ++k)
                if (mask >> k & 1)
                    lanes[mask][n++] = k;
        }
    }
};
constexpr LaneTable kLanes;

// Comparisons of floats and of integers only, each lane as the narrow screen takes it (an
// ordered, quiet comparison is false with NaN as C++'s is): the same pairs on any processor.
__attribute__((target("avx2,popcnt"))) std::size_t screenRowWide(const CellListing& l, int x, int* out)
{
    const int size = int(l.size());
    const float *lx = l.box[0].data(), *ly = l.box[1].data(), *lz = l.box[2].data();
    const float *hx = l.box[3].data(), *hy = l.box[4].data(), *hz = l.box[5].data();
    const int *m0p = l.node[0].data(), *m1p = l.node[1].data(), *m2p = l.node[2].data();
    const std::size_t xi = std::size_t(x);
    const __m256 lxx = _mm256_set1_ps(lx[xi]), lyx = _mm256_set1_ps(ly[xi]), lzx = _mm256_set1_ps(lz[xi]);
    const __m256 hxx = _mm256_set1_ps(hx[xi]), hyx = _mm256_set1_ps(hy[xi]), hzx = _mm256_set1_ps(hz[xi]);
    const __m256i n0 = _mm256_set1_epi32(m0p[xi]), n1 = _mm256_set1_epi32(m1p[xi]), n2 = _mm256_set1_epi32(m2p[xi]);
    const int here = l.nodesHere[xi];
    const __m256i h0 = _mm256_set1_epi32(-(here & 1)), h1 = _mm256_set1_epi32(-(here >> 1 & 1));
    const __m256i h2 = _mm256_set1_epi32(-(here >> 2 & 1));
    const __m256i minusOne = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    std::size_t count = 0;
    // The last block may read up to seven entries past size, where the NaN padding makes every
    // comparison false.
    for (int y = x + 1; y < size; y += 8) {
        const std::size_t yi = std::size_t(y);
        __m256 m = _mm256_and_ps(_mm256_cmp_ps(_mm256_loadu_ps(lx + yi), hxx, _CMP_LE_OQ),
                                 _mm256_cmp_ps(_mm256_loadu_ps(hx + yi), lxx, _CMP_GE_OQ));
        m = _mm256_and_ps(m, _mm256_cmp_ps(_mm256_loadu_ps(ly + yi), hyx, _CMP_LE_OQ));
        m = _mm256_and_ps(m, _mm256_cmp_ps(_mm256_loadu_ps(hy + yi), lyx, _CMP_GE_OQ));
        m = _mm256_and_ps(m, _mm256_cmp_ps(_mm256_loadu_ps(lz + yi), hzx, _CMP_LE_OQ));
        m = _mm256_and_ps(m, _mm256_cmp_ps(_mm256_loadu_ps(hz + yi), lzx, _CMP_GE_OQ));
        // Lanes past the end read the padding, whose boxes meet nothing.
        unsigned bits = unsigned(_mm256_movemask_ps(m));
        if (bits == 0)
            continue;
        const __m256i m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m0p + yi));
        const __m256i m1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m1p + yi));
        const __m256i m2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m2p + yi));
        const __m256i s0 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(n0, m0), _mm256_cmpeq_epi32(n0, m1)),
                                           _mm256_cmpeq_epi32(n0, m2));
        const __m256i s1 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(n1, m0), _mm256_cmpeq_epi32(n1, m1)),
                                           _mm256_cmpeq_epi32(n1, m2));
        const __m256i s2 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(n2, m0), _mm256_cmpeq_epi32(n2, m1)),
                                           _mm256_cmpeq_epi32(n2, m2));
        // Each cmpeq yields -1 for a match and the ORs give -1 or 0, so shared is 0, -1, -2 or -3.
        const __m256i shared = _mm256_add_epi32(_mm256_add_epi32(s0, s1), s2); // minus the count
        const __m256i hereOne = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(s0, h0), _mm256_and_si256(s1, h1)),
                                                _mm256_and_si256(s2, h2));
        // A lane is dropped where two or more nodes are shared, or where one is shared whose bit
        // isn't in here, as nodesKeep rules.
        const __m256i drop = _mm256_or_si256(
            _mm256_cmpgt_epi32(minusOne, shared),
            _mm256_and_si256(_mm256_cmpeq_epi32(shared, minusOne), _mm256_cmpeq_epi32(hereOne, zero)));
        bits &= ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(drop)));
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLanes.lanes[bits]));
        // All eight lanes are stored, the unused ones past count, which is why out.others is kept
        // kPad longer than the most pairs.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_add_epi32(lanes, _mm256_set1_epi32(y)));
        count += std::size_t(__builtin_popcount(bits));
    }
    return count;
}

bool cpuHasWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

} // namespace

void CellListing::resize(std::size_t size)
{
    m_size = size;
    for (std::size_t k = 0; k < 6; ++k) {
        // Boxes are padded with quiet NaN and nodes with -1, so reads up to kPad past size meet
        // nothing. nodesHere is read only for real rows, so it has no padding.
        box[k].resize(size + kPad);
        std::fill(box[k].begin() + std::ptrdiff_t(size), box[k].end(), std::numeric_limits<float>::quiet_NaN());
    }
    for (auto& n : node)
        n.resize(size + kPad, -1);
    nodesHere.resize(size);
}

bool widePairScreens()
{
    // The check runs on the first call only; a function-local static is initialized once, even
    // with several threads calling.
    static const bool wide = cpuHasWide();
    return wide;
}

int screenPairs(const CellListing& listed, int from, std::size_t most, ScreenedPairs& out, bool wide)
{
    const std::size_t size = listed.size();
    // most is raised to at least size, so the first row, with at most size - 1 others, always
    // fits.
    most = std::max(most, size);
    if (out.others.size() < most + kPad)
        out.others.resize(most + kPad);
    if (out.rowEnd.size() < size)
        out.rowEnd.resize(size);
    if (!wide && out.masks.size() < size)
        out.masks.resize(size);
    std::size_t count = 0;
    int x = from;
    // A row is screened only if its worst case, every later triangle kept, still fits within most.
    // For size 100, most 150 and from 0: row 0 needs up to 99; if it keeps 60, row 1 needs 60 + 98
    // = 158 > 150, so the call returns 1.
    for (; x + 1 < int(size) && count + size - std::size_t(x) - 1 <= most; ++x) {
        int* at = out.others.data() + count;
        count += wide ? screenRowWide(listed, x, at) : screenRowNarrow(listed, x, out.masks.data(), at);
        // Offsets count from this call's start in out.others, so a row's pairs run from the
        // previous row's end, or from 0 for row from.
        out.rowEnd[std::size_t(x)] = std::uint32_t(count);
    }
    // Returns the first row not screened, which is size - 1, or from if that is larger, once no
    // row with later triangles is left.
    return x;
}
