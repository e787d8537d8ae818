// Main window with its 3D viewer (needs an X server): the objects created once the viewer is
// ready, their wiring, selection, the burial switch, and the editing flows with undo.
#include "mainwindowprobe.h"
#include "partfiles.h"
#include "testsupport.h"

#include "app/boardexplorerpanel.h"
#include "app/missingfootprintsdialog.h"
#include "app/progresswindow.h"
#include "components/burialanalyzer.h"
#include "components/componentmanager.h"
#include "components/footprintmanager.h"
#include "components/padcachemanager.h"
#include "foundation/appsettings.h"
#include "model/placedcomponentdata.h"
#include "model/savedcomponent.h"
#include "project/projectmanager.h"
#include "view/occwidget.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_ListOfInteractive.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <AIS_Shape.hxx>
#include <V3d_View.hxx>

#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoCommand>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tolerance for comparing positions, distances and the rotation read back after moves and undos.
constexpr double kTol = 1e-6;

// Each test gets a fresh, shown main window and waits for its viewer, so the component objects
// exist from the start. Members are destroyed in reverse order: the probe goes before the window
// it reads, and the window before the temporary folder and the isolated settings it may still use.
class MainWindowComponents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The probe is made after the window because it holds a reference to it.
        window = std::make_unique<MainWindow>();
        probe = std::make_unique<MainWindowProbe>(*window);
        window->show();
        // Everything below relies on the component manager, burial analyzer and pad cache that
        // exist only once the viewer is ready; if the wait fails, the test stops here.
        ASSERT_TRUE(waitFor([this] { return probe->viewerReady(); }));
    }

    // Components placed through the window's manager, by default from a built-in footprint.
    void generate(const QStringList& refs, const QString& footprint = QStringLiteral("Builtin_0805"))
    {
        // One netlist entry per reference, all asking for the same footprint.
        Netlist netlist;
        for (const QString& ref : refs) {
            NetlistComponent component;
            component.ref = ref;
            component.footprint = footprint;
            netlist.components.insert(ref, component);
        }
        // The netlist goes into the project first, and generation reads the project's copy.
        // Calling the manager directly skips the window's generate action, so no question or
        // progress window appears.
        probe->project().setNetlist(std::move(netlist));
        probe->componentManager()->generateComponents(probe->project().netlist().components);
    }

    void importPart()
    {
        // Writes a 100 × 100 × 5.5 box as the part. Later checks rely on its xmax of 100.
        const QString file = m_dir.filePath("part.step");
        ASSERT_TRUE(PartFiles::writeStep(file, {PartFiles::box(100, 100, 5.5)}));
        // The file chooser is replaced so the import needs no dialog; every argument is ignored
        // and the written file is always returned.
        window->setOpenFileChooser([file](QWidget*, int, const QString&, const QString&, const QString&) {
            return file;
        });
        window->importGeometryFile();
        ASSERT_FALSE(probe->project().mainShape().IsNull());
    }

    // Declared first so it is built before the window reads any setting, and torn down last.
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowProbe> probe;
};

// Two built-in 0805 components give 4 pads in the cache, so each one adds two pads; removing R2
// must drop exactly its two.
TEST_F(MainWindowComponents, ViewerReadyCreatesAndWiresTheComponentObjects)
{
    ASSERT_NE(probe->componentManager(), nullptr);
    ASSERT_NE(probe->burialAnalyzer(), nullptr);
    ASSERT_NE(probe->padCache(), nullptr);
    generate({"R1", "R2"});
    EXPECT_EQ(probe->padCache()->size(), 4);
    EXPECT_EQ(probe->status(), "2 footprint(s) loaded");
    EXPECT_TRUE(probe->ratsnestButton()->isEnabled());

    // The view's pad resolver answers through the pad index.
    const PlacedPadData& pad = probe->componentManager()->findComponent("R1")->pads.first();
    // The pad's AIS shape has to lead back to the same reference and pad number in the cache's
    // index.
    EXPECT_EQ(probe->padCache()->identifyPad(pad.aisShape).pad, PadId("R1", pad.number));

    probe->componentManager()->removeComponent("R2");
    EXPECT_EQ(probe->padCache()->size(), 2);
    // After a removal, the cache checks its own bookkeeping, beyond the size alone.
    EXPECT_TRUE(probe->padCache()->verifyIntegrity());
}

// Style code 2 is the selected look and 0 the normal one. Selecting R2 must hand R1 its normal
// look back. Selecting a pad shape is refused, and R2 stays selected.
TEST_F(MainWindowComponents, SelectingGivesThePreviousComponentItsLookBack)
{
    generate({"R1", "R2"});
    ComponentManager* manager = probe->componentManager();
    // selectComponent reports whether the shape was taken as a component.
    ASSERT_TRUE(probe->selectComponent(manager->findComponent("R1")->compositeShape));
    EXPECT_EQ(manager->findComponent("R1")->styleCode, 2);
    EXPECT_EQ(probe->status(), "Selected component: R1");
    EXPECT_EQ(probe->propertiesPanel()->currentReference(), "R1");

    ASSERT_TRUE(probe->selectComponent(manager->findComponent("R2")->compositeShape));
    EXPECT_EQ(manager->findComponent("R1")->styleCode, 0);
    EXPECT_EQ(manager->findComponent("R2")->styleCode, 2);
    EXPECT_FALSE(probe->selectComponent(manager->findComponent("R2")->pads.first().aisShape));

    // Deselecting clears both the window's selection and the properties panel.
    probe->deselectComponent("R2");
    EXPECT_EQ(manager->findComponent("R2")->styleCode, 0);
    EXPECT_TRUE(probe->selectedComponent().isEmpty());
    EXPECT_TRUE(probe->propertiesPanel()->currentReference().isEmpty());
}

// The burial switch refuses until both a part and components exist, and unchecks itself each time.
// Each refusal shows one message, recorded by the answerer as "title|text".
TEST_F(MainWindowComponents, BurialSwitchRefusesWithoutPartOrComponents)
{
    {
        // The answerer lives only in this block, so it catches just the first refusal.
        MessageBoxAnswerer answerer;
        // The button is forced on here; without a part it may start disabled.
        probe->burialButton()->setEnabled(true);
        probe->burialButton()->setChecked(true);
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first(), "Burial analysis|Import a STEP part before enabling the analysis.");
    }
    EXPECT_FALSE(probe->burialButton()->isChecked());
    EXPECT_EQ(probe->burialButton()->text(), "Burial analysis");

    importPart();
    {
        MessageBoxAnswerer answerer;
        // With the part in place but nothing generated, the refusal names the missing components
        // instead.
        probe->burialButton()->setChecked(true);
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_EQ(answerer.seen.first(),
                  "Burial analysis|Generate the 3D components before enabling the analysis.");
    }

    generate({"R1"});
    // With both present, the analysis has run by the time setChecked returns: R1's result and the
    // status line are already filled in.
    probe->burialButton()->setChecked(true);
    EXPECT_TRUE(probe->burialAnalyzer()->isEnabled());
    EXPECT_EQ(probe->burialButton()->text(), "Hide analysis");
    EXPECT_TRUE(probe->burialAnalyzer()->result("R1").intersects);
    EXPECT_TRUE(probe->status().startsWith("Burial analysis complete: 1/1"));
    // The wait cursor set for the analysis must be popped again once it ends.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";

    // Unchecking turns the analyzer off and says so in the status line.
    probe->burialButton()->setChecked(false);
    EXPECT_FALSE(probe->burialAnalyzer()->isEnabled());
    EXPECT_EQ(probe->status(), "Burial analysis disabled");
}

// The shape of the application's override cursor, or -1 when none is set, meaning the usual
// pointer.
int overrideCursorShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

// Generation and the burial analysis, which can both be cancelled, hold the busy pointer from
// start to end; the question asked after the generation gets the usual pointer.
TEST_F(MainWindowComponents, LongOperationsHoldTheirPointerUntilTheyEnd)
{
    // The part is imported first, so the burial analysis later in this test is allowed.
    importPart();
    Netlist netlist;
    // U1 asks for a footprint no folder has, so generation ends with a question about it; R1 and
    // R2 use the built-in one.
    for (const char* ref : {"R1", "R2", "U1"})
        netlist.components.insert(ref, NetlistComponent{ref, QString(),
                                                        QString::fromUtf8(*ref == 'U' ? "Nowhere:Nothing" : "Builtin_0805"), {}});
    probe->project().setNetlist(std::move(netlist));

    QList<int> placing;
    QList<int> asking;
    // Records the pointer each time the placed set changes. The connection is kept so it can be
    // cut before the burial part of the test.
    const QMetaObject::Connection population = QObject::connect(
        probe->componentManager(), &ComponentManager::populationChanged, [&] { placing << overrideCursorShape(); });
    // Every 20 ms, any open question is answered and the pointer at that moment recorded, so the
    // generation never waits on a user.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QDialog* dialog = activeQuestion()) {
            asking << overrideCursorShape();
            dialog->accept();
        }
    });
    poll.start(20);
    // Shown at once, as on a slow machine: the progress window is no question to answer.
    ProgressWindow::setShowDelay(0);
    window->generateComponents();
    ProgressWindow::setShowDelay(400);
    poll.stop();
    QObject::disconnect(population);
    // Exactly one population change, and it happened under the busy pointer.
    EXPECT_EQ(placing, QList<int>{Qt::BusyCursor}) << "under the progress window, whose Cancel can be pressed";
    ASSERT_EQ(asking.size(), 1);
    EXPECT_NE(asking.first(), int(Qt::WaitCursor)) << "the missing footprints are reported with the usual pointer";
    // Nothing of either pointer is left once generation returns.
    EXPECT_EQ(overrideCursorShape(), -1);

    // Each status line of the analyzer records the pointer; with three components this gives at
    // least three entries, and every one must be the busy pointer.
    QList<int> computing;
    QObject::connect(probe->burialAnalyzer(), &BurialAnalyzer::statusChanged,
                     [&] { computing << overrideCursorShape(); });
    probe->burialButton()->setChecked(true);
    ASSERT_TRUE(probe->burialAnalyzer()->isEnabled());
    ASSERT_GE(computing.size(), 3) << "one line per component at least";
    EXPECT_EQ(computing.count(int(Qt::BusyCursor)), computing.size()) << "between components too";
    EXPECT_EQ(overrideCursorShape(), -1);
}

// A first generation with no footprint folder says so, and its button opens the folders.
TEST_F(MainWindowComponents, MissingFootprintsWithoutFoldersLeadToTheFolders)
{
    // The isolated settings start with no footprint folder, which this test needs.
    ASSERT_TRUE(probe->footprints().searchPaths().isEmpty());
    Netlist netlist;
    // A library-qualified name that no folder can supply.
    netlist.components.insert("U1", NetlistComponent{"U1", QString(), "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", {}});
    probe->project().setNetlist(std::move(netlist));
    // Gets, in order: the missing-footprints dialog's title, its no-folder line, then the title of
    // the dialog its button opens.
    QStringList seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* dialog = activeQuestion();
        if (!dialog)
            return;
        seen << dialog->windowTitle();
        // Only the missing-footprints dialog is searched and clicked; every other question,
        // including the folders dialog the click opens, is recorded and then rejected.
        if (qobject_cast<MissingFootprintsDialog*>(dialog)) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith("No footprint folder is set"))
                    seen << label->text();
            // offered makes sure only one button is clicked. If the button is not found, the
            // dialog is rejected so the poll cannot hang.
            bool offered = false;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Footprint folders…") && !offered) {
                    offered = true;
                    button->click();
                }
            if (!offered)
                dialog->reject();
        } else {
            dialog->reject();
        }
    });
    poll.start(20);
    window->generateComponents();
    // Waits for all three entries instead of assuming they arrived before generateComponents
    // returned.
    EXPECT_TRUE(waitFor([&] { return seen.size() >= 3; }));
    EXPECT_EQ(seen, (QStringList{"⚠ Missing footprints", "No footprint folder is set, so no footprint could be looked for.",
                                 "Footprint folders"}));
}

// "Generate 3D components" follows the design's netlist: an opened project's lists components
// still to place just as an imported one does.
TEST_F(MainWindowComponents, GenerateFollowsTheNetlistOfTheDesign)
{
    // Projects with 2, then 0, then 2 components: the button must follow each opened netlist both
    // ways, and New must turn it off each time. The second 2 writes over the first file of that
    // name.
    for (const int components : {2, 0, 2}) {
        ProjectManager saved;
        Netlist netlist;
        for (int i = 1; i <= components; ++i) {
            const QString ref = QString("R%1").arg(i);
            // A library footprint name; only the netlist's content matters for the button.
            netlist.components.insert(ref, NetlistComponent{ref, "1k", "R_0805", {}});
        }
        saved.setNetlist(std::move(netlist));
        const QString path = m_dir.filePath(QString("netlist%1.vtq").arg(components));
        // Saved with no placed components and no footprints, so the opened project has components
        // still to place.
        ASSERT_TRUE(saved.saveProject(path, {}, {}, false));
        // Answers Yes to any question the open asks about the current design.
        MessageBoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(probe->openProjectPath(path, false));
        EXPECT_EQ(probe->generateButton()->isEnabled(), components > 0) << components;
        window->newProject();
        EXPECT_FALSE(probe->generateButton()->isEnabled());
    }
}

// One row of the cancellation tests: which progress text to wait for, at which sighting, how the
// click arrives, and how big the part is.
struct OpenCancel
{
    const char* name;
    const char* label; // the progress window's text at the report where Cancel is pressed
    // A sighting is a poll tick on which the progress label shows the text. A value of 0 is turned
    // into the real count by CancelAtSighting::countOver before the cancelling run.
    int sighting;      // at its nth report showing that text; 0: at the last one
    // The click is still on its way when the report ends: the thread goes on busy until the
    // window hears it.
    bool onItsWay = false;
    // The part's solids: many only where the read itself must report several times. Each solid's
    // faces are meshed on display, which costs a row minutes under the sanitizers.
    int solids = 30;
};

// gtest prints a row by its name in failure messages.
void PrintTo(const OpenCancel& c, std::ostream* os) { *os << c.name; }

// Presses Cancel in the progress window at the report the row names, at once or as a click that
// the window hears only at its next events; with the progress window shown from the start and
// every report letting events in.
class CancelAtSighting
{
public:
    // The show delay and pump interval are static. Setting both to 0 makes the progress window
    // appear at once and lets events through at every report. The zero-interval timer then fires
    // at each of those pumps, and that is where a report is sighted.
    explicit CancelAtSighting(const OpenCancel& row) : m_row(row), m_target(row.sighting)
    {
        ProgressWindow::setShowDelay(0);
        ProgressWindow::setPumpInterval(0);
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { onReport(); });
    }
    // Puts back the static values other tests expect.
    ~CancelAtSighting()
    {
        ProgressWindow::setPumpInterval(40);
        ProgressWindow::setShowDelay(400);
    }

    // A row that names the last report: how many reports show its text over a whole run.
    bool countOver(const std::function<void()>& run)
    {
        // A row with a fixed sighting needs no counting pass, and run is not called.
        if (m_target > 0)
            return true;
        // In counting mode, onReport counts sightings but never cancels. Its short-circuit order
        // increments m_seen before testing m_counting, and that order is what makes the count
        // possible.
        m_counting = true;
        m_poll.start();
        run();
        m_poll.stop();
        m_counting = false;
        // The count becomes the target and m_seen restarts at 0 for the cancelling run. For
        // example, three ticks showing "Building the tracks: 1 of 1..." give a target of 3, so the
        // real run cancels at the third tick, the last one. If the text never showed, the target
        // is 0 and false is returned.
        m_target = std::exchange(m_seen, 0);
        return m_target > 0;
    }
    // Runs the operation with the poll on, so the cancel lands at the target sighting.
    void during(const std::function<void()>& run)
    {
        m_poll.start();
        run();
        m_poll.stop();
    }
    int seen() const { return m_seen; }
    int target() const { return m_target; }

private:
    // Only the active modal dialog named progressWindow counts; questions shown during the run are
    // ignored.
    static QDialog* progressWindow()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->objectName() == QLatin1String("progressWindow") ? dialog : nullptr;
    }

    void onReport()
    {
        QDialog* progress = progressWindow();
        const QLabel* label = progress ? progress->findChild<QLabel*>() : nullptr;
        // Ticks without the progress window, or with another text, are not counted. Ticks past the
        // target are still counted, so seen() can show whether the text kept appearing after the
        // cancel.
        if (!label || label->text() != QLatin1String(m_row.label) || ++m_seen != m_target || m_counting)
            return;
        // The plain case rejects the window right now, inside this tick.
        if (!m_row.onItsWay) {
            progress->reject();
            return;
        }
        // The on-its-way case posts a real press and release at the centre of Cancel. Both are
        // queued and reach the button only at the next event processing, which, at the last
        // sighting, comes after the work has passed its last report.
        QPushButton* cancel = progress->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
        const QPointF at(cancel->width() / 2.0, cancel->height() / 2.0);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(cancel, new QMouseEvent(type, at, cancel->mapToGlobal(at), Qt::LeftButton,
                                                                type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                                 : Qt::NoButton,
                                                                Qt::NoModifier));
    }

    // A copy of the row, so the helper keeps nothing that points into the test parameter.
    OpenCancel m_row;
    int m_target;
    int m_seen = 0;
    bool m_counting = false;
    QTimer m_poll;
};

// A parameterised copy of the window fixture, one instance per cancellation stage.
class OpeningCancelled : public MainWindowComponents, public ::testing::WithParamInterface<OpenCancel>
{
};

// Cancel while a project is read or its components are built, up to the last report before the
// swap, leaves the open design as it was: its components on show, its part, its undo history,
// its title; the same project then opens.
TEST_P(OpeningCancelled, LeavesTheOpenDesignAsItWas)
{
    // Solids are 2 × 2 × 5 boxes on a 3 mm grid, thirty to a row: column i % 30, row i / 30. With
    // 30 solids the last box starts at x 87 and ends at 89. With 600 there are twenty rows, but
    // the columns still end at 89, the xmax checked after the real open.
    BRep_Builder builder;
    TopoDS_Compound part;
    builder.MakeCompound(part);
    for (int i = 0; i < GetParam().solids; ++i)
        builder.Add(part, BRepPrimAPI_MakeBox(gp_Pnt(3.0 * (i % 30), 3.0 * (i / 30), 0), 2, 2, 5).Shape());
    // Five components with two pads each, which is why the pad cache holds 10 once this project is
    // open.
    const QStringList refs{"R1", "R2", "R3", "R4", "R5"};
    const QString path = m_dir.filePath("other.vtq");
    {
        // The other project is built with its own project, footprint and component managers on the
        // viewer's context, saved, then cleared before the scope ends.
        ProjectManager other;
        other.addShape(part);
        other.setMainShapeIndex(0);
        FootprintManager library;
        ComponentManager built(library, probe->occWidget()->context(), other);
        Netlist netlist;
        for (const QString& ref : refs)
            netlist.components.insert(ref, NetlistComponent{ref, "1k", "Builtin_0805", {}});
        other.setNetlist(std::move(netlist));
        // A track of forty pieces (each leg another width), whose build reports many times.
        Route track;
        track.netName = QStringLiteral("N1");
        for (int i = 0; i < 40; ++i) {
            RouteSegment leg;
            leg.start = gp_Pnt(2.0 * i, 100.0, 5.0);
            leg.end = gp_Pnt(2.0 * (i + 1), 100.0, 5.0);
            leg.width = i % 2 ? 0.4 : 0.5;
            leg.height = 0.5;
            track.segments.append(leg);
        }
        other.routingManager().addRoute(track);
        built.generateComponents(other.netlist().components);
        // Saves the placed components and the footprints they use, so opening it needs no
        // footprint folder.
        ASSERT_TRUE(other.saveProject(path, built.componentsForSave(), built.usedFootprints(), false));
        built.clearAll(true);
    }
    CancelAtSighting cancel(GetParam());
    // For the last-report rows, a full open followed by New counts the sightings. New leaves the
    // window empty before the current design is set up.
    ASSERT_TRUE(cancel.countOver([&] {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(probe->openProjectPath(path, false));
        window->newProject();
    }));
    // The current design: the 100 mm part, C1 and C2, one undo step pushed by hand, and a path of
    // its own. The cancel must leave all of these untouched.
    importPart();
    generate({"C1", "C2"});
    probe->undoStack()->push(new QUndoCommand(QStringLiteral("Move C1")));
    window->setCurrentProjectPath(m_dir.filePath("current.vtq"));
    const opencascade::handle<AIS_InteractiveContext> context = probe->occWidget()->context();
    // The references whose composite bodies are displayed in the viewer.
    const auto shownBodies = [&] {
        QStringList shown;
        for (const PlacedComponentData& component : probe->componentManager()->components())
            if (context->IsDisplayed(component.compositeShape))
                shown << component.ref;
        return shown;
    };
    const QString title = window->windowTitle();
    // The whole display list is compared afterwards to catch any shape of the new design left on
    // show, including tracks and the part.
    AIS_ListOfInteractive before;
    context->DisplayedObjects(before);

    cancel.during([&] {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        // A cancelled open reports failure.
        EXPECT_FALSE(probe->openProjectPath(path, false));
    });
    // Equal counts mean the cancel hit the intended sighting and the text never showed again after
    // it.
    EXPECT_EQ(cancel.seen(), cancel.target());
    EXPECT_EQ(probe->status(), "Opening cancelled: the design is as it was");
    EXPECT_EQ(shownBodies(), (QStringList{"C1", "C2"}));
    // Still the imported 100 mm box, not the other project's 89 mm part.
    EXPECT_EQ(TestSupport::boxOf(probe->project().mainShape()).xmax, 100.0);
    EXPECT_EQ(probe->undoStack()->count(), 1);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(probe->currentPath(), m_dir.filePath("current.vtq"));
    AIS_ListOfInteractive after;
    context->DisplayedObjects(after);
    EXPECT_EQ(after.Size(), before.Size()) << "nothing of the new design on show";

    {
        // Without a cancel, the same file opens completely: five bodies, ten pads, its part, an
        // empty undo history and its one track.
        MessageBoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(probe->openProjectPath(path, false));
    }
    EXPECT_EQ(shownBodies(), refs);
    EXPECT_EQ(probe->padCache()->size(), 10);
    EXPECT_EQ(TestSupport::boxOf(probe->project().mainShape()).xmax, 89.0);
    EXPECT_EQ(probe->undoStack()->count(), 0);
    EXPECT_EQ(probe->project().routingManager().routes().size(), 1);
}

// Reading reports several times only with a big part, hence 600 solids and the second sighting.
// The last row waits for the final track report and clicks through the event queue.
INSTANTIATE_TEST_SUITE_P(Stages, OpeningCancelled,
                         ::testing::Values(OpenCancel{"WhileTheFileIsRead", "Reading the project file...", 2, false, 600},
                                           OpenCancel{"WhileThePartIsPrepared", "Preparing the part for display...", 1},
                                           OpenCancel{"AtTheFirstComponent", "Placing the components: 1 of 5...", 1},
                                           OpenCancel{"AtAMiddleComponent", "Placing the components: 3 of 5...", 1},
                                           OpenCancel{"AtTheLastComponent", "Placing the components: 5 of 5...", 1},
                                           OpenCancel{"WhileTheTrackIsBuilt", "Building the tracks: 1 of 1...", 1},
                                           OpenCancel{"ClickStillOnItsWayAtTheLastReport", "Building the tracks: 1 of 1...", 0, true}),
                         [](const ::testing::TestParamInfo<OpenCancel>& info) { return std::string(info.param.name); });

// Same parameter rows, used for cancelling a generation.
class GeneratingCancelled : public MainWindowComponents, public ::testing::WithParamInterface<OpenCancel>
{
};

// Cancel while the components of a netlist are generated, up to a click still on its way at the
// last report, leaves the components placed before as they were, and nothing of the new ones.
TEST_P(GeneratingCancelled, LeavesThePlacedComponentsAsTheyWere)
{
    const OpenCancel& row = GetParam();
    importPart();
    // Each netlist entry uses the built-in footprint, so only the reference list varies.
    const auto netlistOf = [](const QStringList& refs) {
        Netlist netlist;
        for (const QString& ref : refs)
            netlist.components.insert(ref, NetlistComponent{ref, "1k", "Builtin_0805", {}});
        return netlist;
    };
    probe->project().setNetlist(netlistOf({"C1", "C2"}));
    // C1 and C2 are generated through the window first; these are the components a cancel must
    // leave as they were.
    window->generateComponents();
    ASSERT_EQ(probe->componentManager()->components().size(), 2);
    const opencascade::handle<AIS_InteractiveContext> context = probe->occWidget()->context();
    AIS_ListOfInteractive before;
    context->DisplayedObjects(before);
    const QStringList refs{"R1", "R2", "R3", "R4", "R5"};
    // The netlist is switched to five new references, so the next generation replaces C1 and C2.
    probe->project().setNetlist(netlistOf(refs));

    CancelAtSighting cancel(row);
    // For last-report rows, a full generation counts the sightings. C1 and C2 are then generated
    // again, and the display list is taken afresh as the baseline, before the netlist is switched
    // back.
    ASSERT_TRUE(cancel.countOver([&] {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        window->generateComponents();
        // Put back as it was.
        probe->project().setNetlist(netlistOf({"C1", "C2"}));
        window->generateComponents();
        before.Clear();
        context->DisplayedObjects(before);
        probe->project().setNetlist(netlistOf(refs));
    }));
    cancel.during([&] {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        // Yes answers the question about replacing the placed components; the cancel then comes
        // from the progress window.
        window->generateComponents();
    });
    EXPECT_EQ(cancel.seen(), cancel.target());
    EXPECT_EQ(probe->status(), "Generation cancelled: the components are as they were");
    // Only the earlier components remain, with their 4 pads.
    EXPECT_EQ(probe->componentManager()->components().keys(), (QStringList{"C1", "C2"}));
    EXPECT_EQ(probe->padCache()->size(), 4);
    AIS_ListOfInteractive after;
    context->DisplayedObjects(after);
    EXPECT_EQ(after.Size(), before.Size()) << "nothing of the new components on show";

    // An uncancelled generation then places all five, giving 10 pads.
    MessageBoxAnswerer yes(QMessageBox::Yes);
    window->generateComponents();
    EXPECT_EQ(probe->componentManager()->components().keys(), refs);
    EXPECT_EQ(probe->padCache()->size(), 10);
}

INSTANTIATE_TEST_SUITE_P(Stages, GeneratingCancelled,
                         ::testing::Values(OpenCancel{"AtTheFirstComponent", "Placing the components: 1 of 5...", 1},
                                           OpenCancel{"AtAMiddleComponent", "Placing the components: 3 of 5...", 1},
                                           OpenCancel{"ClickStillOnItsWayAtTheLastReport",
                                                      "Placing the components: 5 of 5...", 0, true}),
                         [](const ::testing::TestParamInfo<OpenCancel>& info) { return std::string(info.param.name); });

// A filter typed in the board explorer for one design does not hide the next one's rows: opening
// another project, or a new one, clears it.
TEST_F(MainWindowComponents, AnotherDesignClearsTheExplorersFilter)
{
    // A project with 24 netlist components and none placed. Opening it must show all 24 in the
    // explorer.
    const QString other = m_dir.filePath("other.vtq");
    {
        ProjectManager saved;
        Netlist netlist;
        for (int i = 1; i <= 24; ++i)
            netlist.components.insert(QString("R%1").arg(i), NetlistComponent{QString("R%1").arg(i), "1k", "Builtin_0805", {}});
        saved.setNetlist(std::move(netlist));
        ASSERT_TRUE(saved.saveProject(other, {}, {}, false));
    }
    const struct
    {
        const char* name;
        std::function<void()> replace;
        // Only a prefix of the count label is compared.
        const char* count; // what the explorer's count says then, from its start
    } rows[] = {
        {"open", [&] { ASSERT_TRUE(probe->openProjectPath(other, false)); }, "24 component(s)"},
        {"new", [&] { window->newProject(); }, "No component."},
    };
    // Rows run in order: the second one starts from the design the first one opened.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        importPart();
        generate({"C1", "C2", "C3"});
        // The filter leaves 1 of 3 rows. Replacing the design must empty it, so the new count is
        // unfiltered.
        probe->boardExplorer()->filterEdit()->setText(QStringLiteral("C3"));
        ASSERT_EQ(probe->boardExplorer()->countLabel()->text(), QStringLiteral("1 of 3 component(s) shown"));
        // Answers Yes to any question about leaving the current design.
        MessageBoxAnswerer yes(QMessageBox::Yes);
        row.replace();
        EXPECT_TRUE(probe->boardExplorer()->filterEdit()->text().isEmpty());
        EXPECT_TRUE(probe->boardExplorer()->countLabel()->text().startsWith(QString::fromUtf8(row.count)))
            << probe->boardExplorer()->countLabel()->text().toStdString();
    }
}

// While a project's design is swapped in, the progress window says so: the texts of the mode
// the swap leaves are not the operation's.
TEST_F(MainWindowComponents, OpeningSaysWhatItDoesWhileTheDesignIsSwapped)
{
    // Saves the current design and reopens it while Select mode is on. Leaving that mode during
    // the swap must not put its message in the progress window.
    importPart();
    generate({"C1", "C2"});
    const QString path = m_dir.filePath("same.vtq");
    ASSERT_TRUE(probe->saveProjectTo(path));
    // Selection mode is entered first, so the swap has a mode to leave.
    ASSERT_TRUE(probe->modes()->requestTransition(ModeController::Mode::Select).accepted);
    ProgressWindow::setShowDelay(0);
    ProgressWindow::setPumpInterval(0);
    QStringList shown;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const QLabel* label = progress && progress->objectName() == QLatin1String("progressWindow")
            ? progress->findChild<QLabel*>()
            : nullptr;
        // Only changes of text are recorded, so the list holds each shown text once per run.
        if (label && (shown.isEmpty() || shown.last() != label->text()))
            shown << label->text();
    });
    poll.start();
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        EXPECT_TRUE(probe->openProjectPath(path, false));
    }
    poll.stop();
    // The static values go back to what the other tests expect.
    ProgressWindow::setPumpInterval(40);
    ProgressWindow::setShowDelay(400);
    EXPECT_TRUE(shown.contains(QStringLiteral("Replacing the open design..."))) << shown.join('|').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Selection mode disabled"))) << shown.join('|').toStdString();
}

TEST_F(MainWindowComponents, AcceptedFootprintFoldersDropTheOnesThatNoLongerExist)
{
    // Two folders are added as search paths, and one is then deleted from disk.
    QDir root(m_dir.path());
    ASSERT_TRUE(root.mkpath("kept.pretty") && root.mkpath("gone.pretty"));
    probe->footprints().addSearchPath(root.filePath("kept.pretty"));
    probe->footprints().addSearchPath(root.filePath("gone.pretty"));
    ASSERT_TRUE(QDir(root.filePath("gone.pretty")).removeRecursively());

    // After 100 ms, whatever modal dialog is active, here the folders dialog opened by the next
    // call, is accepted as it stands.
    QTimer::singleShot(100, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    window->manageFootprintFolders();
    // Accepting keeps only folders that still exist, in both the manager and the saved settings;
    // the status line gives their count.
    EXPECT_EQ(probe->footprints().searchPaths(), QStringList{root.filePath("kept.pretty")});
    EXPECT_EQ(AppSettings::footprintDirs(), QStringList{root.filePath("kept.pretty")});
    EXPECT_EQ(probe->status(), "Footprint folders updated (1).");
}

// The editing flows, which need every viewer-dependent object, the interaction controllers
// included.
class MainWindowEditing : public MainWindowComponents
{
protected:
    // Adds a check of the window's own readiness flag on top of the probe's.
    void SetUp() override
    {
        MainWindowComponents::SetUp();
        ASSERT_TRUE(window->isViewerReady());
    }
};

// Regeneration over placed components asks first. No cancels it, leaving the move step in place;
// Yes regenerates and marks the design modified.
TEST_F(MainWindowEditing, RegenerationAsksAndDropsTheOldUndoSteps)
{
    generate({"R1", "R2", "R3"});
    probe->panelMove("R1", 5, 0, 0);
    EXPECT_EQ(probe->undoStack()->count(), 1);
    {
        MessageBoxAnswerer no(QMessageBox::No);
        window->generateComponents();
        ASSERT_EQ(no.seen.size(), 1);
        // The question names how many components are placed, 3 here.
        EXPECT_TRUE(no.seen.first().contains("3 component(s) are already placed"));
    }
    EXPECT_EQ(probe->status(), "Generation cancelled");
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        window->generateComponents();
    }
    EXPECT_TRUE(window->windowTitle().endsWith(" *"));
    // After regenerating, undo must not bring back the earlier move: R1 stays where the fresh
    // generation put it.
    const gp_Pnt fresh = probe->componentManager()->findComponent("R1")->position;
    probe->undoStack()->undo();
    EXPECT_LT(probe->componentManager()->findComponent("R1")->position.Distance(fresh), kTol);
}

TEST_F(MainWindowEditing, PanelEditsAreUndoable)
{
    generate({"R1"});
    ComponentManager* manager = probe->componentManager();
    const gp_Pnt start = manager->findComponent("R1")->position;
    // Two moves of 2.5 form one undo step moving R1 by 5 along X. A 360° turn changes nothing and
    // pushes nothing. The 90° turn is the second step, so two undos bring back both the start
    // position and rotation 0.
    probe->panelMove("R1", 2.5, 0, 0);
    probe->panelMove("R1", 2.5, 0, 0); // merged with the first
    probe->panelRotate("R1", 360.0);    // no change: nothing pushed
    probe->panelRotate("R1", 90.0);
    EXPECT_EQ(probe->undoStack()->count(), 2);
    EXPECT_NEAR(manager->findComponent("R1")->position.X(), start.X() + 5.0, kTol);
    probe->undoStack()->undo();
    probe->undoStack()->undo();
    EXPECT_LT(manager->findComponent("R1")->position.Distance(start), kTol);
    EXPECT_NEAR(manager->findComponent("R1")->rotation, 0.0, kTol);

    // Apply with nothing changed is no edit: no undo step, the design stays as it was saved.
    probe->undoStack()->clear();
    probe->undoStack()->setClean();
    probe->applyProperties("R1", probe->propertiesOf("R1"));
    EXPECT_EQ(probe->undoStack()->count(), 0);
    ComponentProperties taller = probe->propertiesOf("R1");
    taller.bodyHeight += 1.0;
    probe->applyProperties("R1", taller);
    EXPECT_EQ(probe->undoStack()->count(), 1);
}

TEST_F(MainWindowEditing, ADragWhoseRayMissesThePlaneLeavesTheComponentInPlace)
{
    generate({"R1"});
    ComponentManager* manager = probe->componentManager();
    OccWidget* view = probe->occWidget();
    const QPoint centre = view->rect().center();
    // The drag is armed on R1 at the view's centre before the view is turned.
    probe->armDrag("R1", centre);
    ASSERT_TRUE(probe->dragActive());
    const gp_Pnt start = manager->findComponent("R1")->position;

    // Looking along the plate: every ray runs parallel to the drag plane.
    view->view()->SetProj(V3d_Yneg);
    probe->drag(centre + QPoint(30, 0));
    EXPECT_LT(manager->findComponent("R1")->position.Distance(start), kTol);
    probe->finishDrag();
    // Ending a drag that moved nothing pushes no undo step, even though the status line still
    // reports the move.
    EXPECT_EQ(probe->undoStack()->count(), 0);
    EXPECT_EQ(probe->status(), "Component R1 moved");
}

} // namespace

namespace {

// A footprint file of its own, so that a component can be told from the built-in ones by its pads.
QString writeThreePadFootprint(const QString& path)
{
    // Creates the parent folder, then writes a footprint with three pads at x −2, 0 and 2. Returns
    // an empty string if the file cannot be opened, which callers check against.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write("(footprint \"Three_Pads\" (version 20211014) (generator pcbnew)\n"
              "  (layer \"F.Cu\")\n"
              "  (pad \"1\" smd rect (at -2 0) (size 1 1.3) (layers \"F.Cu\"))\n"
              "  (pad \"2\" smd rect (at 0 0) (size 1 1.3) (layers \"F.Cu\"))\n"
              "  (pad \"3\" smd rect (at 2 0) (size 1 1.3) (layers \"F.Cu\"))\n"
              ")\n");
    return path;
}

// After saving and reopening, R1's footprint comes from the project file. Replacing it by hand
// must still undo back to that footprint and redo to the new one.
TEST_F(MainWindowEditing, FootprintReplacementStaysUndoableAfterTheProjectIsReopened)
{
    generate({"R1"});
    const QString project = m_dir.filePath("board.vtq");
    ASSERT_TRUE(probe->saveProjectTo(project));
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(probe->openProjectPath(project, false));
    }
    ComponentManager* manager = probe->componentManager();
    // The footprint now comes from the project file itself, which keeps no file path for it.
    const QString original = manager->findComponent("R1")->footprintName;
    ASSERT_FALSE(original.isEmpty());
    ASSERT_FALSE(manager->findComponent("R1")->hasMissingFootprint);

    const QString file = writeThreePadFootprint(m_dir.filePath("Three_Pads.kicad_mod"));
    ASSERT_FALSE(file.isEmpty());
    // The chooser hands over the three-pad file, so browsing opens no dialog.
    window->setOpenFileChooser([file](QWidget*, int, const QString&, const QString&, const QString&) {
        return file;
    });
    {
        // Acknowledges any message the replacement shows.
        MessageBoxAnswerer ok;
        probe->browseFootprint("R1");
    }
    ASSERT_EQ(manager->findComponent("R1")->pads.size(), 3);
    ASSERT_EQ(probe->undoStack()->count(), 1);

    probe->undoStack()->undo();
    EXPECT_EQ(probe->undoStack()->count(), 1); // the step applied, so it stays
    // Compared as std::string, so gtest prints both names if they differ.
    EXPECT_EQ(manager->findComponent("R1")->footprintName.toStdString(), original.toStdString());
    // The restored footprint is the built-in one, with its two pads.
    EXPECT_EQ(manager->findComponent("R1")->pads.size(), 2);
    probe->undoStack()->redo();
    EXPECT_EQ(manager->findComponent("R1")->pads.size(), 3);
}

// A footprint chosen for a component that had none makes the design one to analyse, route and
// probe at once; its undo brings the substitute box back and its redo the footprint, and the
// three follow.
TEST_F(MainWindowEditing, FootprintChosenByHandEnablesWhatNeedsOne)
{
    // A part is needed, since burial analysis refuses to run without one.
    importPart();
    {
        // Acknowledges the report of the missing footprint during generation.
        MessageBoxAnswerer ok(QMessageBox::Ok, true);
        generate({"R1"}, QStringLiteral("No_Such_Footprint"));
    }
    ASSERT_TRUE(probe->componentManager()->findComponent("R1")->hasMissingFootprint);
    const QString file = writeThreePadFootprint(m_dir.filePath("Three_Pads.kicad_mod"));
    window->setOpenFileChooser([file](QWidget*, int, const QString&, const QString&, const QString&) {
        return file;
    });
    // Burial analysis, Routing Mode and the probe, against whether R1 has a footprint.
    const auto follow = [this] {
        const bool footprinted = !probe->componentManager()->findComponent("R1")->hasMissingFootprint;
        for (QPushButton* button : {probe->burialButton(), probe->routingButton(), probe->probeButton()})
            EXPECT_EQ(button->isEnabled(), footprinted) << button->text().toStdString();
    };
    follow();
    {
        MessageBoxAnswerer ok;
        probe->browseFootprint("R1");
    }
    ASSERT_FALSE(probe->componentManager()->findComponent("R1")->hasMissingFootprint);
    follow();
    probe->undoStack()->undo();
    const PlacedComponentData* r1 = probe->componentManager()->findComponent("R1");
    EXPECT_TRUE(r1->hasMissingFootprint && r1->pads.isEmpty()) << "the substitute box is back";
    // The undo restores the footprint name the netlist asked for, as well as the substitute box.
    EXPECT_EQ(r1->requestedFootprint, "No_Such_Footprint");
    follow();
    probe->undoStack()->redo();
    EXPECT_EQ(probe->componentManager()->findComponent("R1")->pads.size(), 3);
    follow();
}

} // namespace

namespace {

// Replacing the part (and turning it, the same reset) warns that the placed components go: they
// must really go, not stay in the design unseen and come back in the saved file.
TEST_F(MainWindowEditing, ReplacingThePartRemovesThePlacedComponentsFromTheDesign)
{
    // Re-importing over placed components warns first. On Yes they are removed from the design,
    // the pad cache, the selection and the properties panel, and they do not reappear in a save.
    importPart();
    generate({"R1", "R2"});
    ASSERT_GT(probe->padCache()->size(), 0);
    const opencascade::handle<AIS_Shape> body = probe->componentManager()->findComponent("R1")->compositeShape;
    probe->selectComponent(body);
    ASSERT_EQ(probe->selectedComponent(), "R1");
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        // The second import writes the same box again; only the confirmation and its effects
        // matter here.
        importPart();
        ASSERT_FALSE(yes.seen.isEmpty());
        EXPECT_TRUE(yes.seen.first().contains("components already placed"));
    }
    EXPECT_TRUE(probe->componentManager()->components().isEmpty());
    EXPECT_EQ(probe->padCache()->size(), 0);
    EXPECT_TRUE(probe->selectedComponent().isEmpty());
    EXPECT_TRUE(probe->propertiesPanel()->currentReference().isEmpty());

    const QString project = m_dir.filePath("after-import.vtq");
    ASSERT_TRUE(probe->saveProjectTo(project));
    QFile saved(project);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(saved.readAll()).object();
    // A missing key also reads as an empty array here, so the check holds whether the list is
    // empty or absent.
    EXPECT_TRUE(root.value("placedComponents").toArray().isEmpty());
}

} // namespace

namespace {

// Editing the footprint folders changes where new lookups go; the footprints that placed
// components already use must still travel with the next save.
TEST_F(MainWindowComponents, FootprintsInUseSurviveAFolderChangeIntoTheSavedProject)
{
    QDir root(m_dir.path());
    // U1 asks for Three_Pads in "mine", found in the folder added just below.
    ASSERT_FALSE(writeThreePadFootprint(root.filePath("mine.pretty/Three_Pads.kicad_mod")).isEmpty());
    probe->footprints().addSearchPath(root.filePath("mine.pretty"));
    generate({"U1"}, "mine:Three_Pads");
    ASSERT_EQ(probe->componentManager()->findComponent("U1")->pads.size(), 3);

    // Accepts the folders dialog as it stands after 100 ms.
    QTimer::singleShot(100, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    window->manageFootprintFolders();

    const QString project = root.filePath("board.vtq");
    ASSERT_TRUE(probe->saveProjectTo(project));
    // Opened where that folder is not: only the project itself can bring the footprint back.
    ASSERT_TRUE(QDir(root.filePath("mine.pretty")).removeRecursively());
    {
        MessageBoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(probe->openProjectPath(project, false));
    }
    const PlacedComponentData* reopened = probe->componentManager()->findComponent("U1");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->hasMissingFootprint);
    EXPECT_EQ(reopened->pads.size(), 3);
}

// A design started or opened after another one gets its footprints from the library, never
// from the copy the earlier design embedded.
TEST_F(MainWindowComponents, ANewOrAnotherDesignNeverInheritsEmbeddedFootprints)
{
    // The library folder is set in both the settings and the manager. The file is then rewritten
    // with one pad, so the copy A embeds differs from the library's later three-pad version.
    QDir root(m_dir.path());
    const QString library = root.filePath("mine.pretty");
    const QString file = writeThreePadFootprint(library + "/Three_Pads.kicad_mod");
    ASSERT_FALSE(file.isEmpty());
    AppSettings::setFootprintDirs({library});
    probe->footprints().addSearchPath(library);

    // Project A embeds its own copy of Three_Pads, which the library no longer matches.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("(footprint \"Three_Pads\" (layer \"F.Cu\")\n"
                  "  (pad \"1\" smd rect (at 0 0) (size 1 1.3) (layers \"F.Cu\")))\n");
    }
    const auto placeU1 = [this] { generate({"U1"}, "mine:Three_Pads"); };
    // Placed while the file has one pad, so both projects embed that one-pad copy.
    placeU1();
    ASSERT_EQ(probe->componentManager()->findComponent("U1")->pads.size(), 1);
    const QString projectA = root.filePath("a.vtq");
    ASSERT_TRUE(probe->saveProjectTo(projectA));
    const QString projectB = root.filePath("b.vtq");
    ASSERT_TRUE(probe->saveProjectTo(projectB));
    // The library file goes back to three pads, so a footprint read from the library can be told
    // from the embedded copy.
    ASSERT_FALSE(writeThreePadFootprint(file).isEmpty());

    // New first, then opening B. Each iteration reopens A first, so its embedded copy has just
    // been loaded.
    for (const bool viaNew : {true, false}) {
        SCOPED_TRACE(viaNew ? "New" : "another project opened");
        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            ASSERT_TRUE(probe->openProjectPath(projectA, false));
        }
        ASSERT_EQ(probe->componentManager()->findComponent("U1")->pads.size(), 1) << "A keeps its own copy";
        {
            MessageBoxAnswerer yes(QMessageBox::Yes);
            if (viaNew) {
                window->newProject();
            } else {
                // QFile::copy does not overwrite an existing file, so B is removed first.
                QFile::remove(projectB);
                ASSERT_TRUE(QFile::copy(projectA, projectB));
                // B names the footprint but carries no copy of it.
                QFile in(projectB);
                ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                QJsonObject json = QJsonDocument::fromJson(in.readAll()).object();
                in.close();
                // B keeps the rest of A but loses both the embedded footprints and the placed
                // components.
                json.remove("footprints");
                json.remove("placedComponents");
                ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
                in.write(QJsonDocument(json).toJson());
                in.close();
                ASSERT_TRUE(probe->openProjectPath(projectB, false));
            }
        }
        // Nothing embedded by A may remain loaded, and the next placement must read the three-pad
        // library file.
        EXPECT_FALSE(probe->footprints().hasFootprint("Three_Pads"));
        placeU1();
        EXPECT_EQ(probe->componentManager()->findComponent("U1")->pads.size(), 3);
    }
}

// The footprint is named after the file's base name, so ".../R_0805.kicad_mod" becomes (footprint
// "R_0805" …). pads is inserted verbatim. Returns an empty string if the file cannot be opened.
QString writeFootprint(const QString& path, const QByteArray& pads)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write("(footprint \"" + QFileInfo(path).completeBaseName().toUtf8() + "\" (layer \"F.Cu\")\n" + pads + ")\n");
    return path;
}

// Generation places a footprint whose file name only contains the one asked for, and says so.
TEST_F(MainWindowComponents, GenerationReportsTheFootprintsALooserNameFound)
{
    const QString library = m_dir.filePath("mine.pretty");
    const QByteArray twoPads = "  (pad \"1\" smd rect (at -1 0) (size 1 1.3) (layers \"F.Cu\"))\n"
                               "  (pad \"2\" smd rect (at 1 0) (size 1 1.3) (layers \"F.Cu\"))\n";
    // Two library files, each with two pads, named R_0805 and Conn_BUS_PCI_Express.
    for (const char* name : {"R_0805", "Conn_BUS_PCI_Express"})
        ASSERT_FALSE(writeFootprint(library + "/" + name + ".kicad_mod", twoPads).isEmpty());
    probe->footprints().addSearchPath(library);
    Netlist netlist;
    // R2 names its footprint exactly. R10's "0805" and J1's "BUS_PC" appear only inside the file
    // names, so those two are the ones reported.
    for (const auto& [ref, footprint] : {std::pair{"R10", "0805"}, {"R2", "mine:R_0805"}, {"J1", "BUS_PC"}}) {
        NetlistComponent component;
        component.ref = QString::fromUtf8(ref);
        component.footprint = QString::fromUtf8(footprint);
        netlist.components.insert(component.ref, component);
    }
    probe->project().setNetlist(std::move(netlist));

    // Exactly one message is expected: the report of the looser matches.
    MessageBoxAnswerer ok;
    window->generateComponents();
    ASSERT_EQ(probe->componentManager()->countWithFootprint(), 3);
    ASSERT_EQ(ok.seen.size(), 1) << ok.seen.join('\n').toStdString();
    const QString report = ok.seen.first();
    EXPECT_TRUE(report.startsWith("Footprints to check|No footprint file has exactly the name that the netlist gives "
                                  "for 2 component(s)"))
        << report.toStdString();
    // Each line reads reference, the name asked for, then the file used, J1 before R10.
    EXPECT_TRUE(report.endsWith("\n  • J1: BUS_PC → Conn_BUS_PCI_Express\n  • R10: 0805 → R_0805"))
        << report.toStdString();
}

// Opening says what it repaired or left out, each line naming the item and its value.
TEST_F(MainWindowComponents, OpeningADamagedProjectSaysWhatItRepairedOrLeftOut)
{
    // A project of three built-in components and one GND connection, saved and then damaged by
    // hand in its JSON.
    generate({"R1", "R2", "U1"});
    Netlist netlist = probe->project().netlist();
    netlist.connections.append({"GND", {PadId("R1", "1"), PadId("R2", "1")}});
    probe->project().setNetlist(std::move(netlist));
    const QString path = m_dir.filePath("damaged.vtq");
    ASSERT_TRUE(probe->saveProjectTo(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray placed = root.value("placedComponents").toArray();
    // Entry 2 is taken as U1 and given the footprint Flat_Pad, which the project itself carries.
    QJsonObject flat = placed.at(2).toObject();
    flat.insert("footprintName", "Flat_Pad");
    placed.replace(2, flat);
    // A copy of R1's entry appended as a fourth entry.
    placed.append(placed.at(0)); // R1 a second time
    // U1's footprint, carried by the project, has a pad without a size.
    root.insert("placedComponents", placed);
    QJsonArray footprints = root.value("footprints").toArray();
    // Pad 1 has a size. Pad 2 has no width or height, which the report gives as 0 × 0 mm, so U1
    // cannot use this footprint.
    QJsonObject flatFootprint{{"name", "Flat_Pad"},
                              {"copperPads", QJsonArray{QJsonObject{{"number", "1"}, {"width", 1}, {"height", 1.3},
                                                                    {"shape", "rect"}, {"layers", "F.Cu"}},
                                                        QJsonObject{{"number", "2"}, {"posX", 2}, {"shape", "rect"},
                                                                    {"layers", "F.Cu"}}}}};
    footprints.append(flatFootprint);
    root.insert("footprints", footprints);
    // A GND or VCC track from R1/1 to R2/1, marked complete, with one 10 mm segment or none.
    const auto track = [](const char* net, double width, bool withSegment) {
        QJsonArray segments;
        if (withSegment)
            segments.append(QJsonObject{{"startPoint", QJsonObject{{"x", 0}, {"y", 0}, {"z", 5}}},
                                        {"endPoint", QJsonObject{{"x", 10}, {"y", 0}, {"z", 5}}},
                                        {"type", 0},
                                        {"width", width},
                                        {"height", 1}});
        return QJsonObject{{"netName", net}, {"startRef", "R1"}, {"startPad", "1"}, {"endRef", "R2"},
                           {"endPad", "1"},  {"isComplete", true}, {"segments", segments}};
    };
    // Three tracks: GND with a negative width, GND marked finished with no segment, and VCC, a net
    // the netlist lacks.
    root.insert("routes", QJsonArray{track("GND", -0.5, true), track("GND", 2, false), track("VCC", 2, true)});
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();

    MessageBoxAnswerer yes(QMessageBox::Yes);
    ASSERT_TRUE(probe->openProjectPath(path, false));
    ASSERT_FALSE(yes.seen.isEmpty());
    const QString report = yes.seen.last();
    // Four placed entries in the file, yet only two loaded and one missing: the duplicate R1 is
    // counted but left out.
    EXPECT_TRUE(report.contains("• Components placed: 4\n  - Loaded: 2\n  - Missing: 1\n• Routes: 2\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("  • U1: footprint Flat_Pad cannot be used: pad “2” has size 0 × 0 mm (a pad needs a "
                                "width and a height above 0)"))
        << report.toStdString();
    EXPECT_TRUE(report.contains(
        "⚠ Repaired or left out on opening:\n"
        "  • track 1 of the file (net GND, from R1/1), segment 1: section -0.5 × 1 mm replaced by 2 × 1 mm\n"
        "  • track 2 of the file (net GND, from R1/1) is kept as saved and not built: it is marked finished but has "
        "no segment\n"
        "  • track 3 of the file (net VCC, from R1/1) is on net “VCC”, which the netlist does not have: kept as it "
        "was saved\n"
        "  • placed component R1 appears again as entry 4 of the file: the first entry was kept, this one left out"))
        << report.toStdString();
    // Two routes remain in the routing manager from the three tracks in the file.
    EXPECT_EQ(probe->project().routingManager().routes().size(), 2);
}

} // namespace
