// Opening a project with one allocation made to fail, at every allocation that opening makes:
// each point ends in the whole open or in the memory message with the open design untouched,
// never in the end of the program nor in a report of a damaged file.
#include "allocationfailure.h"
#include "projectsample.h"

#include "foundation/jobs.h"
#include "foundation/occutils.h"
#include "project/projectmanager.h"
#include "routing/routingmanager.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include <unistd.h>

using namespace ProjectSample;

namespace {

// A progress that is active, so that the read runs on a helper thread as the window's open does.
class Reports : public Message_ProgressIndicator
{
protected:
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
};

std::atomic<long> g_point{0};

// The point at which the program ended, since the failing test cannot say it.
[[noreturn]] void tellPointAndAbort()
{
    char text[96];
    const int length = std::snprintf(text, sizeof text, "terminate with allocation %ld made to fail\n", g_point.load());
    if (length > 0)
        (void)!::write(STDERR_FILENO, text, std::size_t(length));
    std::abort();
}

struct Opened
{
    bool ok = false;
    QString error;
    QJsonObject model;
    QList<QJsonObject> placed;
    QList<FootprintData> footprints;
    QStringList notes;
    long allocations = 0; // the allocations the read made
    int segments = 0;     // tracks' segments with a solid
};

// The design open before: one part, nothing else.
void fillOpenDesign(ProjectManager& project)
{
    project.addShape(BRepPrimAPI_MakeBox(7, 8, 9).Shape());
    project.setMainShapeIndex(0);
}

// Opens path over the open design as the window does: the read on a helper thread that
// reports, then the model as it stands.
Opened openOver(const QString& path, long failAt)
{
    ProjectManager project;
    fillOpenDesign(project);
    Opened result;
    opencascade::handle<Reports> reports = new Reports;
    {
        const Message_ProgressRange range = reports->Start();
        const std::function<bool(const Jobs::Stop&)> job = [&](const Jobs::Stop&) {
            return project.loadProject(path, result.placed, result.footprints, Message_ProgressRange());
        };
        AllocationFailure::arm(failAt);
        result.ok = Jobs::succeeded(range, "openProject", Jobs::Reads::Shared, job, true);
        result.allocations = AllocationFailure::disarm();
    }
    result.error = project.lastError();
    result.model = snapshot(project);
    result.notes = project.loadNotes();
    for (const Route& route : project.routingManager().routes())
        for (const RouteSegment& segment : route.segments)
            result.segments += !segment.shape.IsNull();
    return result;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

TEST(OpenUnderAllocationFailure, EveryPointEndsInTheWholeOpenOrTheMemoryMessage)
{
    if (!AllocationFailure::available())
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    QTemporaryDir dir;
    ProjectManager source;
    fill(source);
    const QString file = dir.filePath("design.vtq");
    ASSERT_TRUE(source.saveProject(file, placedComponents(), footprints(), false));

    ProjectManager before;
    fillOpenDesign(before);
    const QJsonObject openBefore = snapshot(before);
    const Opened reference = openOver(file, 0);
    ASSERT_TRUE(reference.ok) << qPrintable(reference.error);
    const long points = openOver(file, 0).allocations;
    ASSERT_GT(points, 100);

    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    const std::terminate_handler previousTerminate = std::set_terminate(tellPointAndAbort);
    int opened = 0;
    int refused = 0;
    long spared = 0;
    // A few more than counted: the helper thread and OpenCASCADE's pool do not allocate the same
    // number every time.
    for (long point = 1; point <= points + points / 10; ++point) {
        g_point = point;
        const Opened attempt = openOver(file, point);
        spared += AllocationFailure::sparedInWhatCannotFail();
        if (!AllocationFailure::failed())
            continue;
        // The points up to the one that failed in its place would fail there too.
        point = std::max(point, AllocationFailure::failedAt());
        if (attempt.ok) {
            ++opened;
            EXPECT_TRUE(attempt.model == reference.model) << "allocation " << point << "\n"
                                                          << QJsonDocument(attempt.model).toJson().constData();
            EXPECT_EQ(attempt.placed, reference.placed) << "allocation " << point;
            EXPECT_EQ(attempt.footprints.size(), reference.footprints.size()) << "allocation " << point;
            EXPECT_EQ(attempt.notes.join('\n').toStdString(), reference.notes.join('\n').toStdString())
                << "allocation " << point;
        } else {
            ++refused;
            EXPECT_EQ(attempt.error.toStdString(), "Not enough memory to open this project.") << "allocation " << point;
            EXPECT_TRUE(attempt.model == openBefore) << "allocation " << point;
        }
        if (HasFailure())
            break;
    }
    std::set_terminate(previousTerminate);
    qInstallMessageHandler(previous);
    EXPECT_GT(refused, 0) << "no failure reached the open";
    std::fprintf(stderr, "%ld allocations: %d opened whole, %d refused for memory, %ld moved out of Qt's parts that cannot fail\n",
                 points, opened, refused, spared);
}

// The segments of a long track are built side by side, on helper threads: one allocation failing
// on a helper refuses the open as it would on the reading thread. OpenCASCADE's workers, outside
// the open's refusal, gave the segment no solid and the open went on with the track missing it.
TEST(OpenUnderAllocationFailure, ALongTracksSegmentsBuiltBesideRefuseTheOpenForMemory)
{
    if (!AllocationFailure::available())
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    QTemporaryDir dir;
    const auto save = [&](const QString& name, bool withTrack) {
        ProjectManager source;
        fillOpenDesign(source);
        if (withTrack) {
            Route staircase;
            staircase.netName = "GND";
            gp_Pnt at(0, 0, 5);
            for (int i = 0; i < 80; ++i) {
                const bool up = i % 2 == 1;
                const gp_Pnt next = up ? gp_Pnt(at.X(), 0, at.Z() + 0.5) : gp_Pnt(at.X() + 1, 0, at.Z());
                staircase.segments.append(RouteSegment{at, next, up ? RouteSegment::Vertical : RouteSegment::Horizontal,
                                                       0.8, 0.4, {}, {}});
                at = next;
            }
            for (RouteSegment& segment : staircase.segments)
                RoutingManager::buildSegmentShape(segment);
            source.routingManager().addRoute(staircase);
        }
        const QString file = dir.filePath(name);
        return source.saveProject(file, {}, {}, false) ? file : QString();
    };
    const QString withTrack = save("track.vtq", true), without = save("none.vtq", false);
    ASSERT_FALSE(withTrack.isEmpty());
    ASSERT_FALSE(without.isEmpty());
    ASSERT_EQ(openOver(withTrack, 0).segments, 80);
    const long all = openOver(withTrack, 0).allocations, others = openOver(without, 0).allocations;
    ASSERT_GT(all, others);
    const QtMessageHandler previous = qInstallMessageHandler(quiet);
    // The track's allocations come last but for the model's swap: points spread over them.
    constexpr long kPoints = 60;
    int refused = 0;
    for (long point = others - 200; point <= all; point += std::max(1L, (all - others + 200) / kPoints)) {
        const Opened attempt = openOver(withTrack, point);
        if (attempt.ok) {
            EXPECT_EQ(attempt.segments, 80) << "allocation " << point << " of " << all;
        } else {
            ++refused;
            EXPECT_EQ(attempt.error.toStdString(), "Not enough memory to open this project.") << "allocation " << point;
        }
        if (HasFailure())
            break;
    }
    qInstallMessageHandler(previous);
    EXPECT_GT(refused, 0);
}
