#include "library/ElementsLibrary.h"

#include "modeling/skeletons/HelixSkeleton.h"
#include "modeling/skeletons/LineSkeleton.h"
#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "modeling/skeletons/RectangleSkeleton.h"
#include "modeling/skeletons/TriangleSkeleton.h"
#include "modeling/skeletons/spatial/BoxSkeleton.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "modeling/skeletons/spatial/PolygonSkeleton.h"

#include <functional>
#include <utility>

ElementsLibrary::ElementsLibrary(Tavrin* core, ProteinRenderer* proteinRenderer, SceneManager* sceneManager,
                                 RulesManager* rulesManager)
    : MPlugin(core)
    , sceneManager(sceneManager)
    , proteinRenderer(proteinRenderer)
    , rulesManager(rulesManager)
{
}

ElementsLibrary::~ElementsLibrary() = default;

void ElementsLibrary::setPath(QString path)
{
    this->path = path;
}

void ElementsLibrary::loadLibrary(QString) {}
void ElementsLibrary::saveLibrary(QString) {}
void ElementsLibrary::addIngredientIntoLibrary(QString) {}
void ElementsLibrary::removeIngredient(QString) {}
SceneRuleElement* ElementsLibrary::addIngredientToScene(Ingredient*) { return nullptr; }
QList<ModelingIngredient*> ElementsLibrary::getIngredients() { return ingredients.values(); }
ModelingIngredient* ElementsLibrary::getIngredient(int id) { return ingredients.value(id); }
ModelingIngredient* ElementsLibrary::getIngredientByName(QString) { return nullptr; }
int ElementsLibrary::getIngredientId(QString) { return -1; }
void ElementsLibrary::loadModels(QString) {}
void ElementsLibrary::loadMeshes(QString) {}
void ElementsLibrary::registerModel(SkeletalModel*, bool) {}
void ElementsLibrary::addModel(QString) {}
void ElementsLibrary::addScene(QString) {}
void ElementsLibrary::addSkeleton(QString) {}
void ElementsLibrary::replaceSkeleton(QString) {}
Skeleton* ElementsLibrary::makeSkeleton(QString typeName) { return createSkeleton(typeName); }
void ElementsLibrary::addPdbsToScene(QSet<QString>) {}
int ElementsLibrary::getModelIndex(QString) { return -1; }
int ElementsLibrary::getSkeletonIndex(QString className) { return getSkeletonNames().indexOf(className); }
void ElementsLibrary::createWidget(bool) {}
void ElementsLibrary::createImGui() {}
QVariant ElementsLibrary::processCommand(const Command&) { return QVariant(); }
QString ElementsLibrary::getName() { return QStringLiteral("library"); }
int ElementsLibrary::addPdbToScene(QString) { return -1; }
SkeletalModel* ElementsLibrary::addSkeletonModelToScene(QString, bool) { return nullptr; }

Skeleton* ElementsLibrary::createSkeleton(QString typeName)
{
    typeName.remove(QStringLiteral("Spine"));
    typeName.remove(QStringLiteral("Skeleton"));
    static const std::pair<const char*, std::function<Skeleton*()>> kinds[] = {
        {"Line", [] { return new LineSkeleton(); }},
        {"Triangle", [] { return new TriangleSkeleton(); }},
        {"Polygon", [] { return new PolygonSkeleton(); }},
        {"Rectangle", [] { return new RectangleSkeleton(); }},
        {"Icosa", [] { return new IcosaSkeleton(); }},
        {"Point", [] { return new PointSkeleton(); }},
        {"Box", [] { return new BoxSkeleton(); }},
        {"Helix", [] { return new HelixSkeleton(); }},
        {"CustomTriangle", [] { return new CustomTriangleSkeleton(); }},
        {"PolyLine", [] { return new PolyLineSkeleton(); }},
    };
    for (const auto& kind : kinds) {
        if (typeName == QLatin1String(kind.first))
            return kind.second();
    }
    return nullptr;
}

QStringList ElementsLibrary::getSkeletonNames()
{
    return {QStringLiteral("PointSkeleton"),   QStringLiteral("LineSkeleton"),    QStringLiteral("PolygonSkeleton"),
            QStringLiteral("TriangleSkeleton"), QStringLiteral("BoxSkeleton"),     QStringLiteral("IcosaSkeleton"),
            QStringLiteral("PolyLineSkeleton"), QStringLiteral("CustomTriangleSkeleton")};
}
