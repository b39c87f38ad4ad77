/*
 * Converts an ingredient kind to and from its key name through Qt's meta-object enum table for
 * IngredientType, which the Q_ENUM declaration provides.
 */
#include "modeling/ModelingIngredient.h"

#include <QMetaEnum>

QString ModelingIngredient::typeToKey(IngredientType type)
{
    return QString::fromLatin1(QMetaEnum::fromType<IngredientType>().valueToKey(type));
}

ModelingIngredient::IngredientType ModelingIngredient::keyToType(const QString& key)
{
    bool known = false;
    const int value = QMetaEnum::fromType<IngredientType>().keyToValue(key.toLatin1().constData(), &known);
    return known ? IngredientType(value) : IngredientType(-1);
}
