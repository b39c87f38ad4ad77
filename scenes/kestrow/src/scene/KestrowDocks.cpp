// What the modeling scene hands the host besides its frames:
//   - dock widgets and the connections of the scene settings panel
//   - menu entries and their handlers
//   - command registration with the dispatcher
//   - status bar labels

#include "scene/Kestrow.h"

#include "commands/CommandLine.h"
#include "commands/ICommand.h"
#include "core/FileSaver.h"
#include "core/MenuAction.h"
#include "core/Tavrin.h"
#include "curvegenerator/CurveGenerator.h"
#include "curvegenerator/CurveGeneratorWidget.h"
#include "editor/Editor.h"
#include "gui/FbosWidget.h"
#include "gui/ImGuiWrapper.h"
#include "gui/UnsavedChangesPrompt.h"
#include "library/ElementsLibrary.h"
#include "panels/ElementsLibraryWidget.h"
#include "panels/KestrowWidget.h"
#include "panels/ModelingWidget.h"
#include "panels/SelectionsWidget.h"
#include "panels/VisibilityWidget.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "rules/RulesManager.h"
#include "scene/ReplaceFilesQuestion.h"
#include "selection/SelectionsManager.h"

#include <QDebug>
#include <QImage>
#include <QLabel>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QStatusBar>

namespace {

constexpr int leftArea = Qt::LeftDockWidgetArea;
constexpr int rightArea = Qt::RightDockWidgetArea;
constexpr int allAreas = Qt::AllDockWidgetAreas;

} // namespace

QList<DockWidgetInfo> Kestrow::widgets()
{
    elementsLibrary->createWidget(false);
    curveGenerator->createWidget();
    rulesManager->createWidget(false);
    rulesManager->createSceneWidget(fboViewerMap());
    KestrowWidget* sceneWidget = rulesManager->getSceneWidget();
    connect(sceneWidget->getFbosWidget(), &FbosWidget::fboChanged, this, &Kestrow::showFbo, Qt::UniqueConnection);
    connect(sceneWidget, &KestrowWidget::backgroundColorChanged, this, &Kestrow::setBackgroundColor,
            Qt::UniqueConnection);
    selectionsManager->createWidget();
    selectionsManager->getSelectionsWidget()->setClearSceneGuard([this] {
        const bool unsaved = hasUnsavedChanges();
        return UnsavedChangesPrompt::mayDiscard(selectionsManager->getSelectionsWidget(), QStringLiteral("Clear Scene"),
                                                unsaved ? unsavedWorkDescription() : QString(), unsaved,
                                                [this] { return saveChanges(); });
    });
    selectionsManager->createVisibilityWidget();
    moleculeRenderer->createWidget();

    const QList<DockWidgetInfo> docks = {
        DockWidgetInfo(QStringLiteral("Elements Library"), elementsLibrary->getWidget(), rightArea, leftArea, true),
        DockWidgetInfo(QStringLiteral("Editor"), editor.data(), leftArea, leftArea, true),
        DockWidgetInfo(QStringLiteral("Curve Generator"), curveGenerator->getWidget(), allAreas, rightArea, false),
        DockWidgetInfo(QStringLiteral("Modeling"), rulesManager->getModelingWidget(), rightArea, rightArea, true),
        DockWidgetInfo(QStringLiteral("Scene"), sceneWidget, allAreas, leftArea, true),
        DockWidgetInfo(QStringLiteral("Selections"), selectionsManager->getSelectionsWidget(), allAreas, rightArea, true),
        DockWidgetInfo(QStringLiteral("Visibility"), selectionsManager->getVisibilityWidget(), allAreas, leftArea, true),
        DockWidgetInfo(QStringLiteral("Molecule Renderer"), moleculeRenderer->getWidget(), allAreas, rightArea, true),
    };
    for (const DockWidgetInfo& dock : docks) {
        if (!handedOut.contains(dock.widget))
            handedOut.append(dock.widget);
    }
    return docks;
}

QList<MenuAction*> Kestrow::getMenuActions()
{
    struct Entry
    {
        const char* text;
        const char* path;
        void (Kestrow::*handler)();
    };
    auto* overlay = new MenuAction(QStringLiteral("ImGui"));
    overlay->setMenuPath(QStringLiteral("Views/ImGui"));
    overlay->setCheckable(true);
    overlay->setChecked(!imgui->getGuiHidden());
    connect(overlay, &QAction::triggered, this, &Kestrow::toggleOverlay);
    overlayAction = overlay;

    QList<MenuAction*> actions{overlay};
    const Entry entries[] = {
        {"Save Model", "Program/Save Model", &Kestrow::saveModel},
        {"Load Model", "Program/Load Model", &Kestrow::loadModelFile},
        {"Protein Colors", "Program/Import/Protein Colors", &Kestrow::importProteinColors},
        {"Rules", "Program/Export/Rules", &Kestrow::exportRules},
        {"Image", "Program/Export/Image", &Kestrow::exportImage},
        {"Protein Colors", "Program/Export/Protein Colors", &Kestrow::exportProteinColors},
    };
    for (const Entry& entry : entries) {
        auto* action = new MenuAction(QString::fromLatin1(entry.text));
        action->setMenuPath(QString::fromLatin1(entry.path));
        action->setCheckable(false);
        const auto handler = entry.handler;
        connect(action, &QAction::triggered, this, [this, handler](bool) { (this->*handler)(); });
        actions.append(action);
    }
    for (MenuAction* action : actions)
        handedOut.append(action);
    return actions;
}

// Panels first (in dock order), then the managers, then the scene, so that within a receiver
// name the panel mirrors a command before its component acts on it.
QList<ICommand*> Kestrow::commandReceivers()
{
    QList<ICommand*> receivers;
    for (const DockWidgetInfo& dock : widgets()) {
        if (auto* receiver = dynamic_cast<ICommand*>(dock.widget))
            receivers.append(receiver);
    }
    receivers << selectionsManager << elementsLibrary << moleculeRenderer << rulesManager << this;
    return receivers;
}

void Kestrow::setCommandLine(CommandLine* commandLine)
{
    for (ICommand* receiver : commandReceivers())
        commandLine->registerICommand(receiver);
}

void Kestrow::setStatusBar(QStatusBar* bar)
{
    statusBar = bar;
    mousePositionLabel = new QLabel(bar);
    pixelValueLabel = new QLabel(bar);
    fpsLabel = new QLabel(bar);
    for (QLabel* label : {mousePositionLabel, pixelValueLabel, fpsLabel})
        bar->addPermanentWidget(label, 120);
    // The bar is the context: the connection ends with whichever of the two goes first.
    const auto show = [bar](const QString& message) { bar->showMessage(message, 5000); };
    if (rulesManager)
        connect(rulesManager, &RulesManager::userMessage, bar, show);
    if (selectionsManager)
        connect(selectionsManager, &SelectionsManager::userMessage, bar, show);
}

void Kestrow::toggleOverlay(bool checked)
{
    if (imgui->getGuiHidden() == checked)
        imgui->toggleHideAllGui();
}

// Q toggles the overlay without the menu: the entry's check mark follows. setChecked does not
// trigger, so this does not toggle again.
void Kestrow::showOverlayStateInMenu()
{
    if (overlayAction)
        overlayAction->setChecked(!imgui->getGuiHidden());
}

void Kestrow::saveModel()
{
    saveInstances();
}

// The dialog gives a name typed without an extension the text model's ".txt".
bool Kestrow::saveInstances()
{
    const QString file = menuDialogs.fileForWriting(QStringLiteral("All (*.*)"), QStringLiteral("txt"));
    if (file.isEmpty())
        return false;
    rulesManager->processCommand(Command(this, QStringLiteral("action"), getName(), QStringLiteral("saveModel"), file));
    return !rulesManager->hasUnsavedChanges();
}

// Keeps what the question named: the instances through Save Model's file chooser (which runs
// whenever it ran before, that is unless only rules are unsaved), then the rules through Export
// Rules' folder chooser. A cancelled chooser stops there, and the step that asked does not go on.
bool Kestrow::saveChanges()
{
    if (!rulesManager)
        return true;
    const bool onlyRules = !rulesManager->hasUnsavedChanges() && rulesManager->hasUnsavedRuleChanges();
    if (!onlyRules && !saveInstances())
        return false;
    if (rulesManager->hasUnsavedRuleChanges() && !exportRulesToChosenFolder())
        return false;
    return !hasUnsavedChanges();
}

bool Kestrow::hasUnsavedChanges()
{
    return rulesManager && (rulesManager->hasUnsavedChanges() || rulesManager->hasUnsavedRuleChanges());
}

namespace {

// At most three rules by name: the question must stay short enough to read.
QString rulesText(const QStringList& names)
{
    constexpr int namedAtMost = 3;
    QStringList quoted;
    for (const QString& name : names.mid(0, namedAtMost))
        quoted.append(QStringLiteral("\"%1\"").arg(name));
    if (names.size() == 1)
        return QStringLiteral("the rule %1").arg(quoted.first());
    if (names.size() <= namedAtMost)
        return QStringLiteral("the rules %1 and %2").arg(quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")),
                                                          quoted.last());
    return QStringLiteral("%1 rules (%2 and %3 more)")
        .arg(names.size())
        .arg(quoted.join(QStringLiteral(", ")))
        .arg(names.size() - namedAtMost);
}

} // namespace

QString Kestrow::unsavedWorkDescription()
{
    if (!rulesManager)
        return QString();
    QStringList parts;
    if (rulesManager->hasUnsavedChanges())
        parts.append(QStringLiteral("the instances (Save Model)"));
    const QStringList ruleNames = rulesManager->unsavedRuleNames();
    if (!ruleNames.isEmpty())
        parts.append(rulesText(ruleNames) + QStringLiteral(" (Export Rules)"));
    return parts.join(QStringLiteral(" and "));
}

int Kestrow::placedInstanceCount()
{
    return rulesManager ? rulesManager->unsavedPlacementCount() : 0;
}

void Kestrow::loadModelFile()
{
    const QString file = menuDialogs.fileForReading(QStringLiteral("All (*.*)"));
    if (!file.isEmpty())
        rulesManager->processCommand(Command(this, QStringLiteral("action"), getName(), QStringLiteral("loadModel"), file));
}

void Kestrow::importProteinColors()
{
    const QString file = menuDialogs.fileForReading(QStringLiteral("Text (*.txt)"));
    if (!file.isEmpty())
        selectionsManager->processCommand(
            Command(this, QStringLiteral("action"), QStringLiteral("selections"), QStringLiteral("loadColors"), file));
}

void Kestrow::exportRules()
{
    exportRulesToChosenFolder();
}

// The files of the chosen folder that the export would write over are asked about first; No writes
// nothing. (A typed "exportModel" replaces them without a question: the line is the user's order.)
bool Kestrow::exportRulesToChosenFolder()
{
    const QString directory = menuDialogs.dirForSaving();
    if (directory.isEmpty())
        return false;
    const QStringList existing = rulesManager->existingExportFiles(directory);
    if (!existing.isEmpty() && !ReplaceFilesQuestion::mayReplace(QStringLiteral("Export Rules"), directory, existing)) {
        const QString message = QStringLiteral("Rules not exported; the files in %1 are kept: %2")
                                    .arg(directory, existing.join(QStringLiteral(", ")));
        qDebug().noquote() << message;
        if (statusBar)
            statusBar->showMessage(message, 5000);
        return false;
    }
    rulesManager->processCommand(
        Command(this, QStringLiteral("action"), getName(), QStringLiteral("exportModel"), directory));
    return !rulesManager->hasUnsavedRuleChanges();
}

// Saves the picture of the frame buffer on screen, its attachment 0, whichever attachment the
// viewer shows: laid over the background colour as the screen shows it, so the file is opaque.
// Before the first frame that is the combined frame; the dialog gives a name typed without an
// extension ".png", as its filter offers; a failed save is reported.
void Kestrow::exportImage()
{
    const QString file = menuDialogs.fileForWriting(QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
    if (file.isEmpty())
        return;
    const QString fboName = displayedFboName.isEmpty() ? QStringLiteral("final-frame-combined") : displayedFboName;
    QOpenGLFramebufferObject* shown = core->fbo(fboName);
    if (!shown) {
        qWarning().noquote() << QStringLiteral("Cannot save the image: there is no frame buffer \"%1\".").arg(fboName);
        return;
    }
    const bool saved = FileSaver::saveImage(file, QStringLiteral("the image"),
                                            onBackground(shown->toImage(true, 0)));
    const QString message = saved ? QStringLiteral("Image saved to %1").arg(file)
                                  : QStringLiteral("Cannot save the image to %1.").arg(file);
    if (saved)
        qDebug().noquote() << message;
    else
        qWarning().noquote() << message;
    if (statusBar)
        statusBar->showMessage(message, 5000);
}

// The frame buffer holds straight (not premultiplied) colours; the output pass blends them over
// the background colour, and so does this.
QImage Kestrow::onBackground(const QImage& picture) const
{
    if (picture.isNull())
        return picture;
    QImage straight = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    straight.reinterpretAsFormat(QImage::Format_ARGB32);
    QImage opaque(straight.size(), QImage::Format_RGB32);
    opaque.fill(QColor::fromRgbF(double(backgroundColor.x()), double(backgroundColor.y()), double(backgroundColor.z())));
    QPainter painter(&opaque);
    painter.drawImage(0, 0, straight);
    return opaque;
}

// The dialog gives a name typed without an extension ".txt", so that Import Protein Colors, which
// offers "*.txt" files, lists the file.
void Kestrow::exportProteinColors()
{
    const QString file = menuDialogs.chooseFile(QStringLiteral("Save As..."), QStringLiteral("Text (*.txt)"),
                                                QStringLiteral("txt"));
    if (file.isEmpty())
        return;
    selectionsManager->processCommand(
        Command(this, QStringLiteral("action"), QStringLiteral("selections"), QStringLiteral("saveColors"), file));
}
