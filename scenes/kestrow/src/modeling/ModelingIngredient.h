#pragma once

// One entry of the ingredient library: a molecule type with its structure (through the core
// ingredient record), default colour, default orientation, bounding sphere and kind. A QObject only
// so that the kind converts to and from its key name.

#include <QObject>
#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <QVector4D>

struct Ingredient;

class ModelingIngredient : public QObject
{
    Q_OBJECT
public:
    // A fixed underlying type: a kind text that names no key is kept as -1.
    enum IngredientType : int {
        Protein = 0,
        Lipid = 1,
        RNA = 2,
        Other = 3
    };
    Q_ENUM(IngredientType)

    ModelingIngredient() = default;

    // The key name of a kind ("Protein", ...); empty for a value that is no key.
    static QString typeToKey(IngredientType type);
    // The kind of a key name, exact case; -1 when the text is no key name.
    static IngredientType keyToType(const QString& key);

    // Not owned: the library that made both records keeps it alive as long as the library lives.
    Ingredient* ingredient = nullptr;
    QVector3D color;
    QQuaternion rotation;
    // Centre offset in the element's own frame in x, y, z, radius in w; all zero means none set.
    QVector4D boundingSphere;
    int id = 0;
    IngredientType type = Protein;
};
