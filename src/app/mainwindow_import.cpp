/*
 * Imports a STEP or STL part into the main window, replacing the current design, and later turns
 * that part so a face the user clicks rests on the build plate. importGeometryFile picks the
 * importer from the file suffix. Each importer reads the file and prepares display looks inside
 * one long operation, maps the result to a message, asks for confirmation when components or
 * routes exist, and hands the shapes to finishPartImport. finishPartImport clears the project and
 * the viewer, adds each shape that has a face, and makes the first of them the main shape.
 * orientShapeToFace rotates and recentres the main shape, and puts the old shape back if redisplay
 * throws; both paths wrap their changes in withOneDesignSignal and mark the design modified
 * outside the undo history.
 */
#include "app/mainwindow.h"

#include "foundation/appsettings.h"
#include "foundation/geometryutils.h"
#include "foundation/jobs.h"
#include "foundation/occutils.h"
#include "foundation/scopeguard.h"
#include "import/stepimporter.h"
#include "import/stlimporter.h"
#include "view/occwidget.h"
#include "view/partlook.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <AIS_InteractiveContext.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <Message_ProgressScope.hxx>
#include <Prs3d_Drawer.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>

namespace {

// Where an oriented part is centred: the middle of the build plate's top face.
constexpr double kPlateTargetX = 25.0;
constexpr double kPlateTargetY = 5.0;
constexpr double kPlateTargetZ = 3.0;
// Below this magnitude a face normal counts as zero, and orientation stops with an error instead
// of building a rotation from it.
constexpr double kNullLength = 1e-7;

// True when the shape holds at least one face: a null shape, or one made only of edges or
// vertices, is skipped by finishPartImport and counted as ignored.
bool hasFace(const TopoDS_Shape& shape)
{
    if (shape.IsNull())
        return false;
    TopExp_Explorer explorer(shape, TopAbs_FACE);
    return explorer.More();
}

} // namespace

void MainWindow::importGeometryFile()
{
    // The first entry offers both formats at once; the suffix of the chosen path, not the filter
    // that was picked, decides which importer runs below.
    const QString filter = tr("3D files") + QStringLiteral(" (*.step *.stp *.stl);;")
        + tr("STEP files") + QStringLiteral(" (*.step *.stp);;") + tr("STL files")
        + QStringLiteral(" (*.stl);;") + tr("All files") + QStringLiteral(" (*)");
    // With no chooser installed the path is empty, and the import ends silently, exactly as when
    // the user cancels the dialog.
    const QString path = m_openFileChooser
        ? m_openFileChooser(this, AppSettings::Geometry, tr("Import geometry (STEP or STL)"),
                            filter, QString())
        : QString();
    if (path.isEmpty())
        return;

    // The suffix is lowered before comparing, so "Part.STP" gives "stp" and reaches the STEP
    // importer; a file with no suffix falls through to the warning.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("step") || suffix == QLatin1String("stp")) {
        importStepFile(path);
    } else if (suffix == QLatin1String("stl")) {
        importStlFile(path);
    } else {
        QMessageBox::warning(this, tr("Unknown format"),
                             tr("Unable to determine the file type of \"%1\".\n"
                                "Select a .step, .stp, or .stl file.")
                                 .arg(QFileInfo(path).fileName()));
        setStatusText(tr("Import cancelled: unrecognized format"));
    }
}

namespace {

// The importer's own reason, when it says more than the window's message.
QString withReason(const QString& message, const QString& reason)
{
    // An empty reason, or one identical to the message, adds nothing; otherwise the reason follows
    // after a blank line, e.g. "Unable to read the STEP file", a blank line, then the importer's
    // text.
    if (reason.isEmpty() || reason == message)
        return message;
    return message + QStringLiteral("\n\n") + reason;
}

} // namespace

bool MainWindow::importStepFile(const QString& path)
{
    // A second import is refused while one runs, and false tells the caller that nothing changed.
    if (isLongOperationRunning())
        return false;
    // A big file reads for minutes: the window stays live, and Cancel leaves the design as it was.
    StepImportResult result;
    QList<PartLook> looks;
    if (!runLongOperation(tr("Loading STEP file..."), [&](const Message_ProgressRange& progress) {
            // Five units: the read takes four and the looks one; looks are prepared only after a
            // read that returned Ok, and a stop during them turns the result into Cancelled so the
            // design is not touched.
            Message_ProgressScope scope(progress, nullptr, 5.0);
            result = StepImporter::importStep(path, scope.Next(4.0));
            if (result.status == StepImportResult::Ok && !prepareLooks(result.shapes, scope.Next(), looks))
                result.status = StepImportResult::Cancelled;
        }))
        return false;

    // Every status other than Ok ends the import here with its own status line; the project is
    // changed only after this switch and the confirmation below.
    switch (result.status) {
    case StepImportResult::Ok:
        break;
    case StepImportResult::Cancelled:
        setStatusText(tr("STEP import cancelled"));
        return false;
    case StepImportResult::ReadFailed:
        QMessageBox::warning(this, tr("Error"), withReason(tr("Unable to read the STEP file"), result.errorMessage));
        setStatusText(tr("Ready - Build plate displayed"));
        return false;
    case StepImportResult::NoTransferableRoot:
        QMessageBox::warning(this, tr("Error"),
                             withReason(tr("The STEP file contains no transferable root."), result.errorMessage));
        setStatusText(tr("No valid shape found in the file"));
        return false;
    // Any status not named above is shown as a critical error.
    default:
        QMessageBox::critical(this, tr("Error"), withReason(tr("Unable to read the STEP file"), result.errorMessage));
        setStatusText(tr("Error while loading the file"));
        return false;
    }

    // The question comes only after a successful read, so refusing discards what was read and
    // leaves the design as it was.
    if (!confirmPartReplacement()) {
        setStatusText(tr("STEP import canceled"));
        return false;
    }
    // Roots the importer could not transfer are passed in as already ignored, so the final count
    // adds them to the shapes dropped for having no face.
    if (!finishPartImport(result.shapes, QFileInfo(path).completeBaseName(), result.failedRootCount, looks))
        return false;
    // Open surfaces take precedence: a part that reports both open and sewn roots gets only the
    // warning, not the note.
    if (result.openSurfaceRootCount > 0) {
        QMessageBox::warning(
            this, tr("Import STEP — surfaces"),
            tr("The STEP part is not closed: it holds surfaces and no solid, and sewing them left %n free edge(s). "
               "Orientation is still possible, but burial analysis and the exports will be imprecise: the "
               "exported part will not be closed either.",
               nullptr, result.freeEdgeCount));
    } else if (result.sewnSurfaceRootCount > 0) {
        QMessageBox::information(this, tr("Import STEP — surfaces"),
                                 tr("The STEP part held surfaces and no solid: they were sewn into a closed solid."));
    }
    return true;
}

bool MainWindow::importStlFile(const QString& path)
{
    if (isLongOperationRunning())
        return false;
    StlImportResult result;
    QList<PartLook> looks;
    if (!runLongOperation(tr("Reading and repairing the STL file..."), [&](const Message_ProgressRange& progress) {
            // Twenty units: reading and repairing take nineteen and the looks one.
            Message_ProgressScope scope(progress, nullptr, 20.0);
            result = StlImporter::importStl(path, -1.0, scope.Next(19.0));
            // Looks are prepared only for a read that succeeded and was not cancelled; a stop
            // during them sets cancelled, which the checks below handle first.
            if (result.ok && !result.cancelled && !prepareLooks({result.shape}, scope.Next(), looks))
                result.cancelled = true;
        }))
        return false;

    // Cancelled is checked before ok, so a stopped read never opens the error box.
    if (result.cancelled) {
        setStatusText(tr("STL import cancelled"));
        return false;
    }
    if (!result.ok) {
        QMessageBox::warning(this, tr("STL Error"), tr("Unable to load STL:\n%1").arg(result.error));
        setStatusText(tr("STL import failed"));
        return false;
    }
    if (!confirmPartReplacement()) {
        setStatusText(tr("STL import cancelled"));
        return false;
    }
    const QString baseName = QFileInfo(path).completeBaseName();
    // An STL gives a single shape and no failed roots, so the ignored count starts at zero.
    if (!finishPartImport({result.shape}, baseName, 0, looks))
        return false;

    // A non-empty warning replaces the success status line with a dialog of mesh counts; the solid
    // is called waterproof only when it is both closed and built.
    if (!result.warning.isEmpty()) {
        QMessageBox::information(
            this, tr("Import STL — mesh"),
            tr("%1\n\nDetails:\n• Triangles: %2\n• Faces (after sewing): %3\n• Free edges: %4\n"
               "• Waterproof solid: %5")
                .arg(result.warning, QString::number(result.triangleCount),
                     QString::number(result.faceCount), QString::number(result.freeEdgeCount),
                     result.closed && result.solidBuilt ? tr("yes") : tr("no")));
    } else {
        // One substitution pass: a "%2" in the file name must stay as written.
        setStatusText(tr("Imported STL: %1 — %n triangle(s), solid waterproof", nullptr, result.triangleCount)
                          .arg(baseName));
    }
    return true;
}

bool MainWindow::designAtStake() const
{
    // Only placed components or any route count: a part that is merely imported is not at stake,
    // so replacing it asks nothing.
    return hasPlacedComponents() || m_project.routingManager().hasAnyRoute();
}

bool MainWindow::confirmPartReplacement()
{
    if (!designAtStake())
        return true;
    // No is the default button, so pressing Enter keeps the design.
    const auto answer = QMessageBox::warning(
        this, tr("Import a part"),
        tr("Importing a new part will delete:\n\n• components already placed\n• routed traces\n"
           "• undo history\n\nThe netlist and footprint folders are preserved.\n\n"
           "This action is irreversible. Continue?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool MainWindow::prepareLooks(const QList<TopoDS_Shape>& shapes, const Message_ProgressRange& progress,
                               QList<PartLook>& looks) const
{
    // Looks start empty; with no viewer or no context the call succeeds with no looks, and
    // finishPartImport then falls back to default looks.
    looks.clear();
    if (!m_occWidget || m_occWidget->context().IsNull())
        return true;
    // Only read there: the window holds every command while the operation runs.
    const opencascade::handle<Prs3d_Drawer> drawer = m_occWidget->context()->DefaultDrawer();
    Message_ProgressScope scope(progress, nullptr, 1.0);
    // One job builds one look per shape in input order, so looks[i] belongs to shapes[i]; the
    // job's own return value is not used, and a stop is read from the scope instead.
    Jobs::succeeded(
        scope.Next(), "importPart: looks", Jobs::Reads::Shared,
        [&](const Jobs::Stop&) {
            for (const TopoDS_Shape& shape : shapes)
                looks.append(preparePartLook(shape, drawer));
            return true;
        },
        true);
    // False when the progress was interrupted, which both importers turn into a cancelled import.
    return scope.More();
}

bool MainWindow::finishPartImport(const QList<TopoDS_Shape>& shapes, const QString& baseName,
                                  int ignoredCount, const QList<PartLook>& looks)
{
    // Taken before anything is cleared: a project that held shapes, components or routes is marked
    // modified even when no new shape turns out usable.
    const bool hadDesign = !m_project.shapes().isEmpty() || designAtStake();

    int ignored = ignoredCount;
    bool kept = false;
    withOneDesignSignal([&] {
        resetInteractionState();
        if (m_occWidget)
            m_occWidget->clearAll();
        m_project.clearShapes();
        clearUndoHistory();
        // What was there is gone whatever follows; the undo history can't say so.
        if (hadDesign)
            setModifiedOutsideUndo(true);

        for (int i = 0; i < shapes.size(); ++i) {
            const TopoDS_Shape& shape = shapes.at(i);
            // For example, three roots of which one is a bare wire, with one more root that failed
            // transfer, leave ignored at 2.
            if (!hasFace(shape)) {
                ++ignored;
                continue;
            }
            const int index = m_project.shapes().size();
            m_project.addShape(shape);
            // value(i) yields a default-constructed look when looks is shorter than shapes, as
            // when the viewer had no context.
            const PartLook look = looks.value(i);
            // The first usable shape becomes the main shape and is displayed at once; every later
            // one is displayed deferred.
            if (!kept) {
                m_project.setMainShapeIndex(index);
                if (m_occWidget)
                    m_occWidget->displayShape(shape, look);
                kept = true;
            } else if (m_occWidget) {
                m_occWidget->displayShapeDeferred(shape, look);
            }
        }
    });

    // At this point the old design is already cleared, so the error only reports that nothing
    // replaced it.
    if (!kept) {
        QMessageBox::warning(this, tr("Error"),
                             tr("No usable shape (%n shape(s) ignored).", nullptr, ignored));
        setStatusText(tr("No valid shape found in the file"));
        return false;
    }

    // The viewer is updated and fitted once, after all shapes have been handed to it.
    if (m_occWidget) {
        OccUtils::safeUpdateViewer(m_occWidget->context());
        m_occWidget->fitAll();
    }
    setModifiedOutsideUndo(true);

    QString status = tr("Loaded: %1 - Click 'Orient part' then on a face").arg(baseName);
    if (ignored > 0)
        status += tr(" (%n shape(s) ignored)", nullptr, ignored);
    setStatusText(status);
    return true;
}

bool MainWindow::orientShapeToFace(const TopoDS_Face& face)
{
    if (designAtStake()) {
        const auto answer = QMessageBox::warning(
            this, tr("Orient the part"),
            tr("Reorienting the part will remove:\n\n• already placed components\n"
               "• routed tracks\n• the undo history\n\n"
               "The netlist and footprint folders are preserved.\n"
               "This action is irreversible. Continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            setStatusText(tr("Orientation cancelled — job placement retained"));
            return false;
        }
    }

    // Empty when the part was turned, placed and shown; otherwise what went wrong.
    const auto reorient = [&]() -> QString {
        const TopoDS_Shape oldShape = m_project.mainShape();
        if (oldShape.IsNull())
            return tr("No main shape available");
        gp_Vec normal = GeometryUtils::calculateFaceNormal(face);
        if (normal.Magnitude() < kNullLength)
            return tr("Cannot compute the face normal");
        // The normal is made to point out of the old shape, so the rotation below puts the chosen
        // face down onto the plate rather than facing up.
        normal = GeometryUtils::ensureNormalPointsOutward(face, normal, oldShape, nullptr);
        const gp_Trsf rotation = GeometryUtils::createRotationToDown(normal);
        // With copy off, the transform may reuse the shape's geometry instead of rebuilding it.
        BRepBuilderAPI_Transform transform(oldShape, rotation, false);
        const TopoDS_Shape rotated = transform.IsDone() ? transform.Shape() : TopoDS_Shape();
        // A failed transform or a failed centring both leave placed null and end in the same error
        // text.
        const TopoDS_Shape placed = rotated.IsNull()
            ? TopoDS_Shape()
            : GeometryUtils::centerOnPlateauByCentroid(rotated, kPlateTargetX, kPlateTargetY, kPlateTargetZ);
        if (placed.IsNull())
            return tr("Rebuilding the oriented shape failed");
        const int mainIndex = m_project.mainShapeIndex();
        // The shape is stored before anything is displayed; if storing fails, nothing has been
        // changed yet.
        if (!m_project.replaceShape(mainIndex, placed))
            return tr("Cannot persist the reoriented shape into ProjectManager");

        // Until dismissed, leaving this lambda, including through an exception thrown by the
        // viewer, puts the old shape back at the same index.
        ScopeGuard rollback([this, mainIndex, oldShape] {
            if (!m_project.replaceShape(mainIndex, oldShape))
                qWarning() << "orientShapeToFace: ProjectManager rollback also failed "
                              "— state possibly inconsistent.";
        });
        if (m_occWidget) {
            m_occWidget->clearAll();
            const QList<TopoDS_Shape> shapes = m_project.shapes();
            // Every non-null project shape is redisplayed, not only the main one, because clearAll
            // removed them all from the viewer.
            for (int i = 0; i < shapes.size(); ++i) {
                if (shapes.at(i).IsNull())
                    continue;
                if (i == mainIndex)
                    m_occWidget->displayShape(placed);
                else
                    m_occWidget->displayShapeDeferred(shapes.at(i));
            }
        }
        rollback.dismiss();
        return QString();
    };

    QString error;
    withOneDesignSignal([&] {
        // Interaction state and undo history are cleared only when components or routes exist, the
        // case the user just confirmed.
        if (designAtStake()) {
            resetInteractionState();
            clearUndoHistory();
            setModifiedOutsideUndo(true);
        }
        // Every kind of exception from the reorientation is turned into an error text here, so it
        // reaches the message box below instead of leaving this method.
        try {
            error = reorient();
        } catch (const Standard_Failure&) {
            error = OccUtils::currentExceptionMessage();
        } catch (const std::exception&) {
            error = OccUtils::currentExceptionMessage();
        } catch (...) {
            error = OccUtils::currentExceptionMessage();
        }
    });

    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("Error"), tr("Error during orientation: %1").arg(error));
        return false;
    }

    setModifiedOutsideUndo(true);
    if (m_occWidget) {
        m_occWidget->fitAll();
        m_occWidget->setSelectionActive(false);
    }
    setStatusText(tr("Part oriented and centered - face placed on the build plate"));
    return true;
}

void MainWindow::onFaceSelected(TopoDS_Face face)
{
    // The highlight is cleared whether or not the orientation succeeds.
    if (m_occWidget)
        m_occWidget->clearHighlight();
    if (!orientShapeToFace(face) || !m_modeController)
        return;
    // Leaving the mode writes its own line: the user is told what the click did instead.
    const QString outcome = m_statusLabel ? m_statusLabel->text() : QString();
    // On failure, or with no mode controller, the mode is left as it is.
    m_modeController->requestTransition(ModeController::Mode::View);
    setStatusText(outcome);
}
