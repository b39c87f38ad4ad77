/*
 * Only forwards the optional parent to QObject, which then owns and deletes it.
 */
#include "core/TavrinObject.h"

TavrinObject::TavrinObject(QObject* parent)
    : QObject(parent)
{
}
