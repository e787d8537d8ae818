// The project as a whole in the window, without a 3D viewer: opening (good, damaged and
// recovered files), new project, the closing prompt, the automatic-save side files and their
// settings, netlist import, language, help and About.
#include "mainwindowprobe.h"
#include "partfiles.h"

#include "app/autosavesettingsdialog.h"
#include "app/autosaveslot.h"
#include "app/progresswindow.h"
#include "app/translationloader.h"
#include "foundation/appsettings.h"
#include "model/footprintdata.h"
#include "model/routerecords.h"
#include "model/savedcomponent.h"
#include "project/netlistupdate.h"
#include "childprocess.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QKeySequence>
#include <QTest>
#include <QUndoCommand>
#include <QUrl>

#include <gtest/gtest.h>

#include <Standard_Version.hxx>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Answers the boxes in turn with the listed buttons, then with their default button.
class ScriptedAnswers : public MessageBoxAnswerer
{
public:
    // Passes the list to MessageBoxAnswerer unchanged; an empty list, the default, lets every box
    // take its default button. The tests then read `seen`, whose entries they match as a title, a
    // bar, then the box's text, in the order the boxes appeared.
    explicit ScriptedAnswers(QList<QMessageBox::StandardButton> answers = {})
        : MessageBoxAnswerer(std::move(answers))
    {
    }
};

// An undo command that changes nothing. Pushing it adds one history entry and moves the stack off
// its clean point, which the window reports as unsaved work. Undoing it back, as the netlist
// import test does, returns to clean.
class Edit : public QUndoCommand
{
public:
    Edit() : QUndoCommand(QStringLiteral("Move R1")) {}
    void undo() override {}
    void redo() override {}
};

// Components R1 to Rn with one value and one footprint, keyed by reference. Example:
// sampleNetlist(3) gives R1, R2, R3. The single GND net always names pad R1/1, even when
// `components` is below one.
Netlist sampleNetlist(int components)
{
    Netlist netlist;
    for (int i = 1; i <= components; ++i) {
        NetlistComponent c;
        c.ref = QStringLiteral("R%1").arg(i);
        c.value = QStringLiteral("10k");
        c.footprint = QStringLiteral("Resistor_THT:R_Axial_DIN0207_L6.3mm_D2.5mm_P7.62mm_Horizontal");
        netlist.components.insert(c.ref, c);
    }
    netlist.connections.append({QStringLiteral("GND"), {PadId(QStringLiteral("R1"), QStringLiteral("1"))}});
    return netlist;
}

// One complete track from pad R1/1 to R2/2: a single straight segment at height 5 from x = 0 to x
// = 10. Callers change the segment ends to place copies across or away from it.
Route sampleRoute(const QString& net)
{
    Route route;
    route.netName = net;
    route.startRef = QStringLiteral("R1");
    route.startPad = QStringLiteral("1");
    route.endRef = QStringLiteral("R2");
    route.endPad = QStringLiteral("2");
    route.isComplete = true;
    RouteSegment segment;
    segment.start = gp_Pnt(0, 0, 5);
    segment.end = gp_Pnt(10, 0, 5);
    route.segments.append(segment);
    return route;
}

// A project file written by the project model: one box part, a netlist and the given routes.
bool writeProject(const QString& path, double boxLength, int components, int routes)
{
    // The box's first size is its length. The tests read it back as the main shape's xmax (30, 40
    // or 60) to tell which design ended up loaded.
    ProjectManager project;
    project.addShape(PartFiles::box(boxLength, 20, 10));
    project.setMainShapeIndex(0);
    project.setNetlist(sampleNetlist(components));
    for (int i = 0; i < routes; ++i)
        project.routingManager().addRoute(sampleRoute(QStringLiteral("GND")));
    // The result is whatever the project model's save reports, so callers assert it before relying
    // on the file.
    return project.saveProject(path, {}, {}, false);
}

// True only when the file opens and every byte is written; a short write counts as failure.
// Opening write-only replaces any earlier content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, so a comparison against saved work fails
// instead of stopping the test.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens read-write rather than write-only so the content is not truncated; only the modification
// time changes. The recovery tests use it to set side-file ages relative to the project file.
bool setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// Each test gets a fresh window over isolated settings and a temporary folder. The probe reaches
// into the window for its project, undo stack, status text and private actions.
class ProjectLifecycle : public ::testing::Test
{
protected:
    // The window is made before the probe because the probe is built on a reference to it.
    void SetUp() override
    {
        // Every path from `file()` lives in this folder, so an invalid folder would scatter files
        // elsewhere.
        ASSERT_TRUE(m_dir.isValid());
        window = std::make_unique<MainWindow>();
        probe = std::make_unique<MainWindowProbe>(*window);
    }

    // Runs before the members are destroyed (probe, then window, then folder, then settings).
    void TearDown() override
    {
        // A stack destroyed unclean signals a window already half destroyed; leave it clean.
        probe->undoStack()->clear();
    }

    // Resolves a name inside the test's temporary folder, which is removed with the fixture.
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // The program quit without saving, then started again.
    void quitDiscarding()
    {
        // Discard answers the "Changes not saved" question. On a clean design no box appears and
        // the answer goes unused. An accepted close is what removes this copy's own side file,
        // which the side-file tests check afterwards.
        ScriptedAnswers answers({QMessageBox::Discard});
        QCloseEvent event;
        probe->close(&event);
        EXPECT_TRUE(event.isAccepted());
    }
    // Clears the history before dropping the probe, for the same reason as TearDown. The probe
    // goes before the window it refers to, and the new window replaces the old one only once it is
    // built.
    void restartWindow()
    {
        probe->undoStack()->clear();
        probe.reset();
        window = std::make_unique<MainWindow>();
        probe = std::make_unique<MainWindowProbe>(*window);
    }

    // A design in the window: a part, a netlist of three, one track, one undoable edit, a path.
    void buildCurrentDesign()
    {
        // The part is 40 long, unlike the 30 and 60 of the written projects, so xmax tells whether
        // this design survived an open.
        const QString step = file(QStringLiteral("current.step"));
        ASSERT_TRUE(PartFiles::writeStep(step, {PartFiles::box(40, 20, 10)}));
        ASSERT_TRUE(window->importStepFile(step));
        probe->project().setNetlist(sampleNetlist(3));
        probe->project().routingManager().addRoute(sampleRoute(QStringLiteral("GND")));
        // This edit is what makes the design count as modified; the damaged-file test asserts it
        // before trying to open.
        probe->undoStack()->push(new Edit);
        // Only a name: no file is written at this path, yet it becomes the current path and part
        // of the window title.
        window->setCurrentProjectPath(file(QStringLiteral("current.vtq")));
    }

    // A snapshot of everything an open or new project could change: counts of parts, components,
    // tracks and history entries, plus path, title and modified flag.
    struct DesignState
    {
        int shapes, components, routes, undoCount;
        QString path, title;
        bool modified;
        // Compares every field. The tests use EXPECT_TRUE on the result because GoogleTest has no
        // printer for this struct.
        bool operator==(const DesignState& o) const
        {
            return shapes == o.shapes && components == o.components && routes == o.routes
                && undoCount == o.undoCount && path == o.path && title == o.title && modified == o.modified;
        }
    };

    // Reads the live window through the probe, so two calls around an action show whether that
    // action touched anything.
    DesignState state() const
    {
        return {int(probe->project().shapes().size()), int(probe->project().netlist().components.size()),
                int(probe->project().routingManager().routes().size()), probe->undoStack()->count(),
                probe->currentPath(), window->windowTitle(), window->isProjectModified()};
    }

    // Declared before the folder and the window, so it exists before the window reads any setting
    // and is destroyed after it.
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
    // Declared before the probe so the probe is destroyed first, while the window it refers to
    // still exists.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowProbe> probe;
};

// One damaged-file row: a name for the test, the bytes to write, and the expected prefix of the
// reason text.
struct DamagedFile
{
    const char* name;
    QByteArray content; // written as the project file; null: a folder stands in its place
    const char* reason;  // start of the reason shown after the window's message
};

// GoogleTest prints parameters with this; only the name is printed, since the byte content has no
// printer.
void PrintTo(const DamagedFile& f, std::ostream* os) { *os << f.name; }

// Combines the lifecycle fixture with the DamagedFile parameter; it adds nothing of its own.
class DamagedProject : public ProjectLifecycle, public ::testing::WithParamInterface<DamagedFile>
{
};

// A file that cannot be loaded leaves the design, its path and its history exactly as they were.
TEST_P(DamagedProject, FailedOpenKeepsTheDesignAndItsHistory)
{
    // Each row comes from the table below, through GetParam.
    const DamagedFile& bad = GetParam();
    buildCurrentDesign();
    const QString path = file(QStringLiteral("damaged.vtq"));
    // A default QByteArray is null while QByteArray("") is only empty. The FolderInPlace row
    // therefore makes a directory at the path, and EmptyAfterCrashedSave writes a zero-byte file.
    if (bad.content.isNull())
        ASSERT_TRUE(QDir().mkpath(path));
    else
        ASSERT_TRUE(writeFile(path, bad.content));
    const DesignState before = state();
    ASSERT_TRUE(before.modified);

    // Yes answers the question about replacing the modified design. The error box that follows
    // takes its default button.
    ScriptedAnswers answers({QMessageBox::Yes});
    EXPECT_FALSE(probe->openProjectPath(path, false));
    // Exactly two boxes: the replace question, then the load error. A different count prints every
    // box seen.
    ASSERT_EQ(answers.seen.size(), 2) << answers.seen.join('\n').toStdString();
    EXPECT_TRUE(answers.seen.at(0).startsWith(QStringLiteral("Open a project|")));
    // The row's reason is matched as a prefix right after the fixed header, so each row needs only
    // the start of its reason.
    const QString expected = QStringLiteral("Error|❌ Project load failed:\n\n") + QString::fromUtf8(bad.reason);
    EXPECT_TRUE(answers.seen.at(1).startsWith(expected)) << answers.seen.at(1).toStdString();
    EXPECT_TRUE(answers.seen.at(1).endsWith(QStringLiteral("The current design has been kept.")));
    // Any change of part, tracks, history, path, title or modified flag counts as a failure.
    EXPECT_TRUE(state() == before);
    // A file that failed to load is never added to the recent projects.
    EXPECT_TRUE(AppSettings::recentProjects().isEmpty());
}

// Bytes of a real project with two components and one track, written in a folder that is removed
// on return. The Truncated row keeps only its first 400 bytes.
QByteArray validProjectBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.vtq"));
    if (!writeProject(path, 30, 2, 1))
        return {};
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The name lambda turns each row's name into the test's suffix, such as
// Files/DamagedProject.FailedOpenKeepsTheDesignAndItsHistory/Truncated.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProject,
    ::testing::Values(
        DamagedFile{"FolderInPlace", QByteArray(), "Unable to open the file"},
        DamagedFile{"EmptyAfterCrashedSave", QByteArray(""), "JSON parsing error"},
        DamagedFile{"Truncated", validProjectBytes().left(400), "JSON parsing error"},
        DamagedFile{"NotJson", QByteArray("PK\x03\x04 binary"), "JSON parsing error"},
        DamagedFile{"NotAProject", QByteArray(R"({"name": "something else"})"),
                    "This file is not a Vantorquelle project"},
        DamagedFile{"NewerVersion", QByteArray(R"({"version": "4.0", "shapes": []})"),
                    "This project was written by a newer version of Vantorquelle"},
        DamagedFile{"BrokenPart", QByteArray(R"({"version": "3.0", "shapes": ["AAAA"], "mainShapeIndex": 0})"),
                    "Corrupt project file"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

// Cancels the progress window as soon as it shows, and counts how often it does.
class CancelOnShow : public QObject
{
public:
    // Installed on the application, so it sees events of every object, including the progress
    // dialog made while opening runs.
    CancelOnShow() { qApp->installEventFilter(this); }
    // How many times the progress dialog was shown; the opening test expects exactly one.
    int shown = 0;

protected:
    // Rejects the dialog named "progressWindow" as soon as it shows, the same as pressing its
    // Cancel. Returning false lets the show event reach the dialog as usual.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->objectName() == QLatin1String("progressWindow")) {
            ++shown;
            static_cast<QDialog*>(object)->reject();
        }
        return false;
    }
};

// Opening runs under the progress window: Cancel leaves the open design as it was (its part,
// netlist, tracks, history, name); without Cancel the project opens.
TEST_F(ProjectLifecycle, OpeningCancelledUnderProgressKeepsTheDesign)
{
    // The project's part is 60 long and the current design's is 40, so the box length tells which
    // one is loaded.
    const QString path = file(QStringLiteral("board.vtq"));
    ASSERT_TRUE(writeProject(path, 60, 2, 1));
    buildCurrentDesign();
    const DesignState before = state();
    // A zero delay makes the progress window show at once, so the filter can cancel it. The delay
    // is set back to 400 before the final checks.
    ProgressWindow::setShowDelay(0);
    {
        CancelOnShow cancel;
        ScriptedAnswers answers({QMessageBox::Yes});
        // Yes lets opening go past the replace question, so it is the cancelled progress window
        // that makes it fail.
        EXPECT_FALSE(probe->openProjectPath(path, false));
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_TRUE(state() == before);
    // Still the 40-long part of the current design, not the 60-long one from the file.
    EXPECT_EQ(TestSupport::boxOf(probe->project().mainShape()).xmax, 40.0);
    EXPECT_EQ(probe->status(), QStringLiteral("Opening cancelled: the design is as it was"));
    {
        ScriptedAnswers answers({QMessageBox::Yes});
        // The filter is gone once its scope ends, so this second open runs to the end.
        EXPECT_TRUE(probe->openProjectPath(path, false));
    }
    ProgressWindow::setShowDelay(400);
    EXPECT_EQ(TestSupport::boxOf(probe->project().mainShape()).xmax, 60.0);
    EXPECT_EQ(probe->currentPath(), path);
}

TEST_F(ProjectLifecycle, MissingFileIsDroppedFromRecentProjectsAndKeepsTheDesign)
{
    buildCurrentDesign();
    const QString gone = file(QStringLiteral("gone.vtq"));
    // The missing file is put in the recent list so the test can check that a failed open removes
    // it.
    AppSettings::addRecentProject(gone);
    const DesignState before = state();

    // No scripted answers: with one box seen, the "File not found" check comes before any question
    // about replacing the modified design.
    ScriptedAnswers answers;
    EXPECT_FALSE(probe->openProjectPath(gone, false));
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("File not found|")));
    EXPECT_TRUE(AppSettings::recentProjects().isEmpty());
    // The recent menu is disabled once its list is empty.
    EXPECT_FALSE(probe->recentMenu()->isEnabled());
    EXPECT_TRUE(state() == before);
}

TEST_F(ProjectLifecycle, OpenAsksBeforeReplacingADesign)
{
    const QString path = file(QStringLiteral("board.rev2.vtq"));
    ASSERT_TRUE(writeProject(path, 60, 2, 1));
    buildCurrentDesign();
    const DesignState before = state();
    {
        // No to the replace question cancels the open and leaves the design, its history and its
        // title as they were.
        ScriptedAnswers answers({QMessageBox::No});
        EXPECT_FALSE(probe->openProjectPath(path, false));
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Open a project|Opening a project will replace")));
        EXPECT_EQ(probe->status(), QStringLiteral("Opening canceled"));
        EXPECT_TRUE(state() == before);
    }
    {
        // Yes replaces the design. The second box is the load report with the counts of parts,
        // placed components and tracks.
        ScriptedAnswers answers({QMessageBox::Yes});
        ASSERT_TRUE(probe->openProjectPath(path, false));
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(answers.seen.at(1).startsWith(
            QStringLiteral("Project loaded|✓ Project loaded successfully:\n\n• 3D shapes: 1\n• Components placed: 0\n")));
        EXPECT_TRUE(answers.seen.at(1).contains(QStringLiteral("• Routes: 1\n• File: board.rev2.vtq")));
    }
    EXPECT_EQ(TestSupport::boxOf(probe->project().mainShape()).xmax, 60.0);
    EXPECT_EQ(probe->project().netlist().components.size(), 2);
    // A loaded project starts with an empty history and counts as saved.
    EXPECT_EQ(probe->undoStack()->count(), 0);
    EXPECT_FALSE(window->isProjectModified());
    // The title drops only the last suffix: "board.rev2.vtq" shows as "board.rev2".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorquelle — board.rev2"));
    EXPECT_EQ(probe->status(), QStringLiteral("✓ Project loaded: 0 component(s)"));
    ASSERT_EQ(AppSettings::recentProjects().size(), 1);
    // The recent list stores the canonical form of the path, not the spelling passed to open.
    EXPECT_EQ(AppSettings::recentProjects().first(), AppSettings::canonicalProjectPath(path));
    ASSERT_FALSE(probe->recentMenu()->actions().isEmpty());
    // Entries are numbered with an accelerator: "&1" followed by two spaces and the file name.
    EXPECT_EQ(probe->recentMenu()->actions().first()->text(), QStringLiteral("&1  board.rev2.vtq"));
}

// Tracks that no longer fit the board load as they were saved, and the report names them.
TEST_F(ProjectLifecycle, LoadedTracksOffTheBoardOrShortedAreReported)
{
    // Three VCC and GND tracks on a box part that has no pads. #2 crosses #1 at (5, 0, 5); #3 lies
    // at y = 40, apart from both.
    const QString path = file(QStringLiteral("tracks.vtq"));
    ProjectManager project;
    project.addShape(PartFiles::box(60, 20, 10));
    project.setMainShapeIndex(0);
    project.setNetlist(sampleNetlist(2));
    project.routingManager().addRoute(sampleRoute(QStringLiteral("GND")));
    Route crossing = sampleRoute(QStringLiteral("VCC"));
    crossing.segments.first().start = gp_Pnt(5, -5, 5);
    crossing.segments.first().end = gp_Pnt(5, 5, 5);
    project.routingManager().addRoute(crossing);
    Route apart = sampleRoute(QStringLiteral("VCC"));
    apart.segments.first().start = gp_Pnt(0, 40, 5);
    apart.segments.first().end = gp_Pnt(10, 40, 5);
    project.routingManager().addRoute(apart);
    // Saved directly through a project model, so the tracks reach the file without the window
    // checking them.
    ASSERT_TRUE(project.saveProject(path, {}, {}, false));

    ScriptedAnswers answers({QMessageBox::Yes});
    ASSERT_TRUE(probe->openProjectPath(path, false));
    ASSERT_FALSE(answers.seen.isEmpty());
    // The last box seen is the load report, which carries the list of tracks to check.
    const QString report = answers.seen.last();
    EXPECT_TRUE(report.contains(QStringLiteral("⚠ Tracks to check (kept as they were saved):")));
    // All three tracks name R1/1 and R2/2, which the loaded board does not have, so each is
    // listed.
    for (const char* id : {"#1 (GND)", "#2 (VCC)", "#3 (VCC)"})
        EXPECT_TRUE(report.contains(QStringLiteral("track %1 names pads that are not on the board: R1/1, R2/2")
                                        .arg(QString::fromUtf8(id))))
            << report.toStdString();
    // #1 and #2 cross, and they are on different nets, so they are reported as a short.
    EXPECT_TRUE(report.contains(QStringLiteral("tracks #1 (GND) and #2 (VCC) touch: a short between two nets")))
        << report.toStdString();
    // #3 shares a net with #2 and touches nothing, so it is never named in a touch line.
    EXPECT_FALSE(report.contains(QStringLiteral("#3 (VCC) touch"))) << report.toStdString();
    // Reported tracks are kept: all three stay loaded.
    EXPECT_EQ(probe->project().routingManager().routes().size(), 3);
}

// One recovery row: side file age, answer to the recovery box, and whether the side file's tracks
// load and whether the side file survives.
struct RecoveryCase
{
    const char* name;
    int sideAgeSeconds; // side file's time minus the project's
    QMessageBox::StandardButton answer;
    bool recovered;
    bool sideKept;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class RecoveryChoice : public ProjectLifecycle, public ::testing::WithParamInterface<RecoveryCase>
{
};

// The side file is offered whatever its time; only an answer removes it.
TEST_P(RecoveryChoice, SideFileIsOfferedAndOnlyRemovedWhenDeclinedAsOutOfDate)
{
    // Each row comes from the Times table below.
    const RecoveryCase& c = GetParam();
    const QString path = file(QStringLiteral("board.vtq"));
    const QString side = MainWindow::autoSavePathFor(path);
    // Named projects use their path with ".autosave" appended as the side file the recovery box
    // offers.
    ASSERT_EQ(side, path + QStringLiteral(".autosave"));
    ASSERT_TRUE(writeProject(path, 30, 1, 1));
    // The side file holds three tracks against the project's one, so the track count shows which
    // was loaded.
    ASSERT_TRUE(writeProject(side, 30, 1, 3)); // the side file holds two more tracks
    // The project is set an hour in the past, so a side file 60 seconds newer is still in the past
    // as well.
    const QDateTime projectTime = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_TRUE(setModified(path, projectTime));
    ASSERT_TRUE(setModified(side, projectTime.addSecs(c.sideAgeSeconds)));

    ScriptedAnswers answers({c.answer});
    ASSERT_TRUE(probe->openProjectPath(path, false));
    // The window starts empty, so there is no replace question: only the recovery box and the load
    // report.
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Recover automatic save|")));
    // Three tracks mean the side file was loaded, one means the project file.
    EXPECT_EQ(probe->project().routingManager().routes().size(), c.recovered ? 3 : 1);
    EXPECT_EQ(QFileInfo::exists(side), c.sideKept);
    EXPECT_EQ(probe->currentPath(), path) << "the side file never becomes the project path";
    // Recovered work is not in the project file yet, so it counts as modified and the title gets "
    // *".
    EXPECT_EQ(window->isProjectModified(), c.recovered);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorquelle — board") + (c.recovered ? " *" : ""));
    // Only the recovered case's report asks the user to save.
    EXPECT_EQ(answers.seen.at(1).contains(QStringLiteral("NOT yet in the project file. Save it (Ctrl+S).")),
              c.recovered);
}

// Example: SameTimeDeclined has equal times and No, so the project loads and the side file is
// deleted; NewerDeclinedStays keeps it because it is newer than the project.
INSTANTIATE_TEST_SUITE_P(
    Times, RecoveryChoice,
    ::testing::Values(RecoveryCase{"NewerRecovered", 60, QMessageBox::Yes, true, true},
                      RecoveryCase{"NewerDeclinedStays", 60, QMessageBox::No, false, true},
                      RecoveryCase{"SameTimeAsked", 0, QMessageBox::Yes, true, true},
                      RecoveryCase{"SameTimeDeclined", 0, QMessageBox::No, false, false},
                      RecoveryCase{"OlderAsked", -60, QMessageBox::Yes, true, true}),
    [](const ::testing::TestParamInfo<RecoveryCase>& info) { return std::string(info.param.name); });

TEST_F(ProjectLifecycle, UntitledRecoveryStaysUntitledModifiedAndOutOfRecentProjects)
{
    // An empty path asks for the side file of an untitled project, which is never empty.
    const QString side = MainWindow::autoSavePathFor(QString());
    ASSERT_FALSE(side.isEmpty());
    // Asking twice gives the same file: this copy holds one untitled name.
    EXPECT_EQ(MainWindow::autoSavePathFor(QString()), side) << "one side file per running copy";
    ASSERT_TRUE(writeProject(side, 30, 2, 2));

    {
        ScriptedAnswers answers;
        // With the second argument true, opening the side file itself asks no recovery question,
        // leaves the project untitled and keeps it out of recent projects.
        ASSERT_TRUE(probe->openProjectPath(side, true));
        ASSERT_EQ(answers.seen.size(), 1) << "no recovery question for the side file itself";
        // The single box is the report, and it asks for a save.
        EXPECT_TRUE(answers.seen.first().contains(QStringLiteral("Save it (Ctrl+S).")));
    }
    EXPECT_EQ(probe->project().routingManager().routes().size(), 2);
    EXPECT_TRUE(probe->currentPath().isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorquelle — Untitled project *"));
    EXPECT_TRUE(AppSettings::recentProjects().isEmpty());
    // The side file stays after the load and is removed only once the work is saved or given up.
    EXPECT_TRUE(QFileInfo::exists(side)) << "kept until the work is saved";

    // Declining the offer at start-up deletes it.
    ScriptedAnswers answers({QMessageBox::No});
    // The start-up offer for an untitled side file; No deletes it.
    probe->offerOrphanAutoSaveRecovery();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen.first().startsWith(
        QStringLiteral("Recover automatic save|A project that had never been saved")));
    EXPECT_TRUE(answers.seen.first().endsWith(QStringLiteral("No deletes it.")));
    EXPECT_FALSE(QFileInfo::exists(side));
}

TEST_F(ProjectLifecycle, NewProjectAsksOnlyWhenADesignIsAtStake)
{
    // The first of the stored routing rules reads back as trackWidth, showing that a new project
    // takes the stored rules.
    AppSettings::setRoutingRules({3.0, 1.5, 0.7, 0.6});
    const QString side = MainWindow::autoSavePathFor(QString());
    // A side file for the untitled project already exists; New on the empty window removes it
    // without asking.
    ASSERT_TRUE(writeFile(side, "{}"));
    {
        ScriptedAnswers answers;
        window->newProject();
        EXPECT_TRUE(answers.seen.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(side));
        EXPECT_EQ(probe->project().routingManager().routingRules().trackWidth, 3.0);
        EXPECT_EQ(probe->status(), QStringLiteral("New project - Build plate displayed"));
    }
    buildCurrentDesign();
    const DesignState before = state();
    {
        // With a modified design, New asks; No keeps every field of the state.
        ScriptedAnswers answers({QMessageBox::No});
        window->newProject();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("New project|Creating a new project")));
        EXPECT_EQ(probe->status(), QStringLiteral("New project canceled"));
        EXPECT_TRUE(state() == before);
    }
    // Yes empties the part, netlist, tracks and history, and the project becomes untitled.
    ScriptedAnswers answers({QMessageBox::Yes});
    window->newProject();
    EXPECT_TRUE(probe->project().shapes().isEmpty());
    EXPECT_TRUE(probe->project().netlist().isEmpty());
    EXPECT_TRUE(probe->project().routingManager().routes().isEmpty());
    EXPECT_EQ(probe->undoStack()->count(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorquelle — Untitled project"));
}

// One close row: whether an edit is made, whether the history is then cleared, the answer given,
// and whether the close is accepted and a box is shown.
struct CloseCase
{
    const char* name;
    bool modify;          // an edit, or a cleared history holding one
    bool clearHistory;
    // Rows that get no box never use this answer.
    QMessageBox::StandardButton answer;
    bool accepted;
    bool prompted;
};

// Prints the row name for GoogleTest.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosePrompt : public ProjectLifecycle, public ::testing::WithParamInterface<CloseCase>
{
};

// Each row comes from the Answers table below.
TEST_P(ClosePrompt, FollowsTheModifiedFlag)
{
    const CloseCase& c = GetParam();
    const QString path = file(QStringLiteral("board.vtq"));
    // A named project, so the side file is the one beside that path.
    window->setCurrentProjectPath(path);
    // The side file this window would write automatically; a "{}" file is put there so its removal
    // on close can be checked.
    const QString side = probe->autoSaveTarget();
    ASSERT_TRUE(writeFile(side, "{}"));
    if (c.modify)
        probe->undoStack()->push(new Edit);
    // Clearing the history empties the stack but keeps the title's " *": the work is still not
    // saved.
    if (c.clearHistory) {
        probe->clearHistory();
        EXPECT_EQ(probe->status(), QStringLiteral("History cleared"));
        EXPECT_EQ(probe->undoStack()->count(), 0);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantorquelle — board *"));
    }
    // Save on an untitled project whose dialog is cancelled keeps the window open.
    window->setSaveFileChooser([](QWidget*, int, const QString&, const QString&,
                                      const QStringList&) { return QString(); });
    // For the Save row the path is cleared, so saving has to ask for a file name. The chooser
    // above returns an empty name, as if its dialog were cancelled, so the close is refused.
    if (c.answer == QMessageBox::Save)
        window->setCurrentProjectPath(QString());

    ScriptedAnswers answers({c.answer});
    QCloseEvent event;
    probe->close(&event);
    EXPECT_EQ(event.isAccepted(), c.accepted);
    // A box appears only when the design is modified.
    EXPECT_EQ(!answers.seen.isEmpty(), c.prompted);
    if (c.prompted) {
        EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Changes not saved|")));
    }
    // The Save row is left out of the side-file check.
    if (c.answer != QMessageBox::Save) {
        // An accepted close removes the side file; a refused one keeps it for the work still open.
        EXPECT_EQ(QFileInfo::exists(side), !c.accepted) << "a normal close leaves no side file";
    }
}

// Example: ClearedHistoryStillAsks makes an edit, clears the history and answers Cancel, so the
// box still appears and the window stays open.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClosePrompt,
    ::testing::Values(CloseCase{"CleanClosesSilently", false, false, QMessageBox::Cancel, true, false},
                      CloseCase{"ModifiedCancel", true, false, QMessageBox::Cancel, false, true},
                      CloseCase{"ModifiedDiscard", true, false, QMessageBox::Discard, true, true},
                      CloseCase{"ClearedHistoryStillAsks", true, true, QMessageBox::Cancel, false, true},
                      CloseCase{"SaveDialogCancelled", true, false, QMessageBox::Save, false, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// One language row; a null language runs the box untranslated.
struct PromptLanguage
{
    const char* name;
    const char* language; // none: the texts as written
};

// Prints the row name for GoogleTest.
void PrintTo(const PromptLanguage& l, std::ostream* os) { *os << l.name; }

class ClosePromptKeys : public ProjectLifecycle, public ::testing::WithParamInterface<PromptLanguage>
{
};

// The question on closing a modified design answers Discard from the keyboard too, as it does
// Save (Enter) and Cancel (Escape): the button has an accelerator that no other button of the
// box shares, and its key, pressed in the box, discards.
TEST_P(ClosePromptKeys, DiscardHasAKeyOfItsOwn)
{
    QTranslator ours;
    QTranslator qt;
    // Only the French row installs translations: this program's, then Qt's own.
    if (const char* language = GetParam().language) {
        // An empty result means no translation file was found for the language, and the row cannot
        // test anything.
        ASSERT_FALSE(TranslationLoader::loadFirstAvailable(ours, {QString::fromLatin1(language)}).isEmpty());
        QCoreApplication::installTranslator(&ours);
        TranslationLoader::installQtTranslation(qt, QString::fromLatin1(language));
        // As at start-up: the change of language told before the box is made.
        QCoreApplication::sendPostedEvents();
    }
    // Removes both translators when the test ends, even after an early ASSERT return. Declared
    // after them, it runs before they are destroyed. For the English row they were never
    // installed, so removing them does nothing.
    struct Restore
    {
        QTranslator &ours, &qt;
        ~Restore()
        {
            QCoreApplication::removeTranslator(&ours);
            QCoreApplication::removeTranslator(&qt);
        }
    } restore{ours, qt};
    // One edit, so closing asks the question under test.
    probe->undoStack()->push(new Edit);
    QString discard;
    QList<QKeySequence> others;
    // Closing blocks inside the message box's own event loop; this timer runs in that loop every
    // 10 ms and acts once the box is the active modal widget.
    QTimer press;
    press.setInterval(10);
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Acts only on the first turn that finds the box, since `discard` is then set.
        if (!box || !discard.isNull())
            return;
        discard = box->button(QMessageBox::Discard)->text();
        // The accelerators of every other button, to check that Discard's key is its own.
        for (QAbstractButton* button : box->buttons())
            if (button != box->button(QMessageBox::Discard))
                others << QKeySequence::mnemonic(button->text());
        // The key after the "&" in the button's text; empty when the text has none.
        const QKeySequence key = QKeySequence::mnemonic(discard);
        if (key.isEmpty())
            box->reject();
        else
            QTest::keyClick(box, key[0].key());
    });
    press.start();
    QCloseEvent event;
    // Returns only once the box is answered, by the timer's key or its reject.
    probe->close(&event);
    // Null means the timer never found a box.
    ASSERT_FALSE(discard.isNull()) << "no question asked";
    const QKeySequence key = QKeySequence::mnemonic(discard);
    EXPECT_FALSE(key.isEmpty()) << discard.toStdString() << " has no key";
    EXPECT_TRUE(key.isEmpty() || !others.contains(key)) << discard.toStdString() << " shares its key";
    // Accepted only when the key chose Discard; Cancel or Escape would refuse the close.
    EXPECT_TRUE(event.isAccepted()) << "its key did not discard";
}

// English runs the texts as written; French runs them through both translators.
INSTANTIATE_TEST_SUITE_P(Languages, ClosePromptKeys,
                         ::testing::Values(PromptLanguage{"English", nullptr}, PromptLanguage{"French", "fr_FR"}),
                         [](const ::testing::TestParamInfo<PromptLanguage>& info) {
                             return std::string(info.param.name);
                         });

// An untitled design thrown away by New, Open or closing with Discard leaves neither its side
// file nor its lock: the next start must not offer it as the work of a session that died.
struct DiscardCase
{
    // One way of giving up the design, given by `way`.
    const char* name;
    int way; // 0 New, 1 Open, 2 close
};

// Prints the row name for GoogleTest.
void PrintTo(const DiscardCase& c, std::ostream* os) { *os << c.name; }

class DiscardedDesign : public ProjectLifecycle, public ::testing::WithParamInterface<DiscardCase>
{
};

// A data folder of this process alone: test programs running beside it claim side files in the
// shared one, and may take a name as soon as it is released.
class OwnDataFolder
{
public:
    // Appends this process id to the application name, e.g. "name" becomes "name-4242", so the
    // data location Qt derives from it is a folder no other process uses.
    OwnDataFolder() : m_name(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(m_name + QStringLiteral("-%1").arg(QCoreApplication::applicationPid()));
    }
    // Releases this copy's untitled side file, then removes the whole folder while the name still
    // points at it, and only then restores the name.
    ~OwnDataFolder()
    {
        MainWindow::removeAutoSaveFile(QString());
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QCoreApplication::setApplicationName(m_name);
    }

private:
    QString m_name;
};

TEST_P(DiscardedDesign, LeavesNothingToRecover)
{
    // Made first, so every untitled side file and lock of this test lands in the private folder.
    const OwnDataFolder folder;
    const QString step = file(QStringLiteral("untitled.step"));
    ASSERT_TRUE(PartFiles::writeStep(step, {PartFiles::box(40, 20, 10)}));
    ASSERT_TRUE(window->importStepFile(step));
    probe->undoStack()->push(new Edit);
    // Claiming the untitled name also creates a ".lock" beside it, which the next assertion
    // checks.
    const QString side = MainWindow::autoSavePathFor(QString());
    ASSERT_TRUE(writeFile(side, "{}"));
    ASSERT_TRUE(QFileInfo::exists(side + QStringLiteral(".lock")));
    // Only the Open row uses this second project.
    const QString other = file(QStringLiteral("other.vtq"));
    ASSERT_TRUE(writeProject(other, 30, 2, 1));

    // Each branch gives up the untitled modified design in one way; each answer list begins with
    // the one the first box needs.
    switch (GetParam().way) {
    case 0: {
        ScriptedAnswers answers({QMessageBox::Yes});
        window->newProject();
        EXPECT_EQ(probe->status(), QStringLiteral("New project - Build plate displayed"));
        break;
    }
    case 1: {
        ScriptedAnswers answers({QMessageBox::Yes});
        ASSERT_TRUE(probe->openProjectPath(other, false));
        EXPECT_EQ(probe->currentPath(), other);
        break;
    }
    default: {
        ScriptedAnswers answers({QMessageBox::Discard});
        QCloseEvent event;
        probe->close(&event);
        EXPECT_TRUE(event.isAccepted());
        ASSERT_EQ(answers.seen.size(), 1);
        break;
    }
    }
    // Both the side file and its lock go, so nothing is left for the start-up recovery offer.
    EXPECT_FALSE(QFileInfo::exists(side));
    EXPECT_FALSE(QFileInfo::exists(side + QStringLiteral(".lock")));
    EXPECT_TRUE(AutoSaveSlot::unclaimedFiles(QFileInfo(side).absolutePath()).isEmpty());

    // A later untitled design gets a side file again.
    EXPECT_FALSE(MainWindow::autoSavePathFor(QString()).isEmpty());
    // Claiming again takes the same released name and creates its lock anew.
    EXPECT_TRUE(QFileInfo::exists(side + QStringLiteral(".lock")));
}

// The way numbers match the switch above: 0 is New, 1 is Open, 2 is close with Discard.
INSTANTIATE_TEST_SUITE_P(Ways, DiscardedDesign,
                         ::testing::Values(DiscardCase{"New", 0}, DiscardCase{"Open", 1}, DiscardCase{"CloseDiscard", 2}),
                         [](const ::testing::TestParamInfo<DiscardCase>& info) { return std::string(info.param.name); });

// Reopening the project whose newer side file the user declined keeps that side file.
TEST_F(ProjectLifecycle, ReopeningTheSameProjectKeepsItsDeclinedSideFile)
{
    const QString path = file(QStringLiteral("board.vtq"));
    ASSERT_TRUE(writeProject(path, 30, 2, 1));
    {
        // The first open finds no side file, so the default answers are never needed.
        ScriptedAnswers answers;
        ASSERT_TRUE(probe->openProjectPath(path, false));
    }
    const QString side = MainWindow::autoSavePathFor(path);
    ASSERT_TRUE(writeProject(side, 30, 2, 3));
    // The side file is made 60 seconds newer than the project, so reopening offers it.
    ASSERT_TRUE(setModified(side, QFileInfo(path).lastModified().addSecs(60)));
    // Yes answers the replace question for the open design, No declines the recovery.
    ScriptedAnswers answers({QMessageBox::Yes, QMessageBox::No});
    ASSERT_TRUE(probe->openProjectPath(path, false));
    // A declined side file that is newer than the project is kept to be offered again.
    EXPECT_TRUE(QFileInfo::exists(side));
}

// A name whose side file a dead copy left is never claimed, so that no new work overwrites it.
TEST(AutoSaveSlotTest, ClaimsPassOverFilesLeftByDeadCopies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A side file with no lock beside it, as a copy that died would leave.
    const QString left = QDir(dir.path()).filePath(AutoSaveSlot::fileName(1));
    ASSERT_TRUE(writeFile(left, "{}"));
    AutoSaveSlot slot;
    // The slot passes over name 1 and takes name 2, so new work never overwrites the leftover
    // file.
    EXPECT_EQ(QFileInfo(slot.pathIn(dir.path())).fileName(), AutoSaveSlot::fileName(2));
    // The leftover is listed as unclaimed; the slot's own name has no file yet.
    EXPECT_EQ(AutoSaveSlot::unclaimedFiles(dir.path()), QStringList{left});
    ASSERT_TRUE(writeFile(slot.pathIn(dir.path()), "{}"));
    // Discard deletes the held file and nothing else.
    slot.discard();
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(AutoSaveSlot::fileName(2))));
    EXPECT_TRUE(QFileInfo::exists(left)) << "only the held file goes";
}

TEST_F(ProjectLifecycle, RecentProjectsAreNumberedAndLoadAfterTheMenuCloses)
{
    // Empty list: the menu is disabled and has no "Clear the list" entry.
    EXPECT_FALSE(probe->recentMenu()->isEnabled());
    EXPECT_TRUE(probe->recentMenu()->actions().isEmpty()) << "no \"Clear the list\" on an empty list";

    // Added from p10 down to p1, so p1 is newest and comes first.
    for (int i = 10; i >= 1; --i)
        AppSettings::addRecentProject(file(QStringLiteral("p%1.vtq").arg(i)));
    ScriptedAnswers answers;
    // Rebuilt by a failed load of a missing file, which also drops that entry.
    EXPECT_FALSE(probe->openProjectPath(file(QStringLiteral("p10.vtq")), false));
    const QList<QAction*> actions = probe->recentMenu()->actions();
    // Nine entries, a separator, then "Clear the list".
    ASSERT_EQ(actions.size(), 9 + 2);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("&1  p1.vtq"));
    // The tooltip shows the canonical full path; the text shows only the file name.
    EXPECT_EQ(actions.at(0)->toolTip(), AppSettings::canonicalProjectPath(file(QStringLiteral("p1.vtq"))));
    EXPECT_EQ(actions.at(8)->text(), QStringLiteral("&9  p9.vtq"));
    EXPECT_TRUE(actions.at(9)->isSeparator());
    EXPECT_EQ(actions.at(10)->text(), QStringLiteral("Clear the list"));

    // An entry loads only once the event loop runs again.
    answers.seen.clear();
    // Triggering only queues the load, so no box has appeared yet.
    actions.at(0)->trigger();
    EXPECT_TRUE(answers.seen.isEmpty());
    ASSERT_TRUE(waitFor([&] { return answers.seen.size() == 1; }));
    // These tests have no 3D viewer, so the queued load stops at the viewer check.
    EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Viewer not ready|")))
        << "loads go through the viewer guard";

    // The last action is "Clear the list".
    probe->recentMenu()->actions().last()->trigger();
    EXPECT_TRUE(AppSettings::recentProjects().isEmpty());
    // The menu is rebuilt once events run again, so the test waits for it to be disabled.
    ASSERT_TRUE(waitFor([&] { return !probe->recentMenu()->isEnabled(); }));
    EXPECT_TRUE(probe->recentMenu()->actions().isEmpty());
}

TEST_F(ProjectLifecycle, NetlistImportKeepsHistoryButCountsAsUnsaved)
{
    // A real netlist from the test data, with 15 components and 13 nets.
    const QString real = QStringLiteral(VTQ_TEST_DATA_DIR "/netlists/ecc83-pp.net");
    const QString broken = file(QStringLiteral("broken.net"));
    // A netlist cut off in the middle, so parsing fails.
    ASSERT_TRUE(writeFile(broken, "(export (version \"E\") (components (comp (ref"));
    QString next;
    // Checks the chooser's kind, caption and filter, then returns whatever `next` holds.
    window->setOpenFileChooser([&](QWidget*, int kind, const QString& caption, const QString& filter,
                                   const QString&) {
        EXPECT_EQ(kind, int(AppSettings::Netlist));
        EXPECT_EQ(caption, QStringLiteral("Import Netlist"));
        EXPECT_EQ(filter, QStringLiteral("Netlist Files (*.net);;All Files (*)"));
        return next;
    });
    // An edit pushed and undone: the stack is back at its clean point but still holds one command.
    probe->undoStack()->push(new Edit);
    probe->undoStack()->undo();
    ASSERT_FALSE(window->isProjectModified());

    next = real;
    {
        ScriptedAnswers answers;
        window->importNetlist();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen.first(), QStringLiteral("Netlist loaded|Loading successful: 15 component(s) and 13 net(s)"));
    }
    EXPECT_EQ(probe->status(), QStringLiteral("Netlist loaded: 15 component(s), 13 net(s)"));
    // The count includes the undone command, so 1 means the import cleared nothing.
    EXPECT_EQ(probe->undoStack()->count(), 1) << "the history is left as it was";
    EXPECT_TRUE(window->isProjectModified()) << "an imported netlist is unsaved work";

    // A broken file and a missing one; each must leave the 15 components loaded.
    for (const QString& bad : {broken, file(QStringLiteral("missing.net"))}) {
        next = bad;
        ScriptedAnswers answers;
        window->importNetlist();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Error|Failed to load the netlist:\n\n")));
        EXPECT_TRUE(answers.seen.first().endsWith(
            QStringLiteral("The netlist already loaded, if any, has been kept.")));
        EXPECT_EQ(probe->project().netlist().components.size(), 15);
    }
}

TEST_F(ProjectLifecycle, PartNameKeepsItsDots)
{
    // Only ".step" is dropped from the name: the dots of "DIP-8_W7.62mm" stay in the status.
    const QString step = file(QStringLiteral("DIP-8_W7.62mm.step"));
    ASSERT_TRUE(PartFiles::writeStep(step, {PartFiles::box(10, 10, 5)}));
    ASSERT_TRUE(window->importStepFile(step));
    EXPECT_EQ(probe->status(), QStringLiteral("Loaded: DIP-8_W7.62mm - Click 'Orient part' then on a face"));
}

// --- Netlist update reports ---

QStringList refs(const char* prefix, int count)
{
    // Example: refs("R", 3) gives R1, R2, R3; a count below one gives an empty list.
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return names;
}

TEST(NetlistUpdateReport, ComponentListsAreCutAfterTwelve)
{
    NetlistUpdate update;
    // Fourteen added components, two more than the list shows.
    update.added = refs("R", 14);
    update.removed = {QStringLiteral("C9")};
    // Thirteen footprint changes, one more than the list shows.
    for (int i = 1; i <= 13; ++i)
        update.footprintChanges.append({QStringLiteral("U%1").arg(i), QStringLiteral("SOIC-8"), QStringLiteral("DIP-8")});
    update.keptCount = 3;

    const QString text = MainWindow::describeComponentChanges(update);
    // The first twelve names are shown, then "(+2 more)" for the 14 - 12 left out.
    EXPECT_TRUE(text.startsWith(QStringLiteral("• 14 component(s) to add:\n    R1, R2, R3, R4, R5, R6, R7, R8, R9, "
                                               "R10, R11, R12, … (+2 more)\n• 1 component(s) to remove:\n    C9\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("• 13 footprint change(s):\n    U1: SOIC-8 → DIP-8\n")));
    // U12 is the last change shown; "(+1 more)" covers U13.
    EXPECT_TRUE(text.contains(QStringLiteral("    U12: SOIC-8 → DIP-8\n    … (+1 more)\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("U13:")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("• 3 component(s) kept as they are\n")));

    // An update with no changes gives no text at all.
    EXPECT_TRUE(MainWindow::describeComponentChanges(NetlistUpdate()).isEmpty());
}

TEST(NetlistUpdateReport, TrackLinesNameTheEndAndCountTracksNotEnds)
{
    NetlistUpdate update;
    // No stale ends: no text.
    EXPECT_TRUE(MainWindow::describeTrackNetChanges(update).isEmpty());

    // Track 1: start moved to another net, end's component gone; track 3: a pad on no net.
    update.staleTrackEnds.append({0, 11, QStringLiteral("GND"), PadId(QStringLiteral("R1"), QStringLiteral("1")),
                                  NetlistUpdate::NetChanged, QStringLiteral("VCC")});
    // A second end of the same track, index 0: shown as track 1, and counted once.
    update.staleTrackEnds.append({0, 11, QStringLiteral("GND"), PadId(QStringLiteral("R7"), QStringLiteral("2")),
                                  NetlistUpdate::ComponentRemoved, QString()});
    // Track index 2 shows as "3"; an empty new net reads "is on no net any more".
    update.staleTrackEnds.append({2, 13, QStringLiteral("OUT"), PadId(QStringLiteral("C1"), QStringLiteral("1")),
                                  NetlistUpdate::NetChanged, QString()});
    const QString text = MainWindow::describeTrackNetChanges(update);
    // Three ends on two distinct tracks, so the header counts 2.
    EXPECT_EQ(text, QStringLiteral("\n⚠ 2 track(s) would no longer match the netlist:\n"
                                   "    1 (net GND): R1/1 moved to net VCC\n"
                                   "    1 (net GND): R7/2 no longer exists\n"
                                   "    3 (net OUT): C1/1 is on no net any more\n"
                                   "\nThese tracks are KEPT as they are. They will reappear in the ratsnest as "
                                   "unrouted; delete or redraw them yourself.\n"));

    // Seven more copies of the first end make ten lines; "and 2 more" means eight are shown.
    for (int i = 0; i < 7; ++i)
        update.staleTrackEnds.append(update.staleTrackEnds.first());
    EXPECT_TRUE(MainWindow::describeTrackNetChanges(update).contains(QStringLiteral("    … and 2 more\n")));
}

// The board matches the new netlist, but its nets or values changed: installed, and said.
TEST_F(ProjectLifecycle, NetlistWhoseConnectionsAloneChangedIsInstalled)
{
    // The board's netlist to compare against.
    probe->project().setNetlist(sampleNetlist(3));
    Netlist same = sampleNetlist(3);
    {
        ScriptedAnswers answers;
        // An identical netlist changes nothing, so the project stays unmodified.
        probe->installChangedNetlist(QStringLiteral("same.net"), same);
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral(
                                    "Update from netlist|This netlist matches the board exactly: nothing to update.")});
        EXPECT_EQ(probe->status(), QStringLiteral("Netlist already up to date"));
        EXPECT_FALSE(window->isProjectModified());
    }

    // R2's value changes, GND gains R3/2, and a new VCC net holds R3/1; no component is added or
    // removed.
    Netlist rewired = sampleNetlist(3);
    rewired.components[QStringLiteral("R2")].value = QStringLiteral("4k7");
    rewired.connections.first().connectedPins << PadId(QStringLiteral("R3"), QStringLiteral("2"));
    rewired.connections.append({QStringLiteral("VCC"), {PadId(QStringLiteral("R3"), QStringLiteral("1"))}});
    ScriptedAnswers answers;
    // Only nets and values changed, so it is installed without asking, and a single box describes
    // it.
    probe->installChangedNetlist(QStringLiteral("rev2.net"), rewired);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen.first(),
              QStringLiteral("Update from netlist|“rev2.net” changes no placed component and no routed track, but the "
                             "netlist itself changed:\n\n• 1 net(s) added:\n    VCC\n• 1 net(s) with other "
                             "connections:\n    GND\n• 1 component value(s) changed:\n    R2\n\nThe new netlist is "
                             "installed; placed components and tracks are unchanged."));
    EXPECT_EQ(probe->project().netlist().components.value(QStringLiteral("R2")).value, QStringLiteral("4k7"));
    EXPECT_EQ(probe->project().netlist().connections.size(), 2);
    // Routing follows the new nets: VCC has one pad.
    EXPECT_EQ(probe->project().routingManager().padsOfNet(QStringLiteral("VCC")).size(), 1)
        << "routing follows the new nets";
    // The installed netlist counts as unsaved work.
    EXPECT_TRUE(window->isProjectModified());
    EXPECT_EQ(probe->status(), QStringLiteral("Netlist updated: connections and values only"));
}

// --- Side files of untitled projects ---

TEST(AutoSaveSlotTest, EachHolderGetsItsOwnFileAndDeadHoldersAreTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two slots in one process still get different names.
    AutoSaveSlot first;
    AutoSaveSlot second;
    const QString a = first.pathIn(dir.path());
    const QString b = second.pathIn(dir.path());
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("untitled.vtq.autosave"));
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("untitled-2.vtq.autosave"));
    // A second call returns the name already held instead of claiming another.
    EXPECT_EQ(first.pathIn(dir.path()), a) << "held, not claimed again";

    ASSERT_TRUE(writeFile(a, "{}"));
    ASSERT_TRUE(writeFile(b, "{}"));
    // Both files are held by live slots, so neither is unclaimed.
    EXPECT_TRUE(AutoSaveSlot::unclaimedFiles(dir.path()).isEmpty()) << "both are written by live holders";
    // Releasing gives up the hold without deleting the file, which is then unclaimed.
    first.release();
    EXPECT_EQ(AutoSaveSlot::unclaimedFiles(dir.path()), QStringList{a});

    // A copy that dies while holding the third name leaves its lock behind.
    const QString third = QDir(dir.path()).filePath(AutoSaveSlot::fileName(3));
    // A third file, set 60 seconds ahead so it sorts as the newest.
    ASSERT_TRUE(writeFile(third, "{}"));
    ASSERT_TRUE(setModified(third, QDateTime::currentDateTime().addSecs(60)));
    // The child takes the third lock and exits without unlocking, as a copy that crashes would.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(third + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        // _exit skips the destructors, so the lock file stays behind on disk.
        _exit(lock.tryLock(0) ? 0 : 1); // no unlock: the lock outlives the process
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Status 0 means the child really took the lock.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFileInfo::exists(third + QStringLiteral(".lock")));
    // The file under a dead lock counts as unclaimed, listed before a because it is newer.
    EXPECT_EQ(AutoSaveSlot::unclaimedFiles(dir.path()), (QStringList{third, a})) << "newest first";
}

// --- Side files of named projects ---

// Said when another running copy holds the project (%1: its process id, %2: its machine).
const char* const kRemote = "Project already open|This project is open in another running copy of Vantorquelle "
                            "(process %1 on %2):";

TEST(AutoSaveSlotTest, EachCopyOfAProjectHasItsOwnSideFileAndDeadCopiesAreFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The dots in this name test that another file's name is never taken for this project's side
    // file.
    const QString project = QDir(dir.path()).filePath(QStringLiteral("board.rev2.vtq"));
    AutoSaveSlot first;
    AutoSaveSlot second;
    // No holders before any claim.
    EXPECT_TRUE(first.otherHolders(project).isEmpty());
    const QString a = first.claimFor(project);
    const QString b = second.claimFor(project);
    // The first copy uses the project path with ".autosave" appended.
    EXPECT_EQ(a, project + QStringLiteral(".autosave")) << "the name earlier versions used";
    // Later copies insert "~n" before ".autosave", here n = 2.
    EXPECT_EQ(b, project + QStringLiteral("~2.autosave"));
    EXPECT_EQ(first.claimFor(project), a) << "held, not claimed again";
    const QList<AutoSaveSlot::Holder> self{{QCoreApplication::applicationPid(), QSysInfo::machineHostName()}};
    // The other holder seen by the first slot is the second, which has the same process id and
    // machine.
    EXPECT_EQ(first.otherHolders(project), self);
    ASSERT_TRUE(writeFile(a, "{}"));
    ASSERT_TRUE(writeFile(b, "{}"));
    // Another project's side files, even one whose name begins with this one's, are not its own.
    for (const char* other : {"board.rev2.vtq.bak", "board.rev2.vtq.2.autosave", "board.rev2.vtq~x.autosave",
                              "xboard.rev2.vtq.autosave"})
        ASSERT_TRUE(writeFile(QDir(dir.path()).filePath(QString::fromLatin1(other)), "{}"));
    // Neither own file is unclaimed, and the four look-alike files are not counted at all.
    EXPECT_TRUE(AutoSaveSlot::unclaimedSideFiles(project).isEmpty()) << "both are written by live copies";

    // A copy that dies while holding a side file leaves its lock behind; its file is found.
    const pid_t child = fork();
    // In the child, names 1 and 2 are still held by the live parent, so the child's slot must get
    // name 3. Exiting 0 proves it did and wrote the file.
    if (child == 0) {
        AutoSaveSlot dying;
        const QString side = dying.claimFor(project);
        _exit(side.endsWith(QStringLiteral("~3.autosave")) && writeFile(side, "{}") ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QString third = project + QStringLiteral("~3.autosave");
    // The dead child's lock stays on disk.
    ASSERT_TRUE(QFileInfo::exists(third + QStringLiteral(".lock")));
    ASSERT_TRUE(setModified(third, QDateTime::currentDateTime().addSecs(60)));
    EXPECT_EQ(AutoSaveSlot::unclaimedSideFiles(project), QStringList{third});
    // The dead child is not listed as a holder.
    EXPECT_EQ(first.otherHolders(project), self) << "not the dead one";
    first.release();
    // Once released, a is unclaimed too; the newer third comes first.
    EXPECT_EQ(AutoSaveSlot::unclaimedSideFiles(project), (QStringList{third, a})) << "newest first";

    // A recovered file is taken over; one a running copy holds is not.
    EXPECT_EQ(first.claimFor(project, third), third);
    // b is held by a live copy, so the slot keeps third.
    EXPECT_EQ(first.claimFor(project, b), third);
    // Discard deletes only the file this slot holds.
    first.discard();
    EXPECT_FALSE(QFileInfo::exists(third));
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << "only the held file goes";
}

// Two copies on one project: B has it open and saves automatically; A, opening it too, is
// told, writes beside B's side file and removes only its own when it quits; B then dies, and
// the next copy to open the project is offered B's work.
TEST_F(ProjectLifecycle, TwoCopiesOnOneProjectKeepEachOthersAutomaticSave)
{
    // The project holds one track; the work file, three.
    const QString path = file(QStringLiteral("board.vtq"));
    ASSERT_TRUE(writeProject(path, 30, 1, 1));
    // The project is set an hour in the past so B's side file can be made newer.
    const QDateTime projectTime = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_TRUE(setModified(path, projectTime));
    const QString workFile = file(QStringLiteral("work-of-b.vtq"));
    ASSERT_TRUE(writeProject(workFile, 30, 1, 3));
    // The exact bytes B writes as its side file, to be compared later.
    const QByteArray work = contentOf(workFile);
    ASSERT_FALSE(work.isEmpty());

    // Copy B, another process: it opens the project, saves automatically, and runs until told to die.
    int ready[2];
    // `ready` carries B's result to this process; B blocks reading `die` until the write end is
    // closed.
    int die[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(die), 0);
    const pid_t copyB = fork();
    // Each process closes the pipe ends it does not use, so closing `die[1]` here ends B's read.
    if (copyB == 0) {
        ::close(ready[0]);
        ::close(die[1]);
        AutoSaveSlot slot;
        // Nothing holds the project yet, so B gets name 1.
        const QString side = slot.claimFor(path);
        char c = !side.isEmpty() && writeFile(side, work) ? '1' : '0';
        // B reports, then waits; it exits once the read returns.
        if (write(ready[1], &c, 1) != 1 || read(die[0], &c, 1) < 0)
            _exit(1);
        _exit(0); // no unlock: the lock outlives the process, as after a crash
    }
    ::close(ready[1]);
    ::close(die[0]);
    // Ends and reaps B even when an ASSERT returns early. The fd set to -1 makes a second call do
    // nothing.
    struct Reaper
    {
        pid_t pid;
        int fd;
        void operator()()
        {
            if (fd < 0)
                return;
            ::close(fd); // B reads the end of its pipe and dies
            fd = -1;
            int status = -1;
            waitpid(pid, &status, 0);
        }
        // The destructor runs the same code as killB(), so B is reaped either way.
        ~Reaper() { (*this)(); }
    } killB{copyB, die[1]};
    char c = 0;
    // Blocks until B has claimed and written its side file.
    const ssize_t got = read(ready[0], &c, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(c, '1');
    const QString sideB = AutoSaveSlot::sideFilePath(path, 1);
    // B's side file is ten minutes newer than the project and still in the past.
    ASSERT_TRUE(setModified(sideB, projectTime.addSecs(600)));

    {
        // No to the notice about the other running copy cancels the open.
        ScriptedAnswers answers({QMessageBox::No});
        EXPECT_FALSE(probe->openProjectPath(path, false));
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().startsWith(
            QString::fromUtf8(kRemote).arg(copyB).arg(QSysInfo::machineHostName())))
            << answers.seen.first().toStdString();
        EXPECT_EQ(probe->status(), QStringLiteral("Opening canceled"));
        // The window was untitled, and a cancelled open leaves it so.
        EXPECT_TRUE(probe->currentPath().isEmpty());
    }
    {
        ScriptedAnswers answers({QMessageBox::Yes});
        EXPECT_TRUE(probe->openProjectPath(path, false));
        // A side file held by a running copy is never offered for recovery.
        ASSERT_EQ(answers.seen.size(), 2) << "the side file of a running copy is not offered";
        EXPECT_TRUE(answers.seen.at(1).startsWith(QStringLiteral("Project loaded|")));
    }
    // One track: the project file, not B's work.
    EXPECT_EQ(probe->project().routingManager().routes().size(), 1);

    // A's automatic save goes to its own side file (written here by hand: no viewer, no tick).
    probe->undoStack()->push(new Edit);
    const QString sideA = AutoSaveSlot::sideFilePath(path, 2);
    // A gets name 2 while B holds name 1.
    ASSERT_EQ(MainWindow::autoSavePathFor(path), sideA) << "A would save automatically over B's side file";
    ASSERT_TRUE(writeFile(sideA, "{}"));
    // Quitting removes A's side file only; B's keeps its bytes.
    quitDiscarding();
    EXPECT_FALSE(QFileInfo::exists(sideA));
    EXPECT_EQ(contentOf(sideB), work) << "A's exit deleted B's side file";

    // Closing the pipe ends B; its lock stays as after a crash.
    killB();
    restartWindow();
    {
        ScriptedAnswers answers({QMessageBox::Yes});
        // B is dead and its side file is newer, so the next copy is offered it.
        ASSERT_TRUE(probe->openProjectPath(path, false));
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(answers.seen.first().startsWith(
            QStringLiteral("Recover automatic save|An automatic save of this project is more recent")));
    }
    EXPECT_EQ(probe->project().routingManager().routes().size(), 3) << "B's work";
    EXPECT_TRUE(window->isProjectModified());
    // Recovered work goes on in the side file it came from, which the quit then removes.
    EXPECT_EQ(MainWindow::autoSavePathFor(path), sideB) << "the recovered work goes on in its own side file";
    quitDiscarding();
    EXPECT_FALSE(QFileInfo::exists(sideB));
}

// --- Side files of other copies, and this copy's own under another spelling of the path ---

// Who holds "real/board.vtq.autosave", newer than the project and with two more tracks.
enum class SideHolder { ThisCopy, DeadCopy, EmptyLock, RemoteCopy, RemoteCopyOurPid };

// One row of side files left by other copies, or by this one under another spelling of the path.
struct SideFileCase
{
    const char* name;
    // Who held the side file before this window opens the project.
    SideHolder holder;
    const char* openedAs; // path of the project in the test folder
    int blockedFrom;      // side file names from this index on cannot be held (0: none)
    // Given in turn to the boxes that appear.
    QList<QMessageBox::StandardButton> answers;
    const char* told;     // in one of the boxes (%1: the process id of the lock, %2: its machine)
    int routes;           // once opened
    bool keptAfterQuit;   // the side file's work, after a quit without saving
    bool offeredAgain;    // at the next opening
};

// Prints the row name for GoogleTest.
void PrintTo(const SideFileCase& c, std::ostream* os) { *os << c.name; }

// Combines the lifecycle fixture with the SideFileCase parameter.
class SideFileOfAnother : public ProjectLifecycle, public ::testing::WithParamInterface<SideFileCase>
{
};

// Work the user did not give up is neither written over nor deleted, and each copy is told apart.
TEST_P(SideFileOfAnother, IsKeptAndOfferedAsTheUserChose)
{
    const SideFileCase& c = GetParam();
    // "real" holds the project; "links" later holds a file link to it.
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("real"))) && QDir().mkpath(file(QStringLiteral("links"))));
    const QString path = file(QStringLiteral("real/board.vtq"));
    ASSERT_TRUE(writeProject(path, 30, 1, 1) && writeProject(file(QStringLiteral("work.vtq")), 30, 1, 3));
    const QByteArray work = contentOf(file(QStringLiteral("work.vtq")));
    // A folder link and a file link, two other spellings of the same project path.
    ASSERT_TRUE(QFile::link(file(QStringLiteral("real")), file(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(path, file(QStringLiteral("links/board-link.vtq"))));
    // The first side-file name, taken from the key of the real path.
    const QString side = AutoSaveSlot::sideFilePath(AutoSaveSlot::projectKey(path), 1);
    const QDateTime now = QDateTime::currentDateTime();
    // RemoteCopyOurPid writes this process's id with another machine name, so the id alone cannot
    // make the lock this copy's own.
    const qint64 pid = c.holder == SideHolder::RemoteCopy ? 31337 : QCoreApplication::applicationPid();
    switch (c.holder) {
    // This window opens the project first and holds name 1.
    case SideHolder::ThisCopy: {
        ScriptedAnswers answers;
        ASSERT_TRUE(probe->openProjectPath(path, false));
        break;
    }
    // The slot is made with new and never deleted, so nothing releases its lock in the child.
    case SideHolder::DeadCopy: // it dies holding its lock
        ASSERT_TRUE(TestSupport::runInChild([&] { return (new AutoSaveSlot)->claimFor(path) == side ? 0 : 1; })
                        .succeeded());
        break;
    // An empty lock, ten minutes old.
    case SideHolder::EmptyLock: // killed while it wrote its lock, or a power cut
        ASSERT_TRUE(writeFile(side + QStringLiteral(".lock"), "") && setModified(side + QStringLiteral(".lock"), now.addSecs(-600)));
        break;
    default: // a copy on another machine sharing the folder
        // The lock names a process id, a program and a machine, workshop-pc.
        ASSERT_TRUE(writeFile(side + QStringLiteral(".lock"), QByteArray::number(pid) + "\nvantorquelle\nworkshop-pc\n"));
    }
    // The side file holds the three-track work, newer than the project.
    ASSERT_TRUE(writeFile(side, work) && setModified(path, now.addSecs(-3600)) && setModified(side, now.addSecs(-60)));
    QStringList blocked;
    // Example: blockedFrom 2 blocks names 2 up to kMaxSlots, leaving only name 1, which is held; 0
    // blocks none.
    for (int index = c.blockedFrom; index >= 1 && index <= AutoSaveSlot::kMaxSlots; ++index)
        blocked << AutoSaveSlot::sideFilePath(path, index);
    ASSERT_TRUE(blockLockFiles(blocked));

    {
        ScriptedAnswers answers(c.answers);
        // The result is not checked; rows differ in whether the open goes through.
        probe->openProjectPath(m_dir.path() + QLatin1Char('/') + QLatin1String(c.openedAs), false);
        const QString seen = answers.seen.join(QLatin1Char('\n'));
        // %1 and %2 become the row's process id and workshop-pc; texts without placeholders are
        // matched as written.
        EXPECT_TRUE(seen.contains(QString::fromUtf8(c.told).arg(pid).arg(QStringLiteral("workshop-pc"))))
            << seen.toStdString();
    }
    EXPECT_EQ(probe->project().routingManager().routes().size(), c.routes);
    // Nothing is created beside the link: no side file and no lock.
    EXPECT_EQ(QDir(file(QStringLiteral("links"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("board-link.vtq")}) << "a side file beside a link";
    quitDiscarding();
    // Whether the other copy's work is still in the side file after this copy quits.
    EXPECT_EQ(contentOf(side) == work, c.keptAfterQuit);
    if (!c.offeredAgain)
        return;
    // Declined files must be offered again to a new window.
    restartWindow();
    ScriptedAnswers answers({QMessageBox::No});
    ASSERT_TRUE(probe->openProjectPath(path, false));
    EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Recover automatic save|")));
}

// The end of the recovery box when No keeps the side file.
const char* const kKept = "No opens the project file and keeps the automatic save, to be offered again the next "
                          "time the project is opened.";
// The title of the recovery box, as it appears in `seen`.
const char* const kAsked = "Recover automatic save|";
using Answers = QList<QMessageBox::StandardButton>;
constexpr QMessageBox::StandardButton kYes = QMessageBox::Yes;
// Short names for the answer lists of the table below.
constexpr QMessageBox::StandardButton kNo = QMessageBox::No;

// Rows are named after the fault they hold off. "Own" rows reopen this copy's project, which asks
// first whether to replace the open design; a copy that holds no name of its own (blocked from 2)
// must leave the others' files when it goes.
INSTANTIATE_TEST_SUITE_P(
    Copies, SideFileOfAnother,
    ::testing::Values(
        SideFileCase{"DeclinedDeadCopys", SideHolder::DeadCopy, "real/board.vtq", 0, {kNo}, kKept, 1, true, true},
        SideFileCase{"DeclinedOwn", SideHolder::ThisCopy, "real/board.vtq", 0, {kYes, kNo}, kKept, 1, true, true},
        SideFileCase{"EmptyLockOffered", SideHolder::EmptyLock, "real/board.vtq", 0, {kYes}, kAsked, 3, false, false},
        SideFileCase{"OwnThroughFolderLink", SideHolder::ThisCopy, "linked/board.vtq", 0, {kYes, kYes}, kAsked, 3,
                     false, false},
        SideFileCase{"OwnThroughFileLink", SideHolder::ThisCopy, "links/board-link.vtq", 0, {kYes, kYes}, kAsked, 3,
                     false, false},
        SideFileCase{"OthersThroughFileLink", SideHolder::RemoteCopy, "links/board-link.vtq", 0, {kYes}, kRemote, 1,
                     true, false},
        SideFileCase{"RemoteWithOurProcessId", SideHolder::RemoteCopyOurPid, "real/board.vtq", 0, {kNo}, kRemote, 0,
                     true, false},
        SideFileCase{"NoSlotLeavesRunningCopys", SideHolder::RemoteCopy, "real/board.vtq", 2, {kYes}, kRemote, 1, true,
                     false},
        SideFileCase{"NoSlotLeavesDeclinedDeadCopys", SideHolder::DeadCopy, "real/board.vtq", 2, {kNo}, kKept, 1, true,
                     true}),
    [](const ::testing::TestParamInfo<SideFileCase>& info) { return std::string(info.param.name); });

// --- Settings dialog ---

struct DialogCase
{
    // One settings row: whether automatic save is on, its interval, and the texts shown.
    const char* name;
    bool enabled;
    int minutes;
    const char* summary;
    const char* status;
};

// Prints the row name for GoogleTest.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// Combines the lifecycle fixture with the DialogCase parameter.
class AutoSaveDialog : public ProjectLifecycle, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P(AutoSaveDialog, AcceptedValuesAreStoredAndDriveTheTimer)
{
    const DialogCase& c = GetParam();
    // 7 is stored first so the spin box can be checked to show the stored value.
    AppSettings::setAutoSaveIntervalMinutes(7);
    QString summary;
    // Runs inside the dialog's modal loop, once it is up.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<AutoSaveSettingsDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT here leaves only this lambda.
        ASSERT_NE(dialog, nullptr);
        auto* spin = dialog->findChild<QSpinBox*>();
        EXPECT_EQ(spin->value(), 7);
        EXPECT_EQ(spin->suffix(), QStringLiteral(" min"));
        EXPECT_EQ(spin->minimum(), 1);
        EXPECT_EQ(spin->maximum(), 120);
        // The first box turns automatic save on or off; the second is checked for
        // keepPreviousVersion.
        dialog->findChildren<QCheckBox*>().at(0)->setChecked(c.enabled);
        spin->setValue(c.minutes);
        dialog->findChildren<QCheckBox*>().at(1)->setChecked(true);
        // The interval can be edited only while automatic save is on.
        EXPECT_EQ(spin->isEnabled(), c.enabled);
        // The summary label is found by its opening words.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("At most")) || label->text().startsWith(QStringLiteral("Nothing")))
                summary = label->text();
        }
        dialog->accept();
    });
    window->manageAutoSaveSettings();
    EXPECT_EQ(summary, QString::fromUtf8(c.summary));
    // The arguments are fallbacks; the stored value must be the dialog's.
    EXPECT_EQ(AppSettings::autoSaveEnabled(true), c.enabled);
    EXPECT_EQ(AppSettings::autoSaveIntervalMinutes(5), c.minutes);
    EXPECT_TRUE(AppSettings::keepPreviousVersion(false));
    ASSERT_NE(probe->autoSaveTimer(), nullptr);
    EXPECT_EQ(probe->autoSaveTimer()->isActive(), c.enabled);
    if (c.enabled) {
        // Minutes become milliseconds: 120 gives 7,200,000.
        EXPECT_EQ(probe->autoSaveTimer()->interval(), c.minutes * 60000);
    }
    EXPECT_EQ(probe->status(), QString::fromUtf8(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Values, AutoSaveDialog,
    ::testing::Values(
        DialogCase{"One", true, 1, "At most 1 minute(s) of work can be lost.", "Automatic save: every 1 minute(s)"},
        DialogCase{"Longest", true, 120, "At most 120 minute(s) of work can be lost.",
                   "Automatic save: every 120 minute(s)"},
        DialogCase{"Disabled", false, 30, "Nothing is saved automatically. Only Ctrl+S writes your work to disk.",
                   "Automatic save disabled"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// --- Language, help, about ---

TEST_F(ProjectLifecycle, LanguageChangeRestartsOnlyOnceTheNewCopyRuns)
{
    // Counts the times a start was attempted.
    int starts = 0;
    QStringList passed;
    bool startSucceeds = false;
    // Replaces the real start, recording the program and arguments.
    window->setDetachedStarter([&](const QString& program, const QStringList& arguments, QString* error) {
        ++starts;
        EXPECT_EQ(program, QCoreApplication::applicationFilePath());
        passed = arguments;
        if (!startSucceeds && error)
            *error = QStringLiteral("execve: permission denied");
        return startSucceeds;
    });

    {
        ScriptedAnswers answers;
        // An empty value equals the stored one at first, so nothing is asked.
        window->changeLanguage(QString()); // the stored value already: nothing asked
        EXPECT_TRUE(answers.seen.isEmpty());
    }
    {
        ScriptedAnswers answers({QMessageBox::No});
        // No to the restart question: the language is stored, nothing starts.
        window->changeLanguage(QStringLiteral("fr_FR"));
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen.first().startsWith(QStringLiteral("Language|")));
        EXPECT_EQ(AppSettings::language(), QStringLiteral("fr_FR"));
        EXPECT_EQ(starts, 0);
    }
    {
        // Modified project, Cancel at the closing prompt: nothing starts.
        probe->undoStack()->push(new Edit);
        // Yes to restart, Cancel at the closing prompt.
        ScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Cancel});
        window->changeLanguage(QStringLiteral("en_US"));
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_TRUE(answers.seen.at(1).startsWith(QStringLiteral("Changes not saved|")));
        EXPECT_EQ(starts, 0);
        // The choice is stored even though the restart was cancelled.
        EXPECT_EQ(AppSettings::language(), QStringLiteral("en_US"));
    }
    {
        // The new copy fails to start: the window stays, with the work, and says so.
        ScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Discard});
        window->changeLanguage(QStringLiteral("fr_FR"));
        EXPECT_EQ(starts, 1);
        ASSERT_EQ(answers.seen.size(), 3);
        EXPECT_TRUE(answers.seen.at(2).startsWith(
            QStringLiteral("Language|Vantorquelle could not be restarted:\n\nexecve: permission denied")));
        EXPECT_TRUE(window->isProjectModified());
        // No geometry was stored, so the window did not close.
        EXPECT_TRUE(AppSettings::mainWindowGeometry().isEmpty()) << "the window did not close";
    }
    {
        startSucceeds = true;
        ScriptedAnswers answers({QMessageBox::Yes, QMessageBox::Discard});
        window->changeLanguage(QString());
        EXPECT_EQ(starts, 2);
        // Two boxes: restart and one closing prompt.
        EXPECT_EQ(answers.seen.size(), 2) << "the closing prompt is not asked twice";
        // The new copy gets this one's arguments, without the program name.
        EXPECT_EQ(passed, QCoreApplication::arguments().mid(1));
        EXPECT_FALSE(AppSettings::mainWindowGeometry().isEmpty()) << "closed once the copy started";
        EXPECT_TRUE(AppSettings::language().isEmpty());
    }
}

TEST_F(ProjectLifecycle, HelpOpensTheLocalUserGuide)
{
    // The path of the guide beside the program.
    const QString guide = MainWindow::userGuidePath();
    ASSERT_FALSE(guide.isEmpty()) << "the build puts the guide beside the program";
    QFile guideFile(guide);
    ASSERT_TRUE(guideFile.open(QIODevice::ReadOnly));
    const QByteArray text = guideFile.readAll();
    EXPECT_TRUE(text.contains("User guide"));
    // The view orbits with the right button; the left one picks.
    EXPECT_TRUE(text.contains("Orbit: drag with the right button")) << "the guide names the view's buttons";

    QUrl opened;
    bool browserWorks = true;
    // Replaces the browser call; the result says whether it worked.
    window->setUrlOpener([&](const QUrl& url) {
        opened = url;
        return browserWorks;
    });
    {
        ScriptedAnswers answers;
        // Opening works: no box.
        probe->openOnlineHelp();
        EXPECT_TRUE(answers.seen.isEmpty());
        EXPECT_TRUE(opened.isLocalFile()) << "never an outside address";
        EXPECT_EQ(opened.toLocalFile(), guide);
    }
    // Opening fails: the box gives the guide's path in native form.
    browserWorks = false;
    ScriptedAnswers answers;
    probe->openOnlineHelp();
    EXPECT_EQ(answers.seen, QStringList{QStringLiteral("Online Help|Unable to open the web browser.\n\n"
                                                       "Open the user guide in a browser yourself:\n")
                                        + QDir::toNativeSeparators(guide)});
}

TEST(AboutText, CreditsTheDevelopersWithTheBuildVersions)
{
    // The About text, built without a window.
    const QString text = MainWindow::aboutText();
    EXPECT_TRUE(text.contains(QStringLiteral("the Vantorquelle developers")));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>Version:</b> 1.4.0")));
    // The Qt and OpenCascade versions come from the build's macros.
    EXPECT_TRUE(text.contains(QStringLiteral("<b>Qt:</b> " QT_VERSION_STR)));
    EXPECT_TRUE(text.contains(QStringLiteral("<b>OpenCascade:</b> " OCC_VERSION_COMPLETE)));
    EXPECT_FALSE(text.contains(QStringLiteral("http"))) << "no outside address";
}

} // namespace
