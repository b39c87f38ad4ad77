/*
 * Main window that holds one HierarchyWidget in its tab widget and forwards each call to it.
 * Clicks in the widget come back through its typeSelected signal and leave as the window's own
 * typeSelected, while selectType calls from outside pass false, so they raise no signal.
 */
#include "hierarchy/HierarchyWindow.h"

#include "gui/ScreenFit.h"
#include "hierarchy/HierarchyWidget.h"
#include "hierarchy/Node.h"
#include "ui_HierarchyWindow.h"

#include <QPixmap>

namespace {

// The icon is one of the host program's embedded images; a process without it (a test, another
// host) shows the window without an icon.
const char* const iconResource = ":/images/hierarchy.png";

} // namespace

HierarchyWindow::HierarchyWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::HierarchyWindow)
{
    ui->setupUi(this);
    // Removes the pages the form defines, leaving only the hierarchy tab.
    ui->tabWidget->clear();
    hierarchyWidget = new HierarchyWidget();
    // addTab reparents the widget into the tab widget, which deletes it along with the window.
    ui->tabWidget->addTab(hierarchyWidget, "Hierarchy");
    const QPixmap icon(iconResource);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    connect(hierarchyWidget, &HierarchyWidget::typeSelected, this,
            [this](Type* type) { typeSelectedHandler(type); });
}

HierarchyWindow::~HierarchyWindow()
{
    delete ui;
}

void HierarchyWindow::setRoot(Type* root)
{
    // A null root is ignored and the current tree stays.
    if (root)
        hierarchyWidget->setRoot(root);
}

void HierarchyWindow::showWidget(Type* root)
{
    if (!root)
        return;
    hierarchyWidget->setRoot(root);
    // The root is set before showing, so a fit still waiting is applied at the first paint.
    ScreenFit::showFitted(this);
}

void HierarchyWindow::setPath(QList<int> path)
{
    hierarchyWidget->setPath(std::move(path));
}

void HierarchyWindow::setColors(std::vector<QVector4D> colors)
{
    hierarchyWidget->setColors(std::move(colors));
}

void HierarchyWindow::selectType(int typeId)
{
    hierarchyWidget->selectType(typeId, false);
}

void HierarchyWindow::selectType(Type* type)
{
    hierarchyWidget->selectType(type, false);
}

void HierarchyWindow::setAnimationProgress(float progress)
{
    hierarchyWidget->setAnimationProgress(progress);
}

void HierarchyWindow::startAnimation(int targetId, int sourceId)
{
    hierarchyWidget->startAnimation(targetId, sourceId);
}

void HierarchyWindow::startAnimation(Type* target, Type* source)
{
    hierarchyWidget->startAnimation(target, source);
}

void HierarchyWindow::markVisited(int typeId, int value)
{
    hierarchyWidget->markVisited(typeId, value);
}

Type* HierarchyWindow::getNodeParent(Type* type)
{
    // The parent is found by the type's name, so with duplicate names the shallowest match
    // decides, and the root gives null.
    const Node* parent = hierarchyWidget->findParentNode(type);
    return parent ? parent->type : nullptr;
}

void HierarchyWindow::typeSelectedHandler(Type* type)
{
    emit typeSelected(type);
}

void HierarchyWindow::closeButtonClickedHandler()
{
    close();
}
