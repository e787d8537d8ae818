// Designs of real size that the export and print plan benchmarks share.
#pragma once

#include "threemfdesign.h"

#include <benchmark/benchmark.h>

// 160 components of a real netlist (their KiCad footprints, a track per pair) on a one-solid
// frame part of 862 x 862 x 292 mm in B-splines: the first row of 18 sunk in the frame's
// material, the other 142 standing in its opening, within the part's box.
bool buildFrameDesign(ThreeMfDesign& design, QString* why);

// 160 components of a real netlist sunk in a box part of 190 mm by as deep as their rows need.
bool buildBoxDesign(ThreeMfDesign& design, QString* why);

// 24 components on a part of 7 x 17 separate blocks 1 mm apart, all in B-splines; with
// cylinders, every other block is a cylinder.
bool buildManySolidDesign(ThreeMfDesign& design, bool withCylinders, QString* why);
constexpr int kManySolidBlocks = 7 * 17;

// components of KiCad's library scattered at random (seed) over the top of a one-solid frame part
// of 711 x 292 x 813 mm, as DesignFixture::scatteredDesign scatters them (pads sunk
// 0.05 to 1.2 mm, pairs of test points overlapping by 0.01 mm, bodies across the edges), and
// tracks L-shaped from one component to another, each its own net, 0.3 to 0.7 mm wide and 0.6 mm
// high, sunk 0.3 mm: some cross one another. False, with the reason, when the library is not
// installed.
bool buildScatteredFrameDesign(DesignFixture::Design& design, unsigned seed, int components, int tracks, QString* why);

// The design build makes; false, with the benchmark skipped for the reason, when it fails.
template <typename Design, typename Build>
bool designOrSkip(benchmark::State& state, Design& design, Build build)
{
    QString why;
    if (build(design, &why))
        return true;
    state.SkipWithError(why.toUtf8().constData());
    return false;
}

// The scattered frame of the benchmark's arguments (components, tracks), seed 1; false, with the
// benchmark skipped for the reason, when it cannot be built.
bool scatteredFrameOrSkip(benchmark::State& state, DesignFixture::Design& design);
