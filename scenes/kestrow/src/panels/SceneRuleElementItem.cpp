#include "panels/SceneRuleElementItem.h"

#include "modeling/SceneRuleElement.h"
#include "modeling/SkeletalModel.h"
#include "panels/SceneRuleElementsModel.h"

#include <QDebug>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>

const QString SceneRuleElementItem::placeholderText = QStringLiteral("...");

// The icons are resources of the plug-in's static library; registering them by hand also keeps
// the linker from dropping them.
static void registerElementIcons()
{
    Q_INIT_RESOURCE(ElementIcons);
}

namespace {

// Shared by every row and kept until the process ends: a pixmap released after the application
// object is gone would touch a dead GUI.
const QPixmap& elementIcon(const QString& path)
{
    static const bool registered = (registerElementIcons(), true);
    Q_UNUSED(registered);
    return *new QPixmap(path);
}

const QPixmap& modelIcon()
{
    static const QPixmap& icon = elementIcon(QStringLiteral(":/images/icon_model"));
    return icon;
}

const QPixmap& proteinIcon()
{
    static const QPixmap& icon = elementIcon(QStringLiteral(":/images/icon_protein"));
    return icon;
}

bool hasSubelements(const SceneRuleElement* element)
{
    return !element->getSubelements().isEmpty();
}

// A model's name becomes a file name when the model is exported: it must stay inside its folder.
bool isFileNameSafe(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains("..");
}

} // namespace

SceneRuleElementItem::SceneRuleElementItem(SceneRuleElement* shown)
    : elementKey(shown)
    , element(shown)
{
    if (!shown)
        return;
    if (shown->getType() == SceneRuleElement::skeletalModelType) {
        setIcon(QIcon(modelIcon()));
        if (auto* model = qobject_cast<SkeletalModel*>(shown))
            subelementAddedConnection = connect(model, &SkeletalModel::subelementAdded, model,
                                                [this](SceneRuleElement* added) { subelementAddedHandler(added); });
    } else if (shown->getType() == SceneRuleElement::proteinInstanceType) {
        setIcon(QIcon(proteinIcon()));
    }
    updateText();
}

SceneRuleElementItem::~SceneRuleElementItem()
{
    disconnect(subelementAddedConnection);
}

SceneRuleElement* SceneRuleElementItem::getElement() const
{
    return element;
}

QString SceneRuleElementItem::getLabel(SceneRuleElement* shown)
{
    if (!shown)
        return QString();
    const QSet<SceneRuleElement*> subelements = shown->getSubelements();
    if (subelements.isEmpty())
        return QStringLiteral("#%1 %2").arg(shown->getId()).arg(shown->getName());
    return QStringLiteral("#%1 %2 [%3]").arg(shown->getId()).arg(shown->getName()).arg(subelements.size());
}

void SceneRuleElementItem::updateText()
{
    if (!element)
        return;
    const QString label = getLabel(element);
    if (label != text())
        setText(label);
}

void SceneRuleElementItem::createPlaceholder()
{
    appendRow(new QStandardItem(placeholderText));
}

void SceneRuleElementItem::clearChildren()
{
    if (rowCount() > 0)
        removeRows(0, rowCount());
}

void SceneRuleElementItem::setData(const QVariant& value, int role)
{
    if (role != Qt::EditRole || !element || element->getType() != SceneRuleElement::skeletalModelType) {
        QStandardItem::setData(value, role);
        return;
    }
    renameModel(value.toString());
}

void SceneRuleElementItem::subelementAddedHandler(SceneRuleElement* added)
{
    if (!hasChildren() && added && hasSubelements(added))
        createPlaceholder();
    updateText();
}

// The view offers the whole label for editing; what is left of it after taking off the id
// prefix and the count becomes the model's name, as a ".json" file name. A name that could leave
// the export folder is refused and the row shows the old label again.
void SceneRuleElementItem::renameModel(const QString& editText)
{
    QString name = nameFromEditText(editText);
    if (!isFileNameSafe(name)) {
        qWarning().noquote() << QStringLiteral("Model name '%1' refused: a model name must not be empty or contain "
                                               "'/', '\\' or '..'")
                                    .arg(editText);
        updateText();
        return;
    }
    if (!name.endsWith(QStringLiteral(".json")))
        name.append(QStringLiteral(".json"));
    element->setName(name);
    if (auto* tree = qobject_cast<SceneRuleElementsModel*>(model()))
        emit tree->elementRenamed(element);
    updateText();
}

QString SceneRuleElementItem::nameFromEditText(const QString& editText) const
{
    static const QRegularExpression countSuffix(QStringLiteral("\\s*\\[\\d+\\]$"));
    QString name = editText.trimmed();
    const QString idPrefix = QStringLiteral("#%1 ").arg(element->getId());
    if (name.startsWith(idPrefix))
        name = name.mid(idPrefix.size());
    name.remove(countSuffix);
    return name.trimmed();
}
