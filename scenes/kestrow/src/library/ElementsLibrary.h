#pragma once

// The catalogue a model is built from, and the command receiver "library": the ingredients of the
// library file (each one a protein type with a parked reference element), the saved models and
// meshes found in the library's folders, the rules the loaded models brought, and the panel.
//   - construction and the ingredient library file
//   - ingredients and their reference elements
//   - models, scenes, skeletons and PDB ingredients
//   - skeleton factory
//   - panel and commands

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"
#include "core/MPlugin.h"
#include "rules/IngredientLibrary.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class ElementsLibraryWidget;
class ModelingIngredient;
class ModelingRule;
class ProteinRenderer;
class RulesManager;
class SceneManager;
class SceneRuleElement;
class SkeletalModel;
class Skeleton;
struct Ingredient;

class ElementsLibrary : public MPlugin, public ICommand, public IngredientLibrary, public ICommandVocabulary
{
    Q_OBJECT
public:
    ElementsLibrary(Tavrin* core, ProteinRenderer* proteinRenderer, SceneManager* sceneManager,
                    RulesManager* rulesManager);
    ~ElementsLibrary() override;

    // Construction and the ingredient library file. Every name is appended to the base path
    // without a separator, so the path ends with "/".
    void setPath(QString path);
    void loadLibrary(QString fileName);
    // An empty filePath saves to the file the library was read from. Nothing is written while the
    // library file exists but could not be read: it would be replaced by an empty library.
    void saveLibrary(QString filePath) override;
    void addIngredientIntoLibrary(QString filePath);
    void removeIngredient(QString name);

    // Ingredients and their reference elements
    SceneRuleElement* addIngredientToScene(Ingredient* ingredient);
    QList<ModelingIngredient*> getIngredients();
    ModelingIngredient* getIngredient(int id) override;
    ModelingIngredient* getIngredientByName(QString name);
    int getIngredientId(QString name);

    // Models, scenes, skeletons and PDB ingredients
    void loadModels(QString dir);
    void loadMeshes(QString dir);
    void registerModel(SkeletalModel* model, bool applyRules);
    // Emits modelsAdded with what came into the scene.
    void addModel(QString name);
    // The models of the scene document put into the scene (none when the path names no scene).
    QList<SkeletalModel*> addScene(QString path);
    void addSkeleton(QString typeName);
    void replaceSkeleton(QString typeName);
    Skeleton* makeSkeleton(QString typeName);
    void addPdbsToScene(QSet<QString> pdbs);
    // Empties the rule registry when the scene is cleared. The rule objects stay allocated, owned
    // by the library until it goes: an open rules window may still edit one.
    void clearRules() override;
    int getModelIndex(QString name);
    int getSkeletonIndex(QString className);

    // Skeleton factory: SkeletonFactory::create, which says how type names are matched.
    static Skeleton* createSkeleton(QString typeName);
    // The skeleton class names the library panel offers.
    static QStringList getSkeletonNames();

    // Panel (made on the panel side, panels/ElementsLibraryPanels.cpp) and commands
    void createWidget(bool limitedMode);
    ElementsLibraryWidget* getWidget() const { return widget; }
    // The per-frame overlay hook; the library draws nothing there.
    void createImGui();
    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

signals:
    QVariant sendCommand(const Command& commnad) override;
    // The models one "addModel" put into the scene, with their placed elements.
    void modelsAdded(QList<SkeletalModel*> models);

public slots:
    int addPdbToScene(QString pdb);
    SkeletalModel* addSkeletonModelToScene(QString filePath, bool applyRules = true);

private:
    // False when the command's remaining keys are not run: an ingredient name nothing has, or a
    // model without a name (the action has said so in a warning). Other values that find nothing
    // are warned about and the line goes on.
    using Action = bool (*)(ElementsLibrary&, const QString& value);
    static const QHash<QString, Action>& actions();
    ModelingIngredient* ingredientFromJson(const QJsonObject& entry, int id) const;
    // Takes the record and its core record into the library's keeping (see ownedIngredients).
    ModelingIngredient* own(ModelingIngredient* record);
    void makeReferenceElements();
    QString cacheFilePath() const;
    void removeCacheFile() const;
    // False, with a log line, while the library file exists but could not be read: any change
    // would then be saved over the user's file from an empty table.
    bool libraryFileWasRead(const QString& change) const;
    // The entries of the library file in the order they are written: the ingredients and, where
    // the file had them, the refused entries as they were read.
    QList<QByteArray> libraryEntryTexts() const;
    void scanDirectory(const QString& dir, const QString& pattern, const QString& suffix,
                       QMap<QString, QString>& found);
    // A library key, or a plain file name without "/", "\\" or ".." (refused with a log line).
    bool isModelNameAllowed(const QString& name) const;
    // The log line for a name that is no model of the library, naming the model and the folder.
    void warnNoModelNamed(const QString& name) const;
    // The log line for a typed key whose value names nothing: the key, what was missing, and
    // what became of the command.
    void warnFoundNothing(const QString& key, const QString& missing, const QString& outcome) const;
    void chooseMesh(const QString& name);

    QMap<int, ModelingIngredient*> ingredients;
    // An entry of the library file that was not taken, as the file spells it: it stays the user's
    // and goes back into the file at every save.
    struct RefusedEntry
    {
        // The id the next ingredient taken got (the number of ingredients taken before it).
        int nextIngredientId;
        QByteArray text;
    };
    QList<RefusedEntry> refusedEntries;
    // The line end of the library file as read ("\r\n" from Windows editors), which a save keeps.
    QByteArray libraryLineEnd = "\n";
    // The library owns every ingredient record it made, also those a reload or a removal took out
    // of the table: scene elements and the loader may still hold them while the library lives.
    // The library records are its Qt children; their core records are kept here.
    std::vector<std::unique_ptr<Ingredient>> ownedIngredients;
    QMap<QString, QString> models;
    QMap<QString, QString> meshes;
    QMap<QString, ModelingRule*> rules;
    SceneManager* sceneManager;
    ProteinRenderer* proteinRenderer;
    RulesManager* rulesManager;
    ElementsLibraryWidget* widget = nullptr;
    QString path;
    QString currentMesh;
    // The file the library was read from; saves without a path go there.
    QString libraryFile;
    bool libraryUnread = false;
    // Model documents whose loading has begun and not ended: rules that name each other's
    // documents would otherwise load them in a circle.
    QSet<QString> modelsBeingLoaded;
    // The folder the model names were found in, for messages about a name it does not hold.
    QString modelsFolder;
};
