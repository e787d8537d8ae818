// Component manager: the population of placed components and the edits made to them.

#include "components/componentmanager.h"

#include "components/componentmanager_p.h"
#include "components/footprintmanager.h"
#include "foundation/geometryutils.h"
#include "foundation/occutils.h"
#include "foundation/outofmemory.h"
#include "model/netlist.h"
#include "project/netlistupdate.h"
#include "project/projectmanager.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <Message_ProgressScope.hxx>
#include <QDebug>
#include <QFileInfo>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZeroLength = 1e-7;
constexpr double kMinTurn = 0.01;          // degrees
constexpr double kSpiralRadius = 80.0;     // mm
constexpr double kPlacementHeight = 5.1;   // mm

// Two values count as equal when they are within 1e-7 of each other; for example, 2.0 and
// 2.00000005 do not differ, but 2.0 and 2.000001 do.
bool differs(double a, double b)
{
    return std::abs(a - b) > kZeroLength;
}

// Only the eleven values listed here are checked. Any NaN or infinity among them makes
// replaceFootprint, restoreSubstitute and applyProperties refuse the whole set before anything is
// changed.
bool allFinite(const ComponentProperties& p)
{
    for (const double value : {p.posX, p.posY, p.posZ, p.rotation, p.footprintThickness, p.bodyUndercut,
                               p.padXYScale, p.bodyWidth, p.bodyLength, p.bodyHeight, p.bodyOffsetZ}) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

ComponentManager::ComponentManager(FootprintManager& footprints,
                                   const opencascade::handle<AIS_InteractiveContext>& context,
                                   ProjectManager& project, QObject* parent)
    : QObject(parent)
    , m_footprintManager(footprints)
    , m_context(context)
    , m_project(project)
{
    // Every move or turn of a component's pads comes through here.
    m_padCacheCallback = [this](const opencascade::handle<AIS_Shape>& shape, const PadId& pad) {
        // The pin list for that reference is marked changed before the pad cache is told, so
        // listeners of both see the new pad place.
        pinsChanged(pad.ref);
        emit padCacheUpdateNeeded(shape, pad);
    };
}

ComponentManager::~ComponentManager() = default;

// Returns null when no component is placed under that reference; the pointer leads into
// m_components itself, so edits through it change the stored component.
PlacedComponentData* ComponentManager::findComponent(const QString& ref)
{
    const auto it = m_components.find(ref);
    return it == m_components.end() ? nullptr : &it.value();
}

const PlacedComponentData* ComponentManager::findComponent(const QString& ref) const
{
    const auto it = m_components.constFind(ref);
    return it == m_components.constEnd() ? nullptr : &it.value();
}

// Placeholders, which are components whose footprint could not be found, are left out of the
// count.
int ComponentManager::countWithFootprint() const
{
    int count = 0;
    for (const PlacedComponentData& component : m_components) {
        if (!component.hasMissingFootprint)
            ++count;
    }
    return count;
}

// Spreads count components around a spiral of radius 80 mm at a height of 5.1 mm; the index picks
// the slot, so the same index and count always give the same point.
gp_Pnt ComponentManager::placementPosition(int index, int count)
{
    return GeometryUtils::spiralPlacementPosition(index, count, kSpiralRadius, kPlacementHeight);
}

// The component is inserted even when its footprint is missing, as a placeholder, so that it can
// be edited and saved. The false return only tells the caller to count it as missing and adds an
// entry to missing. Looser matches are looked for only for found footprints, and only when looser
// is given.
bool ComponentManager::placeNetlistComponent(const NetlistComponent& netlistComponent, int index, int count,
                                             QList<MissingFootprintInfo>& missing,
                                             QList<LooserFootprintMatch>* looser)
{
    // Headroom is only asked for while an OutOfMemory::survive scope is active, which is how both
    // callers run this.
    if (OutOfMemory::inScope())
        OutOfMemory::ensureHeadroom();
    const QString footprint = FootprintManager::normalizeFootprintName(netlistComponent.footprint);
    const PlacedComponentData created = m_footprintManager.createPlacedComponent(
        netlistComponent.ref, footprint, placementPosition(index, count), m_context);
    insertComponent(netlistComponent.ref, created, true);
    if (created.hasMissingFootprint) {
        missing.append({netlistComponent.ref, footprint, netlistComponent.value,
                        m_footprintManager.problemWith(footprint)});
        return false;
    }
    if (looser) {
        if (std::optional<LooserFootprintMatch> match = m_footprintManager.looserMatch(footprint)) {
            match->reference = netlistComponent.ref;
            looser->append(*match);
        }
    }
    return true;
}

// Replaces the whole population: everything is cleared before placing, so a failure or cancel
// leaves the board empty rather than mixed. The scope gets at least one step, so an empty netlist
// still opens a valid progress scope.
ComponentManager::GenerateResult
ComponentManager::generateComponents(const QMap<QString, NetlistComponent>& netlistComponents,
                                     const Message_ProgressRange& progress, const std::function<void(int, int)>& onEntry)
{
    clearAll(true);
    GenerateResult result;
    const int count = int(netlistComponents.size());
    int index = 0;
    Message_ProgressScope scope(progress, nullptr, double(std::max(count, 1)));
    const bool placed = OutOfMemory::survive([&] {
        // index advances with the iterator, so it is the map position, not the count of loaded
        // components; missing footprints use up spiral slots too.
        for (auto it = netlistComponents.cbegin(); it != netlistComponents.cend(); ++it, ++index) {
            if (onEntry)
                onEntry(index + 1, count);
            // Each entry takes one progress step. More() turns false once the indicator reports a
            // user break, so a Cancel stops before the next component is placed.
            scope.Next();
            if (!scope.More()) {
                result.cancelled = true;
                return;
            }
            // The map key is the reference; a record whose own field disagrees is placed under the key.
            NetlistComponent component = it.value();
            component.ref = it.key();
            if (placeNetlistComponent(component, index, count, result.missingFootprints, &result.looserMatches))
                ++result.loaded;
            else
                ++result.missing;
        }
    });
    // Running out of memory keeps no part of the placement. The cleared board is announced as zero
    // loaded and zero missing, and every count in the returned result is reset.
    if (!placed) {
        clearAll(true);
        result = GenerateResult();
        result.outOfMemory = true;
        emit populationChanged(0, 0);
        emit statusMessage(tr("Not enough memory to place the components: none was placed"));
        return result;
    }
    // A cancel also removes what was already placed. Only clearAll's own populationChanged, sent
    // when something had been placed, tells listeners; no status message is sent.
    if (result.cancelled) {
        clearAll(true);
        result = GenerateResult();
        result.cancelled = true;
        return result;
    }

    emit populationChanged(result.loaded, result.missing);
    if (!result.missingFootprints.isEmpty())
        emit missingFootprintsDetected(result.missingFootprints);
    emit statusMessage(loadedStatus(result));
    return result;
}

// With three loaded and one missing, this gives "3 footprint(s) loaded, 1 missing"; the missing
// part is added only when at least one is missing, and %n takes the translation's plural form.
QString ComponentManager::loadedStatus(const GenerateResult& result)
{
    QString status = tr("%n footprint(s) loaded", nullptr, result.loaded);
    if (result.missing > 0)
        status += tr(", %n missing", nullptr, result.missing);
    return status;
}

// Pads always leave the viewer, each after a pad-cache notice with an empty pin name. Bodies leave
// it only when removeBodies is set. Without a context, only the bookkeeping is cleared.
void ComponentManager::clearAll(bool removeBodies, bool redraw)
{
    // m_generation is incremented on every call, even when no component was placed.
    ++m_generation;
    if (!m_context.IsNull()) {
        for (auto it = m_components.cbegin(); it != m_components.cend(); ++it) {
            for (const PlacedPadData& pad : it.value().pads) {
                if (pad.aisShape.IsNull())
                    continue;
                emit padCacheUpdateNeeded(pad.aisShape, PadId(it.key(), QString()));
                OccUtils::safeRemove(m_context, pad.aisShape);
            }
            if (removeBodies && !it.value().compositeShape.IsNull())
                OccUtils::safeRemove(m_context, it.value().compositeShape);
        }
        if (redraw)
            OccUtils::safeUpdateViewer(m_context);
    }
    // Read before the clear; populationChanged is sent only when this call actually emptied a
    // population.
    const bool hadComponents = !m_components.isEmpty();
    m_components.clear();
    m_bodyIndex.clear();
    pinsChanged(QString());
    if (hadComponents)
        emit populationChanged(0, 0);
}

// The display and the pad cache entries go before the map entry, because removeComponentDisplay
// works from the stored data. Returns false, with nothing sent, for an unknown reference.
bool ComponentManager::removeComponent(const QString& ref)
{
    const auto it = m_components.find(ref);
    if (it == m_components.end())
        return false;
    removeComponentDisplay(it.value(), ref);
    emit padCacheClearComponentNeeded(ref);
    m_components.erase(it);
    pinsChanged(ref);
    return true;
}

// Additions are made first, under OutOfMemory::survive. Removals and footprint changes follow only
// when every addition succeeded, so running out of memory leaves the population exactly as it was.
ComponentManager::NetlistApplyResult
ComponentManager::applyNetlistUpdate(const QMap<QString, NetlistComponent>& newComponents,
                                     const NetlistUpdate& update)
{
    NetlistApplyResult result;
    result.keptCount = update.keptCount;

    // The additions come first: they are what takes memory, and running out while adding takes
    // them away again, so that the board is left as it was. The slots are those the additions
    // would have after the removals.
    int removing = 0;
    // Only references that are actually placed count toward the removals; for example, with ten
    // placed, two of three listed removals present and three additions, the new components take
    // spiral slots 8, 9 and 10 of 11.
    for (const QString& ref : update.removed)
        removing += m_components.contains(ref) ? 1 : 0;
    QStringList fresh;
    for (const QString& ref : update.added) {
        // A listed addition that is already placed, or absent from the new netlist, is not created
        // again and is left alone by the memory rollback below.
        if (newComponents.contains(ref) && !m_components.contains(ref))
            fresh.append(ref);
    }
    int index = int(m_components.size()) - removing;
    // count uses every listed addition, not only the fresh ones, so the spiral is laid out for
    // that total.
    const int count = index + int(update.added.size());
    const bool added = OutOfMemory::survive([&] {
        for (const QString& ref : qAsConst(fresh)) {
            NetlistComponent component = newComponents.value(ref);
            component.ref = ref;
            if (placeNetlistComponent(component, index, count, result.missingFootprints))
                ++result.created;
            else
                ++result.missing;
            ++index;
        }
    });
    // Only the components created in this call are taken away. The returned result carries nothing
    // but the out-of-memory flag, not even keptCount.
    if (!added) {
        for (const QString& ref : qAsConst(fresh))
            removeComponent(ref);
        NetlistApplyResult refused;
        refused.outOfMemory = true;
        emit populationChanged(int(m_components.size()), 0);
        emit statusMessage(tr("Not enough memory to add the new components: nothing was changed"));
        return refused;
    }

    // result.removed lists only references that were really placed and removed.
    for (const QString& ref : update.removed) {
        if (removeComponent(ref))
            result.removed.append(ref);
    }
    for (const NetlistUpdate::FootprintChange& change : update.footprintChanges) {
        // A change for a reference no longer placed, including one removed just above, is skipped
        // without being listed as failed.
        if (!m_components.contains(change.ref))
            continue;
        // Each replacement is whole or not at all; one that runs out of memory keeps the old footprint.
        bool replaced = false;
        // replaced stays false when survive catches the exhaustion, so that component is listed
        // under replaceFailed.
        OutOfMemory::survive([&] { replaced = replaceFootprint(change.ref, change.newFootprint); });
        if (replaced)
            result.replaced.append(change.ref);
        else
            result.replaceFailed.append(change.ref);
    }

    emit populationChanged(int(m_components.size()), 0);
    if (!result.missingFootprints.isEmpty())
        emit missingFootprintsDetected(result.missingFootprints);
    return result;
}

// footprint is either a library name or the path to a footprint file. A path that names an
// existing file is loaded into the library and its base name used. Anything else is taken as a
// name. A blank result refuses the change.
bool ComponentManager::replaceFootprint(const QString& ref, const QString& footprint,
                                        const ComponentProperties* values)
{
    PlacedComponentData* component = findComponent(ref);
    if (!component)
        return false;

    QString name = footprint;
    const QFileInfo file(footprint);
    if (!footprint.trimmed().isEmpty() && file.isFile()) {
        // The library keeps one footprint per name: a file of another footprint's name would
        // become that footprint for every other component using it, in the next save too.
        const QString fileName = FootprintManager::normalizeFootprintName(file.completeBaseName());
        // Refused when the library already holds a different file under that name and another
        // component with a found footprint uses it. A file that is the same, by canonical path, as
        // the library's copy is accepted.
        const QString user = otherUserOfFootprint(fileName, file, ref);
        if (!user.isEmpty()) {
            emit statusMessage(tr("%1 already uses another footprint named %2 — rename the file to give it to %3.")
                                   .arg(user, fileName, ref));
            return false;
        }
        if (!m_footprintManager.loadFootprintFromFile(footprint))
            return false;
        name = file.completeBaseName();
    }
    name = FootprintManager::normalizeFootprintName(name);
    if (name.isEmpty())
        return false;

    // The body is taken out of the body index before the footprint manager may replace
    // compositeShape.
    unindexBodyShape(component->compositeShape);
    if (values && !allFinite(*values))
        return false;
    const bool ok = m_footprintManager.replaceFootprint(*component, name, m_context, values);
    // The index is restored whatever the outcome, under the shape the component now holds, since a
    // failed replacement may have kept or changed it.
    indexBodyShape(component->compositeShape, ref);
    if (ok) {
        refreshPadCache(ref);
        // Recorded only on success; effectiveFootprintName prefers this name over every other
        // source.
        component->assignedFootprint = name;
        emit componentChanged(ref);
    }
    return ok;
}

// Rebuilds the placeholder body that an undo gives back. It keeps the component's current position
// and rotation and takes the remaining body values from values.
bool ComponentManager::restoreSubstitute(const QString& ref, const QString& requestedFootprint,
                                         const ComponentProperties& values)
{
    PlacedComponentData* component = findComponent(ref);
    if (!component || !allFinite(values))
        return false;
    // Not through createPlacedComponent: the library may hold that name by now (a chosen file
    // of the same name), and undo must give back what the user had, not what a lookup finds.
    PlacedComponentData substitute =
        FootprintManager::createFallbackComponent(ref, requestedFootprint, component->position, m_context);
    if (substitute.compositeShape.IsNull())
        return false;
    // Turns below 0.01 degrees are not applied. If the turn fails, the new shape is taken out of
    // the viewer so that no stray body stays displayed, and the old component is left in place.
    if (std::abs(component->rotation) > kMinTurn
        && !FootprintManager::rotateComponentVisual(substitute, component->rotation, m_context, 0.0,
                                                    FootprintManager::PadCacheCallback())) {
        if (!m_context.IsNull())
            OccUtils::safeRemove(m_context, substitute.compositeShape);
        return false;
    }
    // Position and rotation come from the placed component above, so only the footprint and body
    // settings are copied here.
    substitute.footprintThickness = values.footprintThickness;
    substitute.bodyUndercut = values.bodyUndercut;
    substitute.padXYScale = values.padXYScale;
    substitute.bodyOffsetZ = values.bodyOffsetZ;
    substitute.bodyWidth = values.bodyWidth;
    substitute.bodyLength = values.bodyLength;
    substitute.bodyHeight = values.bodyHeight;
    substitute.bodyMarginX = values.bodyMarginX;
    substitute.bodyMarginY = values.bodyMarginY;
    substitute.bodyEnabled = values.bodyEnabled;

    // A selected or locked component stays so.
    const int style = component->styleCode;
    insertComponent(ref, substitute, false);
    // Any other style code is recomputed from the substitute's own data.
    setComponentStyle(ref, style == 2 || style == 3 ? style : baseStyleFor(substitute), true);
    refreshPadCache(ref);
    emit componentChanged(ref);
    return true;
}

// Returns the reference of the first other component, in map order, that uses name with a found
// footprint. Returns empty when the library lacks name, when its copy is that same file, or when
// no other component uses it.
QString ComponentManager::otherUserOfFootprint(const QString& name, const QFileInfo& file, const QString& ref) const
{
    if (!m_footprintManager.hasFootprint(name))
        return QString();
    const QFileInfo cached(m_footprintManager.getFootprint(name).path);
    if (cached.exists() && cached.canonicalFilePath() == file.canonicalFilePath())
        return QString();
    for (auto it = m_components.cbegin(); it != m_components.cend(); ++it) {
        if (it.key() != ref && !it->hasMissingFootprint && it->footprintName == name)
            return it.key();
    }
    return QString();
}

// compositeShape is unindexed before and reindexed after, because recreating the body may replace
// the shape. The pad cache is refreshed only when the rebuild succeeded. The margins and
// bodyEnabled are not passed on.
bool ComponentManager::rebuildWith(PlacedComponentData& component, const ComponentProperties& p)
{
    unindexBodyShape(component.compositeShape);
    const bool ok = m_footprintManager.recreateComponentBody(component, p.bodyWidth, p.bodyLength, p.bodyHeight,
                                                             p.bodyOffsetZ, p.footprintThickness, p.bodyUndercut,
                                                             p.padXYScale, m_context);
    indexBodyShape(component.compositeShape, component.ref);
    if (ok)
        refreshPadCache(component.ref);
    return ok;
}

void ComponentManager::restyleBody(PlacedComponentData& component)
{
    // styleCode is updated even without a context or a body shape, so the stored style is right
    // whenever the body is displayed later.
    component.styleCode = baseStyleFor(component);
    if (m_context.IsNull() || component.compositeShape.IsNull())
        return;
    applyComponentStyle(component.compositeShape, component.styleCode);
    redisplayShape(component.compositeShape, true);
}

// Steps run in a fixed order: rotate, move, rebuild the body, then switch the body on or off.
// Invalid or implausible values are refused before the first step.
bool ComponentManager::applyProperties(const QString& ref, const ComponentProperties& p)
{
    PlacedComponentData* component = findComponent(ref);
    if (!component)
        return false;
    if (!allFinite(p) || !ComponentLimits::isPlausiblePosition(gp_Pnt(p.posX, p.posY, p.posZ))) {
        emit statusMessage(tr("Invalid values for %1 — nothing changed.").arg(ref));
        return false;
    }

    // Captured before any step, so rollBack can return to the state the edit started from.
    const double oldRotation = component->rotation;
    const gp_Pnt oldPosition = component->position;
    bool changed = false;

    // A later step that fails takes the earlier ones back too, so that the component, the panel
    // and the undo history never disagree about a half-applied edit.
    const auto rollBack = [&](const QString& failure) {
        // Moves back first and then turns back with the same -1.0 argument the forward steps use.
        // It then checks the result against the 1e-7 and 0.01-degree tolerances; if the component
        // still differs, a componentChanged is sent so views show its actual state. Always returns
        // false.
        FootprintManager::moveComponentVisual(*component, oldPosition, m_context, m_padCacheCallback);
        FootprintManager::rotateComponentVisual(*component, oldRotation, m_context, -1.0, m_padCacheCallback);
        emit statusMessage(failure);
        const bool restored = component->position.Distance(oldPosition) <= kZeroLength
                           && std::abs(component->rotation - oldRotation) < kMinTurn;
        if (!restored) {
            qWarning() << "applyProperties: earlier steps could not be taken back for" << ref;
            emit componentChanged(ref);
        }
        return false;
    };

    // The stored rotation is compared with the raw request, so a request of 360 against a stored 0
    // still counts as a turn.
    if (std::abs(p.rotation - component->rotation) > kMinTurn) {
        const double angle = GeometryUtils::normalizeAngle360(p.rotation);
        if (!FootprintManager::rotateComponentVisual(*component, angle, m_context, -1.0, m_padCacheCallback))
            return rollBack(tr("Rotation failed for %1 — values restored.").arg(ref));
        changed = true;
    }

    const gp_Pnt target(p.posX, p.posY, p.posZ);
    if (component->position.Distance(target) > kZeroLength) {
        if (!FootprintManager::moveComponentVisual(*component, target, m_context, m_padCacheCallback))
            return rollBack(tr("Move failed for %1 — values restored.").arg(ref));
        changed = true;
    }

    // Placeholders are never rebuilt. For others, a difference beyond 1e-7 in any one of the seven
    // dimensions rebuilds the whole body.
    if (!component->hasMissingFootprint
        && (differs(p.bodyWidth, component->bodyWidth) || differs(p.bodyLength, component->bodyLength)
            || differs(p.padXYScale, component->padXYScale)
            || differs(p.footprintThickness, component->footprintThickness)
            || differs(p.bodyOffsetZ, component->bodyOffsetZ) || differs(p.bodyUndercut, component->bodyUndercut)
            || differs(p.bodyHeight, component->bodyHeight))) {
        if (!rebuildWith(*component, p))
            return rollBack(tr("Rebuild failed for %1 — values restored.").arg(ref));
        changed = true;
    }

    // Switching the body on or off only restyles it; no geometry is rebuilt.
    if (p.bodyEnabled != component->bodyEnabled) {
        component->bodyEnabled = p.bodyEnabled;
        restyleBody(*component);
        changed = true;
    }

    // Values that match the component exactly return true without any signal.
    if (changed)
        emit componentChanged(ref);
    return true;
}

// quiet only holds back componentChanged; the pads still report through m_padCacheCallback.
bool ComponentManager::moveComponent(const QString& ref, const gp_Pnt& position, bool quiet)
{
    PlacedComponentData* component = findComponent(ref);
    if (!component)
        return false;
    if (!ComponentLimits::isPlausiblePosition(position)) {
        qWarning() << "moveComponent: position out of range refused for" << ref;
        return false;
    }
    const bool ok = FootprintManager::moveComponentVisual(*component, position, m_context, m_padCacheCallback);
    if (ok && !quiet)
        emit componentChanged(ref);
    return ok;
}

bool ComponentManager::rotateComponent(const QString& ref, double angleDegrees)
{
    PlacedComponentData* component = findComponent(ref);
    if (!component)
        return false;
    // Refused before normalizing, so NaN or infinity never reaches the geometry.
    if (!std::isfinite(angleDegrees)) {
        qWarning() << "rotateComponent: non-finite angle refused for" << ref;
        return false;
    }
    const double angle = GeometryUtils::normalizeAngle360(angleDegrees);
    const bool ok = FootprintManager::rotateComponentVisual(*component, angle, m_context, -1.0, m_padCacheCallback);
    if (ok)
        emit componentChanged(ref);
    return ok;
}

// Precedence: an assigned footprint, then the loaded footprint's name, then the requested name for
// a placeholder, then the netlist's footprint for the reference, and otherwise an empty string.
QString ComponentManager::effectiveFootprintName(const PlacedComponentData& component,
                                                 const QMap<QString, NetlistComponent>& netlistComponents)
{
    if (!component.assignedFootprint.isEmpty())
        return component.assignedFootprint;
    if (!component.footprintName.isEmpty())
        return component.footprintName;
    if (component.hasMissingFootprint)
        return component.requestedFootprint;
    const auto it = netlistComponents.constFind(component.ref);
    return it == netlistComponents.constEnd() ? QString() : it.value().footprint;
}

// Gives one entry per placed component, keyed by reference, with the name normalized the same way
// as names the library loads.
QMap<QString, QString> ComponentManager::footprintAssignments() const
{
    QMap<QString, QString> assignments;
    const auto& netlistComponents = m_project.netlist().components;
    for (auto it = m_components.cbegin(); it != m_components.cend(); ++it) {
        assignments.insert(it.key(), FootprintManager::normalizeFootprintName(
                                         effectiveFootprintName(it.value(), netlistComponents)));
    }
    return assignments;
}
