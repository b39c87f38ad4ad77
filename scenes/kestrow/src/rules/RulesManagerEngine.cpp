// Rule application of the rules manager: a batch of rules grows a skeletal model from seed
// elements through a work queue; one placement routine per rule type poses copies of the child
// template, tests them for collisions and registers those that fit. Also the connection rule and
// the rules built from the selection.
//   - entry points: applyRule, reapplyRule
//   - the work queue: applyRules and its steps (seeds, candidates, one call per rule type)
//   - commit of one placement attempt
//   - placement by rule type: distance, fill, relative runs, siblings, sequence elements
//   - connection rule
//   - rules built from selected elements: createRule, createRuleFromElements, connectElements

#include "rules/RulesManager.h"

#include "collisions/OctTreeCollisionDetection.h"
#include "core/MathHelper.h"
#include "curvegenerator/CurveGenerator.h"
#include "modeling/CreationOrder.h"
#include "modeling/ModelingRule.h"
#include "modeling/ModelingRuleRelation.h"
#include "modeling/PlacementSampling.h"
#include "modeling/SceneReach.h"
#include "modeling/SkeletalModel.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "modeling/skeletons/spatial/Skeleton3D.h"
#include "plugins/views/ProteinRenderer.h"

#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

namespace {

// Queue iterations of one application run; ends rules that would grow or retry forever.
constexpr int maximumQueueIterations = 100000;
// Elements placed by one application run.
constexpr int maximumPlacements = 100000;
// Ingredient types whose instances a connection curve must not pass through.
const QSet<int> connectionObstacleTypes{16, 17};
// The number of bins sampleDistance gets when a parent-child distance rule draws the distance of a
// new child from the skeleton.
constexpr int distanceHistogramBins = 100;

// The placement routines compare rule->getElementRotationType() against these codes; userDefined
// and any code not listed here both take the default branch of their switches.
enum RotationType { userDefined = 0, randomRotation = 1, relativeToSkeleton = 2, alignToNormals = 3 };

// The names are indexed by the rule type code. A code outside the six entries gives "type N"
// instead of reading past the table, so 7 gives "type 7". The only use is the message Create Rule
// shows when it fails.
QString ruleTypeName(int type)
{
    static const char* const names[] = {"parent-child distance", "siblings", "siblings-parent",
                                        "connection", "parent-child relative", "fill"};
    if (type < 0 || type >= int(sizeof(names) / sizeof(names[0])))
        return QStringLiteral("type %1").arg(type);
    return QString::fromLatin1(names[type]);
}

int indexForDraw(float draw, int count)
{
    return std::min(int(draw * float(count)), count - 1);
}

// MaxCount bounds what a rule creates in all, so a routine that places several elements in one
// call stops there too.
bool reachedMaxCount(const ModelingRule* rule, int placedInCall)
{
    // MaxCount 0 means no limit. With MaxCount 30, 28 created before the call and 2 placed in it,
    // 28 + 2 >= 30 holds and placement stops.
    return rule->getMaxCount() > 0 && rule->getCreatedCount() + placedInCall >= rule->getMaxCount();
}

bool isSkeletalModel(const SceneRuleElement* element)
{
    // A null element counts as no model, so callers can pass a parent or lookup result without
    // checking it first.
    return element && element->getType() == SceneRuleElement::skeletalModelType;
}

bool isProteinInstance(const SceneRuleElement* element)
{
    return element && element->getType() == SceneRuleElement::proteinInstanceType;
}

// The chain of skeletal models above the model.
QSet<SkeletalModel*> ancestorModels(SkeletalModel* model)
{
    // The model itself is not in the set. The walk stops at the first parent that is null or not a
    // skeletal model, so a model under a protein instance ends the chain there.
    QSet<SkeletalModel*> ancestors;
    SceneRuleElement* parent = model->getParent();
    while (isSkeletalModel(parent)) {
        ancestors.insert(static_cast<SkeletalModel*>(parent));
        parent = parent->getParent();
    }
    return ancestors;
}

// The ancestors and the model are switched together, so applyRules can lift the exclusion from
// exactly the set it placed it on.
void setCollisionExcluded(const QSet<SkeletalModel*>& ancestors, SkeletalModel* model, bool excluded)
{
    for (SkeletalModel* ancestor : ancestors)
        ancestor->setCollisionExcluded(excluded);
    model->setCollisionExcluded(excluded);
}

// Every connection step shuffles differently, also twice within one clock tick.
std::mt19937 shuffleEngine()
{
    // The call counter gives each call a third seed word of its own. Two calls that read the same
    // clock value therefore still seed differently.
    static std::atomic<unsigned> calls{0};
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // The clock count is split into its low and high 32 bits so that neither half is lost in the
    // seed.
    std::seed_seq seed{unsigned(ticks), unsigned(quint64(ticks) >> 32), calls.fetch_add(1)};
    return std::mt19937(seed);
}

// Keeps the model's present sphere as its custom sphere. The custom sphere is an offset in the
// skeleton's frame, so the world centre is turned back into that frame; storing the world sphere
// as it is would move the centre away by the model's own position.
void freezeBoundingSphere(SkeletalModel* model)
{
    const QVector4D sphere = model->getBoundingSphere();
    Skeleton* skeleton = model->getSkeleton();
    // A model without a skeleton has no frame to express the offset in, so its custom sphere is
    // left as it was.
    if (!skeleton)
        return;
    // Example: sphere centre (5,0,0) and skeleton at (3,0,0) with identity rotation give the
    // offset (2,0,0). The radius is kept unchanged.
    const QVector3D offset =
        skeleton->getRotation().inverted().rotatedVector(sphere.toVector3D() - skeleton->getPosition());
    model->setCustomBoundingSphere(QVector4D(offset, sphere.w()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------

void RulesManager::applyRule()
{
    // Uploads stay off through both the revert and the reapply, and the buffers go to the GPU
    // once, at the end, through copyDataToGPU.
    disableGPUUpdates();
    QElapsedTimer timer;
    timer.start();
    // The selected rule's earlier results are removed before it runs again, and each half is timed
    // separately. A null selected rule reaches reapplyRule, which returns at once.
    revertRule(selectedRule, nullptr, true);
    qDebug() << "Destroying rule took " << timer.elapsed() << " milliseconds";
    timer.restart();
    reapplyRule(selectedRule);
    qDebug() << "Applying rule took " << timer.elapsed() << " milliseconds";
    enableGPUUpdates();
    copyDataToGPU(false);
}

void RulesManager::reapplyRule(ModelingRule* rule)
{
    if (!rule)
        return;
    // An ungrouped rule runs alone. A grouped rule runs with every registered rule of the same
    // group name, and it joins the batch only through that scan of rules.
    QList<ModelingRule*> batch;
    if (rule->getGroupName().isEmpty()) {
        batch.append(rule);
    } else {
        for (ModelingRule* other : qAsConst(rules)) {
            if (other->getGroupName() == rule->getGroupName())
                batch.append(other);
        }
    }
    // Every member's sequence index starts over, so sequence placement begins with the first
    // element of the sequence in each application.
    for (ModelingRule* member : qAsConst(batch))
        member->resetSequenceIndex();

    // Models run in ascending id order, so repeated applications visit them in the same order.
    // Each visible model that contains the chosen rule gets the whole batch.
    QList<SkeletalModel*> modelsById = getModels();
    std::sort(modelsById.begin(), modelsById.end(),
              [](const SkeletalModel* a, const SkeletalModel* b) { return a->getId() < b->getId(); });
    for (SkeletalModel* model : qAsConst(modelsById)) {
        if (model->isVisible() && model->containsRule(rule))
            applyRules(batch, model);
    }
}

// ---------------------------------------------------------------------------------------------
// The work queue
// ---------------------------------------------------------------------------------------------

void RulesManager::applyRules(QList<ModelingRule*> batch, SkeletalModel* model)
{
    if (!model) {
        qWarning() << "RulesManager: rules applied to no model are ignored";
        return;
    }
    // Nulls are dropped so that collectSeeds and the queue can use every rule without checking it.
    batch.removeAll(nullptr);
    Skeleton* skeleton = model->getSkeleton();
    // prepareRules and finishRules bracket the run on the same skeleton. A model without a
    // skeleton skips both.
    if (skeleton)
        skeleton->prepareRules();

    // With no seed found, the model itself starts the queue.
    QSet<SceneRuleElement*> seeds = collectSeeds(batch);
    if (seeds.isEmpty())
        seeds.insert(model);
    // The queue starts with the seeds in the order CreationOrder gives them.
    QList<SceneRuleElement*> queue = CreationOrder::elements(seeds);

    // The model and the models above it would block every child placed inside them.
    const QSet<SkeletalModel*> ancestors = ancestorModels(model);
    setCollisionExcluded(ancestors, model, true);
    runRuleQueue(batch, model, queue);
    setCollisionExcluded(ancestors, model, false);
    if (skeleton)
        skeleton->finishRules();
}

// Besides gathering seeds, every rule of the batch gets its created and error counts reset here,
// so MaxCount and MaxErrors count from zero in each run.
QSet<SceneRuleElement*> RulesManager::collectSeeds(const QList<ModelingRule*>& batch)
{
    QSet<SceneRuleElement*> seeds;
    const bool hasSelection = selectedElements && !selectedElements->isEmpty();
    for (ModelingRule* rule : batch) {
        switch (rule->getType()) {
        case ModelingRule::parentChildDistance:
        case ModelingRule::parentChildRelative:
        case ModelingRule::fill:
            // A distance, relative or fill rule starts from its child's reference element, which
            // later returns to the queue as the template after a placement or a collision.
            if (SceneRuleElement* reference = referenceElements.value(rule->getChildName()))
                seeds.insert(reference);
            break;
        case ModelingRule::siblings:
        case ModelingRule::siblingsParent:
            // A selection replaces the name lookup entirely, and the break skips the placed
            // elements of the parent's name.
            if (hasSelection) {
                for (SceneRuleElement* selected : qAsConst(*selectedElements))
                    seeds.insert(selected);
                break;
            }
            seeds.unite(placedElementsNamed(rule->getParentName()));
            break;
        case ModelingRule::connection:
            seeds.unite(placedElementsNamed(rule->getParentName()));
            break;
        default:
            break;
        }
        rule->resetCreatedCount();
        rule->resetErrorCount();
    }
    // The fallback applies only when no rule found any seed. Rules whose name contains ".json"
    // then start from the cached prototype of their parent model.
    if (!seeds.isEmpty())
        return seeds;
    for (ModelingRule* rule : batch) {
        if (rule->getName().contains(QLatin1String(".json")) && modelPrototypes.contains(rule->getParentName()))
            seeds.insert(modelPrototypes.value(rule->getParentName()));
    }
    // Removes a null that a prototype entry could hold.
    seeds.remove(nullptr);
    return seeds;
}

// An ingredient whose structure could not be read keeps its type without atoms: copies of it would
// be invisible instances of no size. A type the renderer does not know is left to the caller.
bool RulesManager::hasAtoms(const SceneRuleElement* reference) const
{
    const int type = reference->getProteinTypeId();
    // Without a renderer, or for a type outside its atom table, the answer is true, so the caller
    // decides instead of a refusal being made here.
    if (!proteinRenderer || type < 0 || size_t(type) >= proteinRenderer->proteinAtomCount.size())
        return true;
    return proteinRenderer->proteinAtomCount[size_t(type)] > 0;
}

QSet<SceneRuleElement*> RulesManager::placedElementsNamed(const QString& name) const
{
    QSet<SceneRuleElement*> placed;
    // Parked elements, such as templates and prototypes standing at the parking position, are not
    // placed elements and seed nothing.
    for (SceneRuleElement* element : collisionDetection->getElementsWithName(name)) {
        if (!element->isParked())
            placed.insert(element);
    }
    return placed;
}

void RulesManager::runRuleQueue(const QList<ModelingRule*>& batch, SkeletalModel* model,
                                QList<SceneRuleElement*>& queue)
{
    // Counts are reset per run, and so is the set that limits the non-finite pose warning to one
    // per rule.
    int iterations = 0;
    int placements = 0;
    rulesWithNonFinitePoses.clear();
    while (!queue.isEmpty() && iterations < maximumQueueIterations && placements < maximumPlacements) {
        ++iterations;
        // First in, first out: elements placed early grow their own children before later ones.
        SceneRuleElement* element = queue.takeFirst();
        // A null entry ends the whole run, not just this entry.
        if (!element)
            break;
        // Only rules of the batch that act on the element's name are candidates.
        QSet<ModelingRule*> candidates = getRulesForElement(batch, element->getName());
        while (!candidates.isEmpty()) {
            ModelingRule* rule = chooseRule(candidates);
            if (!rule)
                break;
            // The lookup keeps every rule of a group that still acts, also one at its MaxCount.
            if (reachedMaxCount(rule, 0)) {
                candidates.remove(rule);
                continue;
            }
            // Without a template no rule can act on this element, so the element is given up and
            // the queue moves on.
            SceneRuleElement* candidate = findCandidate(rule, element);
            if (!candidate) {
                qCritical().noquote().nospace() << "Candidate '" << rule->getChildName() << "' not found!";
                break;
            }
            // A connection rule ends the run at once, before the limit warning at the end of this
            // method.
            if (rule->getType() == ModelingRule::connection) {
                applyConnectionRule(rule, model);
                // A connection ends the run; the queue's remaining entries are dropped.
                return;
            }
            // The template was moved to each pose it tried. It goes back to the parking position,
            // so it does not stay standing among the placed elements.
            const QSet<SceneRuleElement*> placed = placeByRuleType(rule, element, candidate, model, queue);
            candidate->setPosition(parkingPosition, false);
            // Each new child is recorded under the model and counted toward the placement limit
            // and MaxCount. A child that gets a sequence element also queues that element for
            // rules of its own.
            for (SceneRuleElement* child : CreationOrder::elements(placed)) {
                if (child == element)
                    continue;
                model->addChild(rule, child);
                if (!rule->getElementsSequence().isEmpty())
                    queue.append(
                        CreationOrder::elements(placeSequenceElement(child, rule, rule->getSequenceIndex(), model)));
                ++placements;
                child->setPlacementIndex(rule->getSequenceIndex());
                rule->addCreatedElement();
            }
            // One success ends the rule choice for this entry, and the error count restarts. A
            // rule that placed nothing is dropped and another candidate is tried.
            if (!placed.isEmpty()) {
                rule->resetErrorCount();
                break;
            }
            candidates.remove(rule);
        }
    }
    // The warning only appears when work was still waiting as a limit ended the run.
    const bool limitReached = iterations >= maximumQueueIterations || placements >= maximumPlacements;
    if (limitReached && !queue.isEmpty())
        qWarning() << "RulesManager: rule application stopped after" << iterations << "queue entries and"
                   << placements << "placements";
}

SceneRuleElement* RulesManager::findCandidate(ModelingRule* rule, SceneRuleElement* element)
{
    const QString childName = rule->getChildName();
    // A protein child uses its reference element itself as the template. This is null when no
    // reference exists or when it has no atoms.
    if (rule->getChildType() == SceneRuleElement::proteinInstanceType) {
        SceneRuleElement* reference = referenceElements.value(childName);
        if (reference && !hasAtoms(reference)) {
            qWarning().noquote() << "RulesManager: ingredient " + childName
                    + " has no structure loaded and is not placed by rule " + rule->getName();
            return nullptr;
        }
        return reference;
    }
    // A model child is cloned once per child name and cached parked. The source is the element
    // being processed when it bears the child's name, and otherwise the model of that name.
    if (!modelPrototypes.contains(childName)) {
        SceneRuleElement* source = element->getName() == childName ? element : getModelByName(childName);
        if (!source)
            return nullptr;
        SceneRuleElement* prototype = source->clone();
        park(prototype);
        modelPrototypes.insert(childName, prototype);
    }
    return modelPrototypes.value(childName);
}

// One call of the rule's placement routine. A call that places nothing counts as a failure; the
// child template of a distance or fill rule goes back into the queue after a success, or after an
// attempt that failed on a collision (retries are bounded by MaxErrors), but not after a call that
// could not attempt a placement at all: that call would fail the same way every time.
QSet<SceneRuleElement*> RulesManager::placeByRuleType(ModelingRule* rule, SceneRuleElement* element,
                                                      SceneRuleElement* candidate, SkeletalModel* model,
                                                      QList<SceneRuleElement*>& queue)
{
    // Comparing error counts before and after the call tells a collision, which calls addError,
    // from a call that could not attempt any pose.
    const int errorsBefore = rule->getErrorCount();
    QSet<SceneRuleElement*> placed;
    switch (rule->getType()) {
    case ModelingRule::parentChildDistance:
        placed = placeParentChildDistance(rule, candidate, model);
        break;
    case ModelingRule::parentChildRelative:
        placed = placeParentChildRelative(rule, candidate, model);
        break;
    case ModelingRule::siblings:
        placed = placeSiblings(rule, element, candidate, model, true);
        break;
    case ModelingRule::siblingsParent:
        placed = placeSiblings(rule, element, candidate, model, false);
        break;
    case ModelingRule::fill:
        placed = placeFill(rule, candidate, model);
        break;
    default:
        qWarning() << "RulesManager: rule" << rule->getName() << "has the unknown type" << rule->getType();
        break;
    }
    const bool attemptCollided = rule->getErrorCount() > errorsBefore;
    // A sibling rule acts only on elements of its parent's name; for the others it is no failure.
    const bool attempted = (rule->getType() != ModelingRule::siblings && rule->getType() != ModelingRule::siblingsParent)
        || element->getName() == rule->getParentName();
    // A fill counts its empty call on top of the collisions it met.
    if (placed.isEmpty() && attempted && (!attemptCollided || rule->getType() == ModelingRule::fill))
        rule->addError();

    switch (rule->getType()) {
    case ModelingRule::siblings:
    case ModelingRule::siblingsParent:
        // Placed siblings are queued so that they can receive siblings of their own.
        queue.append(CreationOrder::elements(placed));
        break;
    case ModelingRule::parentChildDistance:
    case ModelingRule::fill:
        // Example: a distance rule on a model without a skeleton places nothing and meets no
        // collision. It gets one error and its template is not requeued. A collision requeues the
        // template for another try.
        if (!placed.isEmpty() || attemptCollided)
            queue.append(candidate);
        break;
    default:
        break;
    }
    return placed;
}

// ---------------------------------------------------------------------------------------------
// Commit of one placement attempt
// ---------------------------------------------------------------------------------------------

// The documents keep every size and distance within the scene's reach, but a pose computed from
// such values by a skeleton or by hand can still overflow. It counts as a failed placement and is
// neither tested for collisions (a NaN sphere reaches every cell) nor registered, so nothing is
// drawn or saved at NaN; the rule is named once per run.
bool RulesManager::refusesNonFinitePose(ModelingRule* rule, QVector3D position, QQuaternion rotation)
{
    if (SceneReach::isFinitePose(position, rotation))
        return false;
    // The refused pose costs the rule one error, like a collision.
    rule->addError();
    // The set is cleared at the start of each runRuleQueue, so each rule is named at most once per
    // run.
    if (!rulesWithNonFinitePoses.contains(rule)) {
        rulesWithNonFinitePoses.insert(rule);
        qWarning().noquote() << QStringLiteral("RulesManager: rule %1 computed a pose that is not finite (position "
                                               "%2, %3, %4); nothing is placed there, the attempt counts as failed")
                                    .arg(rule->getName())
                                    .arg(double(position.x()))
                                    .arg(double(position.y()))
                                    .arg(double(position.z()));
    }
    return true;
}

bool RulesManager::collidesAtCandidatePose(ModelingRule* rule, SceneRuleElement* candidate)
{
    // With detection off, for the rule or globally, every pose fits.
    if (!rule->getCollisionDetection() || !collisionTestsEnabled)
        return false;
    // Any colliding element found, with the rule's compensation applied, refuses the pose.
    return collisionDetection->isInCollision(candidate, rule->getCollisionCompensation()) != nullptr;
}

SceneRuleElement* RulesManager::registerCopy(SceneRuleElement* candidate, QVector3D position, QQuaternion rotation,
                                             SkeletalModel* model)
{
    // The copy is the placed element. The template stays a template and keeps the pose it was last
    // tried at.
    SceneRuleElement* copy = candidate->clone();
    copy->setPosition(position, false);
    copy->setRotation(rotation, false);
    registerElement(copy, false, model);
    return copy;
}

QSet<SceneRuleElement*> RulesManager::commitAttempt(ModelingRule* rule, SceneRuleElement* candidate,
                                                    SkeletalModel* model, QVector3D position, QQuaternion rotation,
                                                    bool withReplacement)
{
    // Order matters here: finiteness first, then the template's pose, which both the replacement
    // lookup and the collision test read from.
    if (refusesNonFinitePose(rule, position, rotation))
        return QSet<SceneRuleElement*>();
    candidate->setPosition(position, false);
    candidate->setRotation(rotation, false);
    bool replaced = false;
    // Replacement needs both the caller's consent and the rule's setting. When it removes any
    // elements, the collision test is skipped entirely and the copy is placed.
    if (withReplacement && rule->getReplaceOthers()) {
        const QSet<SceneRuleElement*> replacedElements =
            collisionDetection->getElementsToReplace(candidate, rule->getCollisionCompensation());
        if (!replacedElements.isEmpty()) {
            removeElements(replacedElements);
            replaced = true;
        }
    }
    if (!replaced && collidesAtCandidatePose(rule, candidate)) {
        rule->addError();
        return QSet<SceneRuleElement*>();
    }
    return QSet<SceneRuleElement*>{registerCopy(candidate, position, rotation, model)};
}

// ---------------------------------------------------------------------------------------------
// Placement by rule type
// ---------------------------------------------------------------------------------------------

QSet<SceneRuleElement*> RulesManager::placeParentChildDistance(ModelingRule* rule, SceneRuleElement* candidate,
                                                               SkeletalModel* model)
{
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    Skeleton* skeleton = model->getSkeleton();
    if (relations.isEmpty() || !skeleton)
        return QSet<SceneRuleElement*>();
    // One relation is drawn at random, then a distance from the rule's histogram.
    ModelingRuleRelation* relation = relations[indexForDraw(uniform(randomEngine), relations.size())];
    const float distance = sampleDistance(rule, distanceHistogramBins);

    QVector3D position;
    QVector3D closest;
    // A relation with a closest index is measured from the model the children are placed on, their
    // parent: the child template stands parked far away, and children measured from it would all
    // land on the one point of the skeleton nearest the parking place.
    if (relation->getClosestIndex() < 0) {
        // getRandomPosition fills closest with the skeleton point the position was measured from.
        position = skeleton->getRandomPosition(distance, rule, closest);
        const QList<ModelingRuleRelation*> positions = rule->getPositions();
        // Sampled positions replace only the direction and keep the distance. With closest
        // (0,0,0), a position (3,0,0) and the direction (0,1,0), the child goes to (0,3,0).
        if (!positions.isEmpty()) {
            const QVector3D direction = samplePosition(positions).normalized();
            position = closest + direction * closest.distanceToPoint(position);
        }
    } else if (!skeleton->getRelativePosition(rule, relation, model, position, closest)) {
        return QSet<SceneRuleElement*>();
    }

    // The normal points from the skeleton point to the child. relativeToSkeleton turns the
    // template's local normal onto it.
    const QVector3D normal = position - closest;
    const QQuaternion base = relation->getRotation();
    const QQuaternion jitter = sampleRotation(rule->getPitchStd(), rule->getYawStd(), rule->getRollStd());
    QQuaternion rotation;
    switch (rule->getElementRotationType()) {
    case randomRotation:
        rotation = MathHelper::getRandomRotation();
        break;
    case relativeToSkeleton:
        rotation = QQuaternion::rotationTo(candidate->getLocalNormal(), normal) * base * jitter;
        break;
    // Aligned to normals, only the sampled jitter turns the child, and the relation's rotation is
    // not applied.
    case alignToNormals:
        rotation = jitter;
        break;
    default:
        rotation = base * jitter;
        break;
    }
    return commitAttempt(rule, candidate, model, position, rotation, true);
}

QSet<SceneRuleElement*> RulesManager::placeFill(ModelingRule* rule, SceneRuleElement* candidate, SkeletalModel* model)
{
    // Only a volume skeleton has inner positions. Any other kind places nothing, which
    // placeByRuleType counts as an error without requeuing the template.
    auto* volume = dynamic_cast<Skeleton3D*>(model->getSkeleton());
    if (!volume)
        return QSet<SceneRuleElement*>();
    QVector3D position;
    if (!volume->getRandomInnerPosition(rule, position))
        return QSet<SceneRuleElement*>();

    // The default case keeps the template's present rotation, which is the rotation it was last
    // tried at.
    QQuaternion rotation = candidate->getRotation();
    switch (rule->getElementRotationType()) {
    case randomRotation:
        rotation = MathHelper::getRandomRotation();
        break;
    case relativeToSkeleton:
        rotation = QQuaternion::rotationTo(candidate->getLocalNormal(), candidate->getAxis()) * rotation;
        break;
    case alignToNormals:
        rotation = QQuaternion::rotationTo(candidate->getLocalNormal(), candidate->getNormal()) * rotation;
        break;
    default:
        break;
    }
    return commitAttempt(rule, candidate, model, position, rotation, true);
}

QSet<SceneRuleElement*> RulesManager::placeParentChildRelative(ModelingRule* rule, SceneRuleElement* candidate,
                                                               SkeletalModel* model)
{
    QSet<SceneRuleElement*> placed;
    Skeleton* skeleton = model->getSkeleton();
    if (!skeleton)
        return placed;
    // A skeleton kind without a step would hold the walk on one point forever.
    const int step = std::max(1, skeleton->getPointsStep());
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    for (ModelingRuleRelation* relation : relations) {
        QVector3D previous;
        // The walk covers getPointsCount indices from the relation's closest index, in steps. With
        // first 2, count 10 and step 3 it visits 2, 5, 8 and 11.
        const int first = relation->getClosestIndex();
        const int end = first + skeleton->getPointsCount();
        for (int i = first; i < end; i += step) {
            // This check comes before each point, so a rule already at MaxCount places nothing
            // more.
            if (reachedMaxCount(rule, placed.size()))
                return placed;
            const QVector3D position = skeleton->getRelationPosition(relation, i);
            const QVector3D direction = skeleton->getVertex(i) - position;
            const QQuaternion jitter = sampleRotation(rule->getPitchStd(), rule->getYawStd(), rule->getRollStd());
            const QQuaternion onSkeleton = skeleton->getRotation() * relation->getRotation();
            QQuaternion rotation = candidate->getRotation();
            // On a run's first point, previous is null, so the rotation starts from the skeleton's
            // frame. rotationTo(previous, direction) is then the identity.
            if (previous.isNull()) {
                previous = direction;
                rotation = onSkeleton;
            }
            switch (rule->getElementRotationType()) {
            case randomRotation:
                rotation = MathHelper::getRandomRotation();
                break;
            case relativeToSkeleton:
                // Later points turn the rotation last set on the template by the change of
                // direction since the previous point, so the run follows the skeleton's bends.
                rotation = QQuaternion::rotationTo(previous, direction) * rotation * jitter;
                break;
            case alignToNormals: {
                const QVector3D normal = skeleton->getNormalAt(i, candidate->getBoundingSphere(), nullptr);
                rotation = QQuaternion::rotationTo(candidate->getLocalNormal(), normal) * onSkeleton * jitter;
                break;
            }
            default:
                rotation = onSkeleton * jitter;
                break;
            }
            // previous advances even for a pose that is refused next, so the following turn is
            // measured from this point.
            previous = direction;
            if (refusesNonFinitePose(rule, position, rotation))
                continue;
            candidate->setPosition(position, false);
            candidate->setRotation(rotation, false);
            if (collidesAtCandidatePose(rule, candidate))
                rule->addError();
            else
                placed.insert(registerCopy(candidate, position, rotation.normalized(), model));
            // MaxCount 0 is no limit here too: the run goes on along the whole skeleton.
            if (reachedMaxCount(rule, placed.size()))
                break;
        }
    }
    return placed;
}

QSet<SceneRuleElement*> RulesManager::placeSiblings(ModelingRule* rule, SceneRuleElement* element,
                                                    SceneRuleElement* candidate, SkeletalModel* model,
                                                    bool siblingsOnly)
{
    QSet<SceneRuleElement*> placed;
    // Elements of other names get nothing, and placeByRuleType does not count that as a failure.
    if (element->getName() != rule->getParentName())
        return placed;
    const QList<ModelingRuleRelation*> relations = rule->getRelations();
    const int relationCount = relations.size();
    const bool chooseRandom = rule->getChooseRandom();
    // Random mode draws relations without repeats. Sequential mode walks k from 0. Either way the
    // call aims at every relation or at RelationsNumber of them.
    int k = chooseRandom ? indexForDraw(uniform(randomEngine), relationCount) : 0;
    const int target = rule->getExecuteAll() ? relationCount : rule->getRelationsNumber();
    QSet<int> used;
    Skeleton* skeleton = model->getSkeleton();

    while (placed.size() < target && !reachedMaxCount(rule, placed.size())) {
        // Random mode stops once every relation has been drawn. Sequential mode stops at the end
        // check below.
        if (used.size() >= relationCount)
            break;
        if (chooseRandom) {
            do {
                k = indexForDraw(uniform(randomEngine), relationCount);
            } while (used.contains(k));
            used.insert(k);
        }
        if (k >= relationCount)
            break;
        ModelingRuleRelation* relation = relations[k];
        const QVector3D elementPosition = element->getPosition();
        const QQuaternion elementRotation = element->getRotation();
        QVector3D position;
        QVector3D closest;
        // siblingsParent with a skeleton measures from the skeleton, and a failed lookup ends the
        // call with what it has placed. Otherwise the translation is turned into the element's
        // frame: element at (1,0,0), identity rotation and translation (0,2,0) give (1,2,0).
        if (skeleton && !siblingsOnly) {
            if (!skeleton->getRelativePosition(rule, relation, element, position, closest))
                return placed;
        } else {
            position = elementPosition + elementRotation.rotatedVector(relation->getTranslation().toVector3D());
        }

        const QQuaternion jitter = sampleRotation(rule->getPitchStd(), rule->getYawStd(), rule->getRollStd());
        // In the translation branch, closest stays (0,0,0), so the normal is the position itself.
        const QVector3D normal = position - closest;
        QQuaternion rotation;
        switch (rule->getElementRotationType()) {
        case randomRotation:
            rotation = MathHelper::getRandomRotation();
            break;
        case relativeToSkeleton:
            if (!skeleton) {
                rotation = elementRotation * relation->getRotation();
            } else {
                // The template's axis is taken back into its local frame before it is turned onto
                // the normal and the skeleton direction.
                const QVector3D axis = candidate->getRotation().inverted().rotatedVector(candidate->getAxis());
                const QVector3D direction = skeleton->getDirection(position);
                // With a zero normal, only the axis is turned onto the skeleton's direction.
                if (normal.length() == 0.0f) {
                    rotation = QQuaternion::rotationTo(axis, direction);
                } else {
                    const QQuaternion towardsNormal = QQuaternion::rotationTo(axis, normal);
                    const QVector3D turnedNormal = towardsNormal.rotatedVector(candidate->getLocalNormal());
                    rotation = QQuaternion::rotationTo(turnedNormal, direction) * towardsNormal;
                }
            }
            break;
        case alignToNormals:
            // Without a skeleton the rotation stays the identity.
            if (skeleton) {
                QVector3D skeletonNormal = skeleton->getNormalAt(-1, candidate->getBoundingSphere(), nullptr);
                // NormalSide 1 places the child on the other side of the skeleton's normal.
                if (rule->getNormalSide() == 1)
                    skeletonNormal = -skeletonNormal;
                rotation = QQuaternion::rotationTo(candidate->getLocalNormal(), skeletonNormal)
                    * skeleton->getRotation() * relation->getRotation() * jitter;
            }
            break;
        default:
            rotation = elementRotation * relation->getRotation() * jitter;
            break;
        }

        // Sequential mode moves past a relation whose pose was refused. Random mode already marked
        // it as used.
        if (refusesNonFinitePose(rule, position, rotation)) {
            if (!chooseRandom)
                ++k;
            continue;
        }
        candidate->setPosition(position, false);
        candidate->setRotation(rotation, false);
        if (collidesAtCandidatePose(rule, candidate)) {
            rule->addError();
            if (!chooseRandom)
                ++k;
            continue;
        }
        // When the parent is its own template, it was moved to the trial pose. It goes back to
        // where it stood, and only the copy takes the new pose.
        if (element == candidate) {
            element->setPosition(elementPosition, false);
            element->setRotation(elementRotation, false);
        }
        placed.insert(registerCopy(candidate, position, rotation, model));
        if (!chooseRandom)
            ++k;
    }
    return placed;
}

// Only a placed model receives the next element of the sequence as its child; cloning a reference
// for a protein instance would leave an unregistered renderer instance behind.
QSet<SceneRuleElement*> RulesManager::placeSequenceElement(SceneRuleElement* placed, ModelingRule* rule, int index,
                                                           SkeletalModel* model)
{
    Q_UNUSED(model)
    const QString sequence = rule->getElementsSequence();
    // The index must fall within the sequence, and the placed element must be a model.
    if (index < 0 || index >= sequence.length() || !isSkeletalModel(placed))
        return QSet<SceneRuleElement*>();
    // Each character of the sequence names a reference element. With the sequence "ABC", index 1
    // looks up "B".
    SceneRuleElement* reference = referenceElements.value(sequence.mid(index, 1));
    if (!reference)
        return QSet<SceneRuleElement*>();

    auto* placedModel = static_cast<SkeletalModel*>(placed);
    SceneRuleElement* element = reference->clone();
    // The new element stands at the model's position with its local normal turned onto the model's
    // normal, and keeps the sequence index as its placement index.
    placedModel->addChild(rule, element);
    element->setPosition(placedModel->getPosition(), false);
    element->setRotation(QQuaternion::rotationTo(element->getLocalNormal(), placedModel->getNormal()), false);
    element->setPlacementIndex(index);
    registerElement(element, true, placedModel);
    // Once the child is registered, the model's sphere as it stands is kept as its custom sphere.
    freezeBoundingSphere(placedModel);
    return QSet<SceneRuleElement*>{element};
}

// ---------------------------------------------------------------------------------------------
// Connection rule
// ---------------------------------------------------------------------------------------------

void RulesManager::applyConnectionRule(ModelingRule* rule, SkeletalModel* model)
{
    // A model that does not hold the rule gets no curve.
    if (!model->containsRule(rule))
        return;
    if (!curveGenerator) {
        qWarning() << "RulesManager: no curve generator for the connection rule" << rule->getName();
        return;
    }
    Skeleton* skeleton = model->getSkeleton();
    auto* polyLine = dynamic_cast<PolyLineSkeleton*>(skeleton);
    // A model without a skeleton receives a new poly-line. A skeleton of another kind is left
    // untouched.
    if (skeleton && !polyLine) {
        qWarning() << "RulesManager: connection rule" << rule->getName() << "skipped: model" << model->getName()
                   << "has a" << skeleton->getTypeName() << "skeleton, not a poly-line";
        return;
    }
    // Positions of every instance named by the child are shuffled, so each application hands the
    // generator a new order.
    QList<QVector3D> points = getInstancePositions(rule->getChildName());
    std::mt19937 engine = shuffleEngine();
    std::shuffle(points.begin(), points.end(), engine);
    QVector<QVector3D> curve = curveGenerator->compute(points.toVector());
    // The generator has handed its curve on as the RNA line (drawn and exported); only the skeleton
    // follows the curve pushed out of the obstacles.
    curve = collisionDetection->snapPointsOutOfElements(curve, connectionObstacleTypes);
    // An existing poly-line is updated in place. Otherwise the model is given a new one.
    if (polyLine)
        polyLine->setPoints(curve.toList());
    else
        model->setSkeleton(new PolyLineSkeleton(curve.toList()));
    // The whole curve counts as one created element of the rule.
    rule->addCreatedElement();
}

// ---------------------------------------------------------------------------------------------
// Rules built from selected elements
// ---------------------------------------------------------------------------------------------

void RulesManager::createRule()
{
    // Without a selection the user is told what to select, and no rule is made.
    if (!selectedElements || selectedElements->isEmpty()) {
        tellUser(QStringLiteral("Create Rule: nothing is selected. Select the element the rule places (and, "
                                "for rules between elements, its parent second)."));
        return;
    }
    // The first selected element is the child, and a second one, if present, is the parent.
    SceneRuleElement* child = selectedElements->first();
    SceneRuleElement* second = selectedElements->size() > 1 ? selectedElements->at(1) : nullptr;
    if (!createRuleFromElements(child, second))
        tellUser(QStringLiteral("Create Rule: no %1 rule can be made for %2: there is no parent element or skeleton "
                                "near it.")
                     .arg(ruleTypeName(ruleType), child->getName()));
}


ModelingRule* RulesManager::createRuleFromElements(SceneRuleElement* child, SceneRuleElement* second)
{
    if (!child)
        return nullptr;
    Skeleton* skeleton = nullptr;
    SceneRuleElement* parent = nullptr;
    QString modelName;
    // The child's radius scales the search for neighbours: 20 radii for a protein sibling, 4
    // otherwise. A radius of 2 searches 40 or 8.
    const float radius = child->getBoundingSphere().w();

    switch (ruleType) {
    case ModelingRule::parentChildDistance:
    case ModelingRule::parentChildRelative:
    case ModelingRule::fill:
        // A second selection is the parent. Otherwise the nearest skeleton's model is, and a
        // missing skeleton leaves both parent and skeleton null.
        if (second) {
            parent = second;
        } else {
            skeleton = getClosestSkeletonExcept(child, nullptr);
            parent = getModelForSkeleton(skeleton);
        }
        break;
    case ModelingRule::siblings:
        if (isProteinInstance(child)) {
            // Nothing in reach means no parent, not the absent nearest element.
            SceneRuleElement* nearest = getClosestElement(child, radius * 20.0f);
            parent = nearest;
            SkeletalModel* root = nearest ? getRootModelWithInstance(nearest->getId()) : nullptr;
            // Near a root model, a second selection makes the first selection the parent and the
            // second one the child. Without a second selection, the root model becomes the child.
            if (root) {
                if (second) {
                    parent = child;
                    child = second;
                } else {
                    child = root;
                }
            } else if (second) {
                parent = child;
                child = second;
            }
        } else if (SceneRuleElement* nearest = getClosestElement(child, radius * 4.0f)) {
            parent = getRootModelWithInstance(nearest->getId());
            if (!parent)
                parent = getModelForSkeleton(getClosestSkeletonExcept(child, nullptr));
        }
        break;
    case ModelingRule::siblingsParent:
        parent = getClosestElement(child, radius * 4.0f);
        skeleton = getClosestSkeletonExcept(child, parent);
        break;
    case ModelingRule::connection:
        // A connection's child is its own parent. A new empty poly-line is made, and the model
        // name comes from the child: "RNA" gives "model.RNA.connections.json".
        parent = child;
        skeleton = new PolyLineSkeleton();
        modelName = QStringLiteral("model.%1.connections.json").arg(child->getName());
        break;
    default:
        break;
    }
    // This returns null when neither a parent nor a skeleton was found, and createRule then
    // reports it to the user.
    if (!parent && !skeleton)
        return nullptr;

    const QString childName = child->getName();
    const QString parentName = parent ? parent->getName() : QString();
    // A rule with the same parent and child names is reused instead of duplicated.
    ModelingRule* rule = findRule(parentName, childName);
    if (!rule) {
        rule = new ModelingRule(parentName, childName, ruleType);
        rule->setParent(this);
        SkeletalModel* host = nullptr;
        // Sibling and connection rules get a new host model on the skeleton found or made.
        // siblingsParent uses the model of the skeleton found. The others use the parent or the
        // child when it is a model.
        if (ruleType == ModelingRule::siblings || ruleType == ModelingRule::connection) {
            host = new SkeletalModel(skeleton, modelName);
            registerElement(host, true, nullptr);
        } else if (ruleType == ModelingRule::siblingsParent) {
            host = getModelForSkeleton(skeleton);
        } else if (isSkeletalModel(parent)) {
            host = static_cast<SkeletalModel*>(parent);
        } else if (isSkeletalModel(child)) {
            host = static_cast<SkeletalModel*>(child);
        }
        if (host)
            host->addRule(rule);
        // The rule is registered even without a host, and connectElements then returns at once.
        addRule(rule);
        connectElements(rule, host, child, parent);
        return rule;
    }

    // A reused rule adds a relation to each model that holds it. With no holder, a model is found
    // for the skeleton or made on it.
    QList<SkeletalModel*> hosts = getModelsWithRule(rule);
    if (hosts.isEmpty()) {
        // A skeleton found next to the child belongs to its model already; a second model on it
        // would free it twice.
        SkeletalModel* host = getModelForSkeleton(skeleton);
        if (host) {
            host->addRule(rule);
        } else {
            host = new SkeletalModel(skeleton, modelName);
            registerElement(host, true, nullptr);
        }
        hosts.append(host);
    } else if (ruleType == ModelingRule::connection) {
        // The poly-line made for a new host is not needed: the rule's hosts keep theirs.
        delete skeleton;
    }
    // Each host contributes one relation, measured on its own skeleton.
    for (SkeletalModel* host : qAsConst(hosts))
        connectElements(rule, host, child, parent);
    return rule;
}

void RulesManager::connectElements(ModelingRule* rule, SkeletalModel* host, SceneRuleElement* child,
                                   SceneRuleElement* parent)
{
    if (!rule || !host || !child)
        return;
    Skeleton* skeleton = host->getSkeleton();
    const QString parentName = rule->getParentName();
    // A relation to a skeleton is made when the parent is unnamed or names a model file (".json").
    // siblingsParent always relates two elements.
    const bool skeletonRelation =
        ruleType != ModelingRule::siblingsParent && (parentName.isEmpty() || parentName.contains(QLatin1String(".json")));
    const QVector3D position = child->getPosition();
    ModelingRuleRelation* relation = nullptr;

    // A fill rule needs no relation. It only gets limits and a random rotation.
    if (skeletonRelation && ruleType == ModelingRule::fill) {
        rule->setMaxErrors(5);
        rule->setMaxCount(30);
        rule->setElementRotationType(randomRotation);
        return;
    }
    if (skeletonRelation) {
        if (!skeleton) {
            qWarning() << "RulesManager: model" << host->getName() << "has no skeleton to relate"
                       << child->getName() << "to";
            return;
        }
        // Index -1 asks the skeleton to find the place itself. A skeleton kind that cannot
        // describe positions returns null.
        relation = skeleton->computeRelation(position, -1);
        if (!relation) {
            qWarning() << "RulesManager: a" << skeleton->getTypeName() << "skeleton cannot describe the position of"
                       << child->getName();
            return;
        }
        // The relative walk starts at the skeleton vertex nearest the child, and rotates by the
        // turn from the host's normal to the child's.
        if (ruleType == ModelingRule::parentChildRelative) {
            relation->setClosestIndex(skeleton->getClosestVertexIndex(position));
            rule->setElementRotationType(alignToNormals);
            relation->setRotation(QQuaternion::rotationTo(host->getNormal(), child->getNormal()));
        } else {
            // Closest index -1 makes placeParentChildDistance draw random positions along the
            // skeleton instead of measuring from one point.
            relation->setClosestIndex(-1);
            rule->setElementRotationType(userDefined);
            // The child's rotation is kept in the skeleton's frame, so a turned skeleton turns its
            // children with it.
            if (!child->getRotation().isNull())
                relation->setRotation(skeleton->getRotation().inverted() * child->getRotation());
        }
        rule->addRelation(relation);
        return;
    }

    relation = new ModelingRuleRelation();
    if (skeleton) {
        // Distances are measured to the skeleton's closest points: the child's distance from it,
        // the gap between the two closest points, and the turn from the parent's offset to the
        // child's.
        const QVector3D childClosest = skeleton->getClosestPoint(position);
        relation->setDistance(position.distanceToPoint(childClosest));
        if (parent) {
            const QVector3D parentClosest = skeleton->getClosestPoint(parent->getPosition());
            relation->setPivotsDistance(childClosest.distanceToPoint(parentClosest));
            relation->setNormalRotation(
                QQuaternion::rotationTo(parent->getPosition() - parentClosest, position - childClosest));
            rule->setElementRotationType(userDefined);
        }
    }
    const QQuaternion childRotation = child->getRotation();
    // The rotation is kept relative to the parent, or as it is when there is no parent.
    if (!childRotation.isIdentity() && !childRotation.isNull()) {
        const QQuaternion parentRotation = parent ? parent->getRotation() : QQuaternion();
        relation->setRotation(parentRotation.inverted() * childRotation);
    }
    if (parent) {
        // The offset is stored in the parent's frame, which placeSiblings turns back. A parent at
        // (1,0,0) and a child at (1,2,0), with no rotation, give the translation (0,2,0).
        const QVector3D offset = parent->getRotation().inverted().rotatedVector(position - parent->getPosition());
        relation->setTranslation(QVector4D(offset, 0.0f));
    }
    // Between-element rules get the same limits as fill rules: 5 errors and 30 elements.
    rule->setMaxErrors(5);
    rule->setMaxCount(30);
    rule->addRelation(relation);
}
