// STEP export: the assembly carved, then written as independent named shapes, each one product
// as OpenCASCADE's document writer names it, all of it beside the calling thread.
#include "outputs/shapetools.h"
#include "outputs/stepexporter.h"

#include "foundation/fileutils.h"
#include "foundation/jobs.h"
#include "foundation/logging.h"
#include "foundation/outofmemory.h"
#include "foundation/scopeguard.h"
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
#include <STEPControl_StepModelType.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepData_WriterLib.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TransferBRep.hxx>
#include <TransferBRep_ShapeMapper.hxx>
#include <Transfer_FinderProcess.hxx>
#include <XSControl_TransferWriter.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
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
// the caller's would outlive its scope): the work reports on an indicator of its own, which
// carries each step onto the waiter's stage as it comes, for as long as the waiter listens.
class Followed
{
public:
    // The stage's scope, from the waiting thread, until it stops listening.
    void listen(Message_ProgressScope* stage)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stage = stage;
    }

    // From the work's thread: the share of it done.
    void carry(double position)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Steps finer than the bar can show are carried with the next one.
        if (!m_stage || !(position - m_shown >= kFinestStep || (position >= 1.0 && position > m_shown)))
            return;
        m_stage->Next(position - m_shown);
        m_shown = position;
    }

    // From the waiting thread between the work's steps: the window stays live.
    void show()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stage)
            m_stage->Show();
    }

private:
    static constexpr double kFinestStep = 1e-3;

    std::mutex m_mutex;
    Message_ProgressScope* m_stage = nullptr;
    double m_shown = 0.0;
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
    void Show(const Message_ProgressScope&, const Standard_Boolean) override { m_followed->carry(GetPosition()); }

private:
    Jobs::Stop m_stop;
    std::shared_ptr<Followed> m_followed;
};

// The waiting thread's side: its reports keep the window live, and a break asked on the stage
// reaches the work.
class Follower : public Message_ProgressIndicator
{
public:
    Follower(const Message_ProgressRange& range, const char* stage, std::shared_ptr<Followed> followed)
        : m_scope(range, stage, 1.0), m_followed(std::move(followed))
    {
        m_followed->listen(&m_scope);
    }
    ~Follower() override { m_followed->listen(nullptr); }

    // No more steps carried: the work ended, or is left to end alone.
    void stopFollowing() { m_followed->listen(nullptr); }

protected:
    Standard_Boolean UserBreak() override { return m_scope.UserBreak(); }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override { m_followed->show(); }

private:
    Message_ProgressScope m_scope;
    std::shared_ptr<Followed> m_followed;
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
    follower->stopFollowing();
    if (result.outcome == Jobs::Outcome::OutOfMemory)
        throw std::bad_alloc();
    return result.done() && *result.value;
}

// The writer of one file and the model it holds, freed under the translators' lock wherever the
// last one holding them lets them go: freeing a big model takes as long as a good part of its
// write.
struct Translation
{
    std::unique_ptr<STEPControl_Writer> writer;

    ~Translation()
    {
        const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
        writer.reset();
    }

    opencascade::handle<StepData_StepModel> model() const { return writer->Model(); }
    opencascade::handle<StepData_Protocol> protocol() const
    {
        return opencascade::handle<StepData_Protocol>::DownCast(writer->WS()->Protocol());
    }
};

int faceCount(const TopoDS_Shape& shape)
{
    int faces = 0;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        ++faces;
    return faces;
}

// The product a root shape was translated into named as the shape is: what OpenCASCADE's document
// writer does for a named label, without the graph of the whole model it works out first (about
// as long as the translation itself).
bool nameProduct(const STEPControl_Writer& writer, const TopoDS_Shape& shape, const QString& name)
{
    const opencascade::handle<Transfer_FinderProcess> finder = writer.WS()->TransferWriter()->FinderProcess();
    opencascade::handle<StepShape_ShapeDefinitionRepresentation> definition;
    if (!finder->FindTypedTransient(TransferBRep::ShapeMapper(finder, shape),
                                    STANDARD_TYPE(StepShape_ShapeDefinitionRepresentation), definition)
        || definition.IsNull())
        return false;
    const opencascade::handle<StepRepr_PropertyDefinition> property = definition->Definition().PropertyDefinition();
    if (property.IsNull())
        return false;
    const opencascade::handle<StepBasic_ProductDefinition> product = property->Definition().ProductDefinition();
    if (product.IsNull() || product->Formation().IsNull() || product->Formation()->OfProduct().IsNull())
        return false;
    const opencascade::handle<TCollection_HAsciiString> text =
        new TCollection_HAsciiString(TCollection_ExtendedString(name.toUtf8().constData(), true));
    product->Formation()->OfProduct()->SetId(text);
    product->Formation()->OfProduct()->SetName(text);
    return true;
}

// A STEP file written in a folder of its own beside nothing the user owns, to replace the user's
// file in one atomic step: a failure or a break until then leaves the previous export in place.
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

    // The part, then each group, translated as named top-level shapes, each on a share of range as
    // large as its faces' count: the translation reports face by face. False when that failed or
    // heard a break.
    static std::shared_ptr<Translation> translate(const TopoDS_Shape& part, const QList<ConductorGroup>& groups,
                                                  const Message_ProgressRange& range)
    {
        // Made before the lock is taken, so that a translation given up goes once it is let go:
        // it takes the lock to go.
        auto translation = std::make_shared<Translation>();
        const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
        applyStepWriteParameters();
        translation->writer = std::make_unique<STEPControl_Writer>();
        QList<std::pair<TopoDS_Shape, QString>> roots{{part, QStringLiteral("Vantorquelle_Piece")}};
        // The translator marks the faces it reads: the groups, which a 3MF export of the kept
        // assembly reads next, are translated from copies.
        for (const ConductorGroup& group : groups)
            if (!group.shape.IsNull())
                roots.append({ShapeTools::copyShape(group.shape), groupStepName(group.name)});
        std::vector<double> shares;
        double total = 0.0;
        for (const auto& root : std::as_const(roots))
            total += shares.emplace_back(1.0 + faceCount(root.first));
        Message_ProgressScope scope(range, nullptr, total);
        // Each root is one product, a compound of solids one representation of them all, as the
        // document writer makes a named shape that is no assembly.
        const Standard_Integer assembly = Interface_Static::IVal("write.step.assembly");
        Interface_Static::SetIVal("write.step.assembly", 0);
        const ScopeGuard restore([assembly] { Interface_Static::SetIVal("write.step.assembly", assembly); });
        for (qsizetype i = 0; i < roots.size(); ++i) {
            const auto& [shape, name] = roots.at(i);
            // The graph of the model, which a write works out anyway, is not worked out at each root.
            if (translation->writer->Transfer(shape, STEPControl_AsIs, false, scope.Next(shares[size_t(i)]))
                    != IFSelect_RetDone
                || !nameProduct(*translation->writer, shape, name)) {
                qWarning() << "writeStepFile: Transfer failed for" << name;
                return nullptr;
            }
            if (!scope.More())
                return nullptr;
        }
        return translation;
    }

private:
    StepDraft() = default;

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

// The file of a translation, as OpenCASCADE's own write gives it: its entities written in blocks,
// each printed and let go as soon as it is made (the file's text is never held whole), reported
// block by block. False on failure or a break.
bool writeTranslation(const Translation& t, const QString& path, const Message_ProgressRange& range)
{
    const std::lock_guard<std::mutex> alone(OccUtils::stepTranslation());
    const opencascade::handle<StepData_StepModel> model = t.model();
    const StepData_WriterLib lib(t.protocol());
    std::ofstream file(QFile::encodeName(path).toStdString(), std::ios::binary | std::ios::trunc);
    file << "ISO-10303-21;\n";
    StepData_StepWriter head(model);
    head.SendModel(t.protocol(), true);
    head.SendData();
    bool written = head.Print(file);
    const int entities = model->NbEntities();
    const int blocks = std::clamp(entities / 256, 1, 100);
    Message_ProgressScope scope(range, nullptr, double(blocks));
    for (int b = 0; b < blocks && written; ++b) {
        if (!scope.More())
            return false;
        StepData_StepWriter block(model);
        const int last = int(qint64(entities) * (b + 1) / blocks);
        for (int i = int(qint64(entities) * b / blocks) + 1; i <= last; ++i)
            block.SendEntity(i, lib);
        written = block.Print(file);
        scope.Next();
    }
    StepData_StepWriter end(model);
    end.EndSec();
    end.EndFile();
    written = written && end.Print(file);
    file.close();
    if (!written || !file)
        qWarning() << "writeStepFile: Write failed:" << path;
    return written && file;
}

// The part and the groups translated, and the file written. Each step runs on a thread of its own,
// left to end alone on Cancel, owning all it reads (the draft goes when the last of them ends).
// False on failure or a break.
bool finishDraft(const std::shared_ptr<StepDraft>& draft, const TopoDS_Shape& part,
                 const QList<ConductorGroup>& groups, const Message_ProgressRange& progress)
{
    if (part.IsNull()) {
        qWarning() << "writeStepFile: main part is null";
        return false;
    }
    Message_ProgressScope scope(progress, nullptr, kTransferShare + kWriteShare);
    auto translation = std::make_shared<std::shared_ptr<Translation>>();
    const bool translated = runFollowed(
        scope.Next(kTransferShare), StepExporter::kTransferStage, "writeStepFile: transfer",
        [part, groups, translation](const Message_ProgressRange& range) {
            *translation = StepDraft::translate(part, groups, range);
            return *translation != nullptr;
        });
    // OpenCASCADE's translators turn a failed allocation into a failed translation: a shortage
    // that lasts is told as one.
    if (!translated && !scope.UserBreak())
        OutOfMemory::ensureHeadroom();
    if (!translated || !scope.More())
        return false;
    std::shared_ptr<Translation> made = std::move(*translation);
    const QString target = draft->path();
    const bool written = runFollowed(scope.Next(kWriteShare), StepExporter::kWriteStage, "writeStepFile: write",
                                     [draft, made, target](const Message_ProgressRange& range) {
                                         return writeTranslation(*made, target, range);
                                     });
    // The model goes on a thread of its own.
    Jobs::release(std::move(made));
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
    Message_ProgressScope carving(scope.Next(kCarvingShare), StepExporter::kCarvingStage, 1.0);
    const AssemblyResult result = cache ? cache->assembly(input, options, carving.Next())
                                        : StepExporter::buildAssembly(input, options, carving.Next());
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
