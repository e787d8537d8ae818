// STEP export: the assembly carved, then written as independent named shapes through an XCAF
// document, all of it beside the calling thread.
#include "outputs/shapetools.h"
#include "outputs/stepexporter.h"

#include "foundation/fileutils.h"
#include "foundation/jobs.h"
#include "foundation/logging.h"
#include "foundation/outofmemory.h"
#include "outputs/assemblycache.h"
#include "outputs/exportbeside.h"
#include "outputs/stepscratch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <Interface_Static.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Message_ProgressScope.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_StepModelType.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepData_WriterLib.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>

namespace {

const QString kBanner(40, QLatin1Char('='));

// The carving's share of an export's bar, the translation's and the write's, as they took on
// designs of real size.
constexpr double kCarvingShare = 64.0;
constexpr double kTransferShare = 15.0;
constexpr double kWriteShare = 21.0;

QString trStep(const char* text)
{
    return QCoreApplication::translate("StepExporter", text);
}

// Millimetres, AP214, assembly mode. OpenCASCADE 7.6 ignores these until the STEP controller
// is initialised, and refuses the schema name "AP214": its AP214 is "AP214IS".
void applyStepWriteParameters()
{
    STEPCAFControl_Controller::Init();
    Interface_Static::SetCVal("write.step.unit", "MM");
    if (!Interface_Static::SetCVal("write.step.schema", "AP214"))
        Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetIVal("write.step.assembly", 1);
}

QString groupStepName(const QString& groupName)
{
    QString name = QStringLiteral("Cond_%1").arg(groupName);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

// The reports of work left to end alone on Cancel, which owns all it reads (a progress range of
// the caller's would outlive its scope): the work reports on an indicator of its own, whose
// position the thread that waits carries onto its own range at each of its reports.
struct Followed
{
    std::atomic<double> position{0.0};
};

class WorkIndicator : public Message_ProgressIndicator
{
public:
    WorkIndicator(const Jobs::Stop& stop, std::shared_ptr<Followed> followed)
        : m_stop(stop), m_followed(std::move(followed))
    {
    }

protected:
    Standard_Boolean UserBreak() override { return m_stop.requested(); }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override { m_followed->position = GetPosition(); }

private:
    Jobs::Stop m_stop;
    std::shared_ptr<Followed> m_followed;
};

class Follower : public Message_ProgressIndicator
{
public:
    Follower(const Message_ProgressRange& range, const char* stage, std::shared_ptr<Followed> followed)
        : m_scope(range, stage, 1.0), m_followed(std::move(followed))
    {
    }

protected:
    Standard_Boolean UserBreak() override { return m_scope.UserBreak(); }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override
    {
        // Between the work's reports (OpenCASCADE's writer makes none while it writes) the bar
        // creeps toward the stage's end, so that it is seen to be at work.
        const double reported = m_followed->position.load();
        const double target = std::min(0.999, std::max(reported, m_shown + 0.02 * (0.9 - m_shown)));
        if (target > m_shown) {
            m_scope.Next(target - m_shown);
            m_shown = target;
        } else {
            m_scope.Show();
        }
    }

private:
    Message_ProgressScope m_scope;
    std::shared_ptr<Followed> m_followed;
    double m_shown = 0.0;
};

// Runs work on a thread of its own that is left to end alone on Cancel, its reports followed on
// range as the named stage. Throws std::bad_alloc when the work ran out of memory.
bool runFollowed(const Message_ProgressRange& range, const char* stage, const char* context,
                 const std::function<bool(const Message_ProgressRange&)>& work)
{
    const auto followed = std::make_shared<Followed>();
    const opencascade::handle<Follower> follower = new Follower(range, stage, followed);
    Message_ProgressScope following(follower->Start(), nullptr, 1.0);
    Jobs::Job<bool> job(context, Jobs::Reads::Owned, [followed, work](const Jobs::Stop& stop) {
        const opencascade::handle<WorkIndicator> indicator = new WorkIndicator(stop, followed);
        return work(indicator->Start()) && !stop.requested();
    });
    const Jobs::Result<bool> result = job.wait(following);
    if (result.outcome == Jobs::Outcome::OutOfMemory)
        throw std::bad_alloc();
    return result.done() && *result.value;
}

// The document and the writer of one file, freed under the translators' lock wherever the last
// one holding them lets them go: freeing a big model takes as long as a good part of its write.
struct Translation
{
    opencascade::handle<XCAFApp_Application> app = XCAFApp_Application::GetApplication();
    opencascade::handle<TDocStd_Document> doc;
    std::unique_ptr<STEPCAFControl_Writer> writer;
    TDF_Label part;
    // The conductor groups' entities as the file gives them, made as soon as they are translated.
    std::unique_ptr<StepData_StepWriter> conductorText;
    int conductorEntities = 0;

    ~Translation()
    {
        const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
        conductorText.reset();
        writer.reset();
        if (!doc.IsNull() && doc->IsOpened())
            app->Close(doc);
    }

    opencascade::handle<StepData_StepModel> model() const { return writer->ChangeWriter().Model(); }
    opencascade::handle<StepData_Protocol> protocol() const
    {
        return opencascade::handle<StepData_Protocol>::DownCast(writer->ChangeWriter().WS()->Protocol());
    }
};

// Entities first to last of the model written as the file gives them; false when a break came.
bool sendEntities(StepData_StepWriter& text, const Translation& translation, int first, int last,
                  const Message_ProgressRange& range)
{
    const StepData_WriterLib lib(translation.protocol());
    constexpr int kBetweenBreaks = 4096;
    for (int i = first; i <= last; ++i) {
        if ((i - first) % kBetweenBreaks == 0 && range.UserBreak())
            return false;
        text.SendEntity(i, lib);
    }
    return true;
}

// A STEP file written in a folder of its own beside nothing the user owns, to replace the user's
// file in one atomic step: a failure or a break until then leaves the previous export in place.
// It is made in two steps: the conductor groups, which do not depend on the carving, translated
// and written out as text beside it; then the part, translated into the same model, and the file
// written with the part's entities ahead of the groups' (the reader lists the shapes in the
// order their entities come, and the part comes first). The entities keep their numbers.
class StepDraft
{
public:
    // The scratch folder, locked; null when it cannot be had (errorDetail says why).
    static std::shared_ptr<StepDraft> open(const QString& path, QString* errorDetail)
    {
        StepScratch::removeAbandoned(QDir::tempPath());
        auto draft = std::shared_ptr<StepDraft>(new StepDraft);
        draft->m_scratch = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(StepScratch::folderPrefix() + QStringLiteral("XXXXXX")));
        QTemporaryDir& scratch = *draft->m_scratch;
        draft->m_lock = std::make_unique<QLockFile>(scratch.isValid() ? scratch.filePath(StepScratch::lockName())
                                                                      : QString());
        if (!scratch.isValid() || !draft->m_lock->tryLock(0)) {
            const QString reason =
                scratch.isValid() ? trStep(QT_TRANSLATE_NOOP("StepExporter", "The temporary folder cannot be locked."))
                                  : scratch.errorString();
            if (errorDetail)
                *errorDetail = reason;
            qWarning() << "writeStepFile: no scratch folder:" << reason;
            return nullptr;
        }
        const QString name = QFileInfo(path).fileName();
        draft->m_path = scratch.filePath(name.isEmpty() ? QStringLiteral("export.step") : name);
        return draft;
    }

    const QString& path() const { return m_path; }

    // The document begun, its part's label first, and the groups translated and written out; on
    // the calling thread, under the translators' lock. False when that failed or heard a break.
    // The translator marks the faces it reads as changed: beside work that reads the same shapes,
    // it is given copies of its own (onCopies).
    bool translateConductors(const QList<ConductorGroup>& groups, const Message_ProgressRange& range,
                             bool onCopies = false)
    {
        // What a failed try left goes first: it takes the lock to go.
        m_conductors = false;
        m_translation.reset();
        const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
        m_translation = std::make_shared<Translation>();
        Translation& t = *m_translation;
        applyStepWriteParameters();
        t.writer = std::make_unique<STEPCAFControl_Writer>();
        t.app->NewDocument("MDTV-XCAF", t.doc);
        const opencascade::handle<XCAFDoc_ShapeTool> tool = XCAFDoc_DocumentTool::ShapeTool(t.doc->Main());
        t.part = tool->NewShape();
        TDataStd_Name::Set(t.part, TCollection_ExtendedString("Vantorquelle_Piece"));
        TDF_LabelSequence labels;
        for (const ConductorGroup& group : groups) {
            if (group.shape.IsNull())
                continue;
            const TDF_Label label = tool->NewShape();
            tool->SetShape(label, onCopies ? ShapeTools::copyShape(group.shape) : group.shape);
            TDataStd_Name::Set(label, TCollection_ExtendedString(groupStepName(group.name).toUtf8().constData(), true));
            labels.Append(label);
        }
        Message_ProgressScope steps(range, nullptr, 3.0);
        if (!labels.IsEmpty() && !t.writer->Transfer(labels, STEPControl_AsIs, nullptr, steps.Next(2.0))) {
            qWarning() << "writeStepFile: XCAF Transfer of the conductors failed";
            return false;
        }
        if (!labels.IsEmpty()) {
            t.conductorEntities = t.model()->NbEntities();
            t.conductorText = std::make_unique<StepData_StepWriter>(t.model());
            if (!sendEntities(*t.conductorText, t, 1, t.conductorEntities, steps.Next()))
                return false;
        }
        m_groups = groups;
        m_conductors = steps.More();
        return m_conductors;
    }

    // Whether exactly these groups were translated.
    bool holdsConductors(const QList<ConductorGroup>& groups) const
    {
        return m_conductors && m_groups.size() == groups.size()
               && std::equal(groups.cbegin(), groups.cend(), m_groups.cbegin(), [](const auto& a, const auto& b) {
                      return a.name == b.name && a.shape.IsEqual(b.shape);
                  });
    }

    // The part translated after the groups.
    bool translatePart(const TopoDS_Shape& part, const Message_ProgressRange& range)
    {
        const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
        if (!m_conductors)
            return false;
        Translation& t = *m_translation;
        applyStepWriteParameters();
        XCAFDoc_DocumentTool::ShapeTool(t.doc->Main())->SetShape(t.part, part);
        if (!t.writer->Transfer(t.part, STEPControl_AsIs, nullptr, range)) {
            qWarning() << "writeStepFile: XCAF Transfer failed";
            return false;
        }
        return true;
    }

    // The translation made, handed over to whoever writes it; the draft keeps the folder.
    std::shared_ptr<Translation> takeTranslation()
    {
        m_conductors = false;
        return std::move(m_translation);
    }

private:
    StepDraft() = default;

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    std::shared_ptr<Translation> m_translation;
    QList<ConductorGroup> m_groups;
    bool m_conductors = false;
};

// The file of a translation: the header and the part's entities, then the groups' written out
// before. What OpenCASCADE's own write gives, with the part's entities ahead.
bool writeTranslation(const Translation& t, const QString& path, const Message_ProgressRange& range)
{
    const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
    const opencascade::handle<StepData_StepModel> model = t.model();
    StepData_StepWriter head(model);
    head.SendModel(t.protocol(), true);
    head.SendData();
    if (!sendEntities(head, t, t.conductorEntities + 1, model->NbEntities(), range))
        return false;
    StepData_StepWriter end(model);
    end.EndSec();
    end.EndFile();
    std::ofstream file(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    file << "ISO-10303-21;\n";
    const bool written = head.Print(file) && (!t.conductorText || t.conductorText->Print(file)) && end.Print(file);
    file.close();
    if (!written || !file)
        qWarning() << "writeStepFile: Write failed:" << path;
    return written && file;
}

// The part translated into draft, the groups too unless draft holds them already, and the file
// written. Each step runs on a thread of its own, left to end alone on Cancel, owning the draft
// (which goes when the last of them ends): OpenCASCADE 7.6's translator reports only in part.
// False on failure or a break.
bool finishDraft(const std::shared_ptr<StepDraft>& draft, const TopoDS_Shape& part,
                 const QList<ConductorGroup>& groups, const Message_ProgressRange& progress)
{
    if (part.IsNull()) {
        qWarning() << "writeStepFile: main part is null";
        return false;
    }
    Message_ProgressScope scope(progress, nullptr, kTransferShare + kWriteShare);
    const bool translated = runFollowed(
        scope.Next(kTransferShare), StepExporter::kTransferStage, "writeStepFile: transfer",
        [draft, part, groups](const Message_ProgressRange& range) {
            Message_ProgressScope steps(range, nullptr, 2.0);
            if (!draft->holdsConductors(groups) && !draft->translateConductors(groups, steps.Next()))
                return false;
            return draft->translatePart(part, steps.Next());
        });
    // OpenCASCADE's translators turn a failed allocation into a failed translation: a shortage
    // that lasts is told as one.
    if (!translated && !scope.UserBreak())
        OutOfMemory::ensureHeadroom();
    if (!translated || !scope.More())
        return false;
    std::shared_ptr<Translation> translation = draft->takeTranslation();
    const QString target = draft->path();
    const bool written = runFollowed(scope.Next(kWriteShare), StepExporter::kWriteStage, "writeStepFile: write",
                                     [draft, translation, target](const Message_ProgressRange& range) {
                                         return writeTranslation(*translation, target, range);
                                     });
    // The model and the document go on a thread of their own.
    Jobs::release(std::move(translation));
    if (!written && !scope.UserBreak())
        OutOfMemory::ensureHeadroom();
    return written && scope.More();
}

bool commitDraft(const StepDraft& draft, const QString& path, QString* errorDetail)
{
    QFile produced(draft.path());
    if (!produced.open(QIODevice::ReadOnly)) {
        if (errorDetail)
            *errorDetail = produced.errorString();
        qWarning() << "writeStepFile: cannot read back" << draft.path() << produced.errorString();
        return false;
    }
    // By blocks: a big design's file is not held in memory whole.
    const FileWriteResult result = FileUtils::writeFileAtomically(path, produced);
    if (!result.ok()) {
        if (errorDetail)
            *errorDetail = FileUtils::describeWriteResult(result);
        qWarning() << "writeStepFile: Write failed:" << FileUtils::describeWriteResult(result);
        return false;
    }
    qCDebug(lcExport) << "  ✓ STEP file written:" << path;
    return true;
}

// The export itself, on the thread that runs it beside the caller's.
StepExportSummary exportHere(const QString& path, const AssemblyInput& input, const ExportOptions& options,
                             AssemblyCache* cache, const Message_ProgressRange& progress)
{
    StepExportSummary summary;
    Message_ProgressScope scope(progress, nullptr, 100.0);
    QString detail;
    const std::shared_ptr<StepDraft> draft = StepDraft::open(path, &detail);
    if (!draft) {
        summary.error =
            trStep(QT_TRANSLATE_NOOP("StepExporter", "Failed to write the STEP file.")) + QLatin1Char('\n') + detail;
        return summary;
    }
    // The conductor groups are translated as soon as they are made, beside the carving.
    const ConductorsReady translate = [draft](const QList<ConductorGroup>& groups, const Message_ProgressRange& range) {
        OccUtils::guardedCall(false, "STEP conductors",
                              [&] { return draft->translateConductors(groups, range, true); });
    };
    Message_ProgressScope carving(scope.Next(kCarvingShare), StepExporter::kCarvingStage, 1.0);
    const AssemblyResult result = cache ? cache->assembly(input, options, carving.Next(), translate)
                                        : StepExporter::buildAssembly(input, options, carving.Next(), translate);
    if (result.cancelled || !scope.More()) {
        summary.cancelled = true;
        return summary;
    }
    if (result.part.IsNull()) {
        summary.error = trStep(QT_TRANSLATE_NOOP("StepExporter", "Failed to prepare the assembly."));
        return summary;
    }
    copyAssemblyCounts(result, summary);
    // The translation needs room of its own: a shortage shows here rather than inside it.
    OutOfMemory::ensureHeadroom();
    const bool finished = finishDraft(draft, result.part, result.conductors, scope.Next(kTransferShare + kWriteShare));
    if (scope.UserBreak()) {
        // The translation or the write may still read the carved part: it is no one else's now.
        if (cache)
            cache->clear();
        qCDebug(lcExport) << "STEP EXPORT — cancelled, nothing written";
        summary = StepExportSummary();
        summary.cancelled = true;
        return summary;
    }
    summary.success = finished && commitDraft(*draft, path, &detail);
    if (!summary.success) {
        summary.error = trStep(QT_TRANSLATE_NOOP("StepExporter", "Failed to write the STEP file."));
        if (!detail.isEmpty())
            summary.error += QLatin1Char('\n') + detail;
    }
    qCDebug(lcExport).noquote() << "\n" + kBanner;
    qCDebug(lcExport) << "STEP EXPORT —" << (summary.success ? "SUCCESS" : "FAILED") << "— cavities"
                      << summary.cavitiesOk << ", not cut" << summary.cavitiesFailed << ", conductor"
                      << summary.conductorGroups << "group(s)";
    return summary;
}

} // namespace

bool StepExporter::writeStepFile(const QString& path, const TopoDS_Shape& part, const QList<ConductorGroup>& groups,
                                 QString* errorDetail, const Message_ProgressRange& progress)
{
    const std::shared_ptr<StepDraft> draft = StepDraft::open(path, errorDetail);
    return draft && finishDraft(draft, part, groups, progress) && commitDraft(*draft, path, errorDetail);
}

StepExportSummary StepExporter::exportStep(const QString& path, const AssemblyInput& input,
                                           const ExportOptions& options, AssemblyCache* cache,
                                           const Message_ProgressRange& progress)
{
    StepExportSummary summary;
    qCDebug(lcExport) << "\nSTEP EXPORT — destination:" << path;
    if (input.mainPart.IsNull()) {
        summary.error = trStep(QT_TRANSLATE_NOOP("StepExporter", "No main shape loaded."));
        return summary;
    }
    const ExportBeside::Ended ended = ExportBeside::run(progress, "exportStep", [&](const Message_ProgressRange& work) {
        summary = exportHere(path, input, options, cache, work);
    });
    if (ended == ExportBeside::Ended::OutOfMemory) {
        if (cache)
            cache->clear();
        summary = StepExportSummary();
        summary.error = trStep(QT_TRANSLATE_NOOP(
            "StepExporter", "Not enough memory to export this design. The previous file is left as it was."));
        return summary;
    }
    if (ended == ExportBeside::Ended::Cancelled && !summary.success) {
        summary = StepExportSummary();
        summary.cancelled = true;
    }
    return summary;
}
