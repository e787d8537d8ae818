/*
 * Turns an STL file into an OpenCASCADE shape and a result that explains it. importStl splits its
 * progress in two: importDirect runs as the job's work on one share, while the wait follows on the
 * other. importDirect reads and welds the mesh, then builds closed shells directly, and falls back
 * to sewing when that gives no shape. Healing and the validity check run through runAlone, which
 * lets them end on their own after a Cancel. finish counts the faces and writes the warnings from
 * the result's flags. guarded turns any exception into an error result.
 */
#include "import/stlimporter.h"
#include "foundation/jobs.h"
#include "foundation/occutils.h"
#include "import/sewnsolids.h"
#include "import/stlmesh.h"
#include "import/stlshellbuilder.h"

#include <BRepTools.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <Bnd_Box.hxx>
#include <Precision.hxx>
#include <ShapeFix_Shape.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopExp_Explorer.hxx>

#include <QDebug>

#include <new>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

double StlImporter::automaticSewingTolerance(const Bnd_Box& box)
{
    // Forwarding keeps the automatic tolerance of resolveTolerance equal to what callers of this
    // method get for the same box.
    return sewingToleranceFor(box);
}

static double resolveTolerance(double requested, const StlMesh& mesh)
{
    // Zero, negatives and NaN all fail this comparison (NaN compares false), so each of them falls
    // through to the tolerance derived from the mesh.
    if (requested > 0.0)
        return requested;
    // The box of the faces built on the triangles: their nodes, widened by the faces' tolerance.
    Bnd_Box box;
    // Only nodes that some triangle names widen the box, so nodes no triangle uses do not change
    // the tolerance.
    for (const auto& triangle : mesh.triangles)
        for (const int n : triangle)
            box.Add(gp_Pnt(mesh.nodes[std::size_t(n)]));
    box.Enlarge(Precision::Confusion());
    return StlImporter::automaticSewingTolerance(box);
}

namespace {

// The work's own progress: its breaks ask whether it was left, and it keeps how far it came.
class AloneProgress : public Message_ProgressIndicator
{
public:
    AloneProgress(Jobs::Stop stop, std::shared_ptr<std::atomic<double>> reached)
        : m_stop(std::move(stop)), m_reached(std::move(reached))
    {
    }
    // Algorithms started on this indicator's range ask the job's Stop, so they break off once the
    // job is asked to stop.
    Standard_Boolean UserBreak() override { return m_stop.requested(); }
    // Each report publishes the work's position (0 to 1) into the shared atomic, which Following
    // reads from the waiting side.
    void Show(const Message_ProgressScope&, const Standard_Boolean) override { m_reached->store(GetPosition()); }

private:
    Jobs::Stop m_stop;
    std::shared_ptr<std::atomic<double>> m_reached;
};

// The waiter's side: every report of the wait moves the caller's bar to where the work came.
class Following : public Message_ProgressIndicator
{
public:
    // One unit spans the caller's whole range, so the fraction the work reached maps straight onto
    // it.
    Following(const Message_ProgressRange& range, std::shared_ptr<std::atomic<double>> reached)
        : m_scope(range, nullptr, 1.0), m_reached(std::move(reached))
    {
    }
    // A Cancel on the caller's range is seen by the wait through its scope.
    Standard_Boolean UserBreak() override { return m_scope.UserBreak(); }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override
    {
        // Clamped at 1 so the single unit of the scope is never overrun.
        const double reached = std::min(1.0, m_reached->load());
        // Only the gain since the last report is passed on: with 0.25 shown and 0.4 reached,
        // Next(0.15) runs and m_shown becomes 0.4. A position that did not grow only redraws.
        if (reached > m_shown) {
            m_scope.Next(reached - m_shown);
            m_shown = reached;
        } else {
            m_scope.Show();
        }
    }

private:
    Message_ProgressScope m_scope;
    std::shared_ptr<std::atomic<double>> m_reached;
    double m_shown = 0.0;
};

} // namespace

bool runAlone(const Message_ProgressRange& progress, const char* context,
              const std::function<bool(const Message_ProgressRange&)>& work)
{
    // The lambda holds its own copies of the shared fraction and of work, so both stay alive if
    // the work outlives this call after a Cancel.
    auto reached = std::make_shared<std::atomic<double>>(0.0);
    const Handle(Following) following = new Following(progress, reached);
    return Jobs::succeeded(following->Start(), context, Jobs::Reads::Owned, [reached, work](const Jobs::Stop& stop) {
        const Handle(AloneProgress) own = new AloneProgress(stop, reached);
        return work(own->Start());
    });
}

// Healing is a repair attempt: a shape it cannot improve is kept as it was. Parts of it never ask
// whether to stop (seconds each on 90,000 triangles): on Cancel it is left to end alone, at its
// next question; the caller asks the progress.
static TopoDS_Shape healStl(const TopoDS_Shape& shape, double tolerance, const Message_ProgressRange& progress)
{
    // The stage is shown before the long call so that its label appears while ShapeFix runs.
    Message_ProgressScope stage(progress, StlStage::kHealing, 1.0);
    stage.Show();
    // The shape lives behind a shared pointer that the work also holds, so a cancelled wait cannot
    // free what the work is still fixing.
    auto healed = std::make_shared<TopoDS_Shape>(shape);
    const bool finished = runAlone(stage.Next(), "StlImporter: ShapeFix", [healed, tolerance](const Message_ProgressRange& own) {
        ShapeFix_Shape fix(*healed);
        fix.SetPrecision(tolerance);
        fix.SetMinTolerance(1e-7);
        // The upper bound is at least 1: a tolerance of 0.02 gives 2.0, while a tolerance of 0.001
        // gives 1.0.
        fix.SetMaxTolerance(std::max(1.0, 100.0 * tolerance));
        Message_ProgressScope scope(own, nullptr, 1.0);
        fix.Perform(scope.Next());
        // On a break the partial fix is dropped and healed keeps the input shape.
        if (scope.UserBreak())
            return false;
        const TopoDS_Shape fixed = fix.Shape();
        if (!fixed.IsNull())
            *healed = fixed;
        return true;
    });
    // When the work did not finish, the caller gets back the shape it passed in.
    return finished ? *healed : shape;
}

static void addNote(QString& text, const QString& note)
{
    // A blank line separates notes; the first note stands alone.
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += note;
}

static void finish(StlImportResult& result)
{
    // The face count is taken from the final shape, after any healing.
    result.faceCount = 0;
    for (TopExp_Explorer ex(result.shape, TopAbs_FACE); ex.More(); ex.Next())
        ++result.faceCount;
    // Only the first of these six conditions sets the main warning; the notes below are appended
    // after it.
    if (result.throughItself) {
        result.warning = StlImporter::tr(
            "The surface of the STL mesh passes through itself: its faces enclose other than what a slicer "
            "prints, and no solid can be made of them as they are. The part holds no solid: the exports write "
            "it as an open part.");
    } else if (result.shellsUncombined && result.unitedShellPairs > 0) {
        result.warning = StlImporter::tr(
            "The closed shells of the STL mesh cross one another in too many places (%n pairs of shells) to be "
            "united into one solid. The part holds no solid: the exports write it as an open part.",
            nullptr, int(std::min<long>(result.unitedShellPairs, INT_MAX)));
    } else if (result.shellsUncombined && result.unitedFacePairs > 0) {
        result.warning = StlImporter::tr(
            "The closed shells of the STL mesh cross one another in too many places (%n pairs of faces) to be "
            "united into one solid. The part holds no solid: the exports write it as an open part.",
            nullptr, int(std::min<long>(result.unitedFacePairs, INT_MAX)));
    } else if (result.shellsUncombined) {
        result.warning = StlImporter::tr(
            "The closed shells of the STL mesh touch or cross one another and could not be combined into one "
            "solid (bodies united, shells facing inward cut out, as a slicer reads them). The part holds no "
            "solid: the exports write it as an open part.");
    } else if (!result.closed || !result.solidBuilt) {
        result.warning = StlImporter::tr(
            "The STL mesh could not be turned into a watertight closed solid (open shell, holes, or "
            "non-manifold). Orientation is still possible, but burial analysis and STEP export may be "
            "imprecise or fail.");
    } else if (!result.valid) {
        result.warning = StlImporter::tr(
            "Solid rebuilt but reported invalid by OCC (possible self-intersections). Check before exporting.");
    }
    if (result.voidOutside)
        addNote(result.warning,
                StlImporter::tr("Part of a void (a closed shell facing inward) lies outside the body around it: that "
                                "part is material, as a slicer prints the file. Where a hole was meant, turn the "
                                "shell outward and cut it from the body in the modeller."));
    if (result.crossingUnchecked)
        addNote(result.warning,
                StlImporter::tr("The triangles crowd so densely about some points that the check for a surface "
                                "passing through itself was not finished: the solid holds what its faces enclose."));
    if (result.copiedShellCount > 0)
        addNote(result.warning, StlImporter::tr("%n closed shell(s) repeating another one were taken once.", nullptr,
                                                result.copiedShellCount));
    if (result.flatShellCount > 0)
        addNote(result.warning, StlImporter::tr("%n closed shell(s) enclosing no volume (triangles lying on one "
                                                "another) were left out.",
                                                nullptr, result.flatShellCount));
    if (result.flatTriangleCount > 0)
        addNote(result.warning, StlImporter::tr("%n triangle(s) with their corners in a line (no area) were left out.",
                                                nullptr, result.flatTriangleCount));
    if (result.repeatedTriangleCount > 0)
        addNote(result.warning, StlImporter::tr("%n triangle(s) repeating another on the same corners were left out; "
                                                "the one kept counts as often as the file holds it.",
                                                nullptr, result.repeatedTriangleCount));
    if (result.unusableFacetCount > 0)
        addNote(result.warning, unusableFacetsNote(result));
    // ok depends only on a shape existing; warnings do not clear it.
    result.ok = !result.shape.IsNull();
}

bool checkStlShape(const TopoDS_Shape& shape, const Message_ProgressRange& progress)
{
    Message_ProgressScope stage(progress, StlStage::kCheck, 1.0);
    stage.Show();
    // The analyzer asks nobody whether to stop (16 s on 90,000 sewn triangles): on Cancel it
    // is left to end alone, on its own copy of the shape.
    auto valid = std::make_shared<std::atomic<bool>>(false);
    // The shape is copied into the lambda and the verdict kept in a shared atomic, for the same
    // reason as in healStl.
    const bool finished = runAlone(stage.Next(), "StlImporter: check", [shape, valid](const Message_ProgressRange&) {
        *valid = OccUtils::isValidShape(shape);
        return true;
    });
    // A check cut short counts as invalid.
    return finished && *valid;
}

// Heals, then checks; false when cancelled.
static bool healAndCheck(StlImportResult& result, double tolerance, const Message_ProgressRange& progress)
{
    // Two units: one for healing, then one for the check on the healed shape.
    Message_ProgressScope scope(progress, nullptr, 2.0);
    result.shape = healStl(result.shape, tolerance, scope.Next());
    if (scope.UserBreak())
        return false;
    result.valid = checkStlShape(result.shape, scope.Next());
    return !scope.UserBreak();
}

// The result comes in by value, so what reading the mesh put in it carries through sewing.
static StlImportResult importThroughSewing(const StlMesh& mesh, double tolerance, StlImportResult result,
                                          const Message_ProgressRange& progress)
{
    Message_ProgressScope scope(progress, nullptr, 2.0);
    // When sewing fails or is cancelled, the result returns without finish, so no warning is
    // written and ok is not set.
    if (!sewStlMesh(mesh, tolerance, result, scope.Next()) || scope.UserBreak())
        return result;
    if (healAndCheck(result, tolerance, scope.Next()))
        finish(result);
    return result;
}

static StlImportResult importBySewing(const QString& path, double sewingTolerance, const Message_ProgressRange&)
{
    StlImportResult result;
    StlMesh mesh;
    if (!readStlMesh(path, result, mesh))
        return result;
    // No progress is reported along this path.
    return importThroughSewing(mesh, resolveTolerance(sewingTolerance, mesh), result, {});
}

static StlImportResult importDirect(const QString& path, double sewingTolerance, const Message_ProgressRange& progress)
{
    // Ten units: reading takes 2, welding 1, the shell build 3, and sewing or healing 4. A direct
    // solid that needs no healing leaves the last 4 unreported.
    Message_ProgressScope scope(progress, nullptr, 10.0);
    StlImportResult result;
    StlMesh mesh;
    if (!readStlMesh(path, result, mesh, scope.Next(2.0)) || scope.UserBreak())
        return result;
    const double tolerance = resolveTolerance(sewingTolerance, mesh);
    // What sewing would merge is merged first, so that a mesh closed but for nodes a hair
    // apart is built directly too.
    {
        Message_ProgressScope weld(scope.Next(), StlStage::kWeld, 1.0);
        weld.Show();
        // Removing repeats is needed only when the weld merged nodes.
        if (weldStlMesh(mesh, tolerance, weld.Next()).mergedNodes > 0)
            result.repeatedTriangleCount += leaveOutRepeats(mesh); // nodes merged may make triangles repeat
    }
    if (scope.UserBreak())
        return result;
    // After welding and removing repeats, no triangle may be left.
    if (mesh.triangles.empty()) {
        result.error = StlImporter::tr("No non-degenerate triangle in the STL.");
        return result;
    }

    StlShells direct;
    try {
        // Allocation failures propagate to guarded. Any other failure leaves direct empty, which
        // sends the mesh to sewing below.
        direct = StlShellBuilder::build(mesh, tolerance, scope.Next(3.0));
    } catch (const std::bad_alloc&) {
        throw; // sewing would need more still
    } catch (const Standard_OutOfMemory&) {
        throw;
    } catch (...) {
        qWarning() << "StlImporter: direct shell construction failed:" << OccUtils::currentExceptionMessage();
        direct = StlShells();
    }
    if (scope.UserBreak())
        return result;
    if (direct.shape.IsNull())
        return importThroughSewing(mesh, tolerance, result, scope.Next(4.0));
    // Releasing the mesh here frees its memory before healing and the check.
    mesh = StlMesh(); // the shape holds all of it now
    result.freeEdgeCount = 0;
    result.closed = true;
    result.shape = direct.shape;
    result.throughItself = direct.throughItself;
    result.shellsUncombined = direct.notUnited;
    result.unitedFacePairs = direct.facePairs;
    result.unitedShellPairs = direct.shellPairs;
    result.crossingUnchecked = direct.crossingUnknown;
    result.voidOutside = direct.voidOutside;
    result.copiedShellCount = direct.copies;
    // Shells that cannot form a solid skip healing and are reported as they are.
    if (!direct.solid) { // shells that no solid can hold as the mesh means them, as sewing would end
        finish(result);
        return result;
    }

    // A closed mesh: every edge already joins two faces, so there is nothing to sew, and
    // healing runs only when the check finds something to repair.
    result.solidBuilt = true;
    // The check made during the shell build stands unless healing follows.
    result.valid = direct.valid;
    if (!direct.valid) {
        // Healing may rebuild faces: their one-triangle meshes would no longer fit them.
        OccUtils::guardedCall(false, "StlImporter: clean", [&result] {
            BRepTools::Clean(result.shape);
            return true;
        });
        // A cancelled heal returns without finish; importStl then replaces the result anyway.
        if (!healAndCheck(result, tolerance, scope.Next(4.0)))
            return result;
    }
    finish(result);
    return result;
}

// Nothing may escape to the caller, not even a failed allocation on a huge file.
static StlImportResult guarded(StlImportResult (*import)(const QString&, double, const Message_ProgressRange&),
                               const QString& path, double sewingTolerance, const Message_ProgressRange& progress)
{
    try {
        return import(path, sewingTolerance, progress);
    } catch (...) {
        StlImportResult failed;
        // The inner try covers the translated message itself failing to build.
        try {
            failed.error = StlImporter::tr("STL import failed: %1").arg(OccUtils::currentExceptionMessage());
        } catch (...) {
            failed.error = OccUtils::currentExceptionMessage(); // out of memory even for the text
        }
        return failed;
    }
}

StlImportResult StlImporter::importStlBySewing(const QString& path, double sewingTolerance)
{
    // No progress is passed, so the sewing path runs on the calling thread without a helper.
    return guarded(importBySewing, path, sewingTolerance, {});
}

StlImportResult StlImporter::importStl(const QString& path, double sewingTolerance, const Message_ProgressRange& progress)
{
    // The work reports through one share, the wait through the other.
    Message_ProgressScope scope(progress, nullptr, 2.0);
    // The first share goes to the work and the second to the wait, in that order of Next calls.
    const Message_ProgressRange work = scope.Next();
    StlImportResult result;
    Jobs::succeeded(
        scope.Next(), "StlImporter", Jobs::Reads::Shared,
        [&](const Jobs::Stop&) {
            // The lambda writes result by reference; guarded keeps exceptions out of the job.
            result = guarded(importDirect, path, sewingTolerance, work);
            return true;
        },
        true);
    // After a Cancel, whatever the work produced is thrown away for an empty, cancelled result.
    if (scope.UserBreak()) {
        result = StlImportResult();
        result.cancelled = true;
        result.error = tr("The import was cancelled.");
    }
    return result;
}
