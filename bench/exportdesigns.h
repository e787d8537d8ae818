// Designs of real size that the export and print plan benchmarks share.
#pragma once

#include "threemfdesign.h"

#include "components/componentmanager.h"
#include "components/footprintmanager.h"
#include "outputs/stepexporter.h"
#include "project/projectmanager.h"

#include <Message_ProgressRange.hxx>

#include <benchmark/benchmark.h>

#include <memory>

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

// A saved design open as the window opens it, headless: its project, its embedded footprints and
// its components placed on a context no view shows.
struct OpenedDesign
{
    OpenedDesign();
    ~OpenedDesign();
    ProjectManager project;
    FootprintManager footprints;
    std::unique_ptr<ComponentManager> components;

    AssemblyInput input() const;
};

// The frame design of bench/data/frame60.vtq.gz: 60 KiCad components (test points side by
// side overlapping by 0.01 mm among them) and 15 tracks, some crossing one another, on a frame of
// one solid, 711 x 292 x 813 mm, of 375 faces: planes, cylinders, cones and spheres. With fewer, the file's
// first components and first tracks alone, on the same part. False, with the reason, when it
// cannot be read.
bool openFrameDesign(OpenedDesign& design, int components, int tracks, QString* why);

// The STEP export as the window runs it: what stands in the part measured first, on a tenth of
// the bar, then the export with the window's options and a fresh cache.
StepExportSummary exportStepAsTheWindow(const AssemblyInput& input, const QString& path,
                                        const Message_ProgressRange& progress = Message_ProgressRange());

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

// The frame design of the benchmark's arguments (components, tracks); false, with the benchmark
// skipped for the reason, when it cannot be read.
bool frameDesignOrSkip(benchmark::State& state, OpenedDesign& design);
