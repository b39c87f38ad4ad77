/*
 * Builds the rule editor's widget tree in code, with no designer file. setupUi creates the central
 * widget holding a three-page tab widget and the Apply/Close row, then adds the menu bar, tool bar
 * and status bar. Each page comes from a build function that creates its group boxes and stores
 * the controls in the form's public pointers. Every widget is created with a parent, so Qt's
 * parent-child ownership deletes them together with the window. Every widget also gets an object
 * name. Ranges and starting values are set here; no signals are connected.
 */
#include "modeling/gui/RulesWindowForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Looks the text up under the "RulesWindow" translation context; if no translation matches, Qt
// returns the text unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("RulesWindow", text);
}

// Creates a widget owned by parent and sets its object name; every helper below builds on this, so
// no control is left unnamed.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

QGroupBox* group(QWidget* parent, const char* name, const char* title)
{
    auto* box = named<QGroupBox>(parent, name);
    box->setTitle(tr(title));
    return box;
}

QLabel* label(QWidget* parent, const char* name, const char* text)
{
    auto* result = named<QLabel>(parent, name);
    result->setText(tr(text));
    return result;
}

// A template so one helper serves push buttons, radio buttons and check boxes, which all take
// setText.
template <typename T>
T* button(QWidget* parent, const char* name, const char* text)
{
    auto* result = named<T>(parent, name);
    result->setText(tr(text));
    return result;
}

// Sets the range before the value because setValue clamps to the current range; in the reverse
// order the value would first be clamped to the spin box's default range.
QDoubleSpinBox* doubleSpin(QWidget* parent, const char* name, double minimum, double maximum, double value)
{
    auto* spin = named<QDoubleSpinBox>(parent, name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// The minimum is always 0. For example, intSpin(box, name, 50000, 0) gives 0..50000. Setting 50000
// before the range would have clamped it to the default maximum of 99.
QSpinBox* intSpin(QWidget* parent, const char* name, int maximum, int value)
{
    auto* spin = named<QSpinBox>(parent, name);
    spin->setRange(0, maximum);
    spin->setValue(value);
    return spin;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Window frame and tabs

void RulesWindowForm::setupUi(QMainWindow* window)
{
    // Keeps any name the caller already gave the window and only names an unnamed one.
    if (window->objectName().isEmpty())
        window->setObjectName("RulesWindow");
    window->resize(595, 1018);
    window->setWindowTitle(tr("MainWindow"));

    centralWidget = named<QWidget>(window, "centralWidget");
    // A layout constructed with a widget as parent becomes that widget's layout, so no separate
    // setLayout call is needed.
    auto* layout = new QVBoxLayout(centralWidget);
    tabWidget = named<QTabWidget>(centralWidget, "tabWidget");
    tabWidget->setAutoFillBackground(true);
    tabWidget->setTabBarAutoHide(true);
    // Pages are added in this order, so Properties is index 0, Relations 1 and Export 2;
    // setCurrentIndex(0) opens the window on Properties.
    properteisTabPage = buildPropertiesPage(tabWidget);
    tabWidget->addTab(properteisTabPage, tr("Properties"));
    tab = buildRelationsPage(tabWidget);
    tabWidget->addTab(tab, tr("Relations"));
    rulesTabPage = buildExportPage(tabWidget);
    tabWidget->addTab(rulesTabPage, tr("Export"));
    tabWidget->setCurrentIndex(0);
    layout->addWidget(tabWidget);

    // The button row is a nested layout. The stretch added after it pushes spare height below the
    // buttons instead of between them.
    auto* buttons = new QHBoxLayout();
    applyButton = button<QPushButton>(centralWidget, "applyButton", "Apply");
    closeButton = button<QPushButton>(centralWidget, "closeButton", "Close");
    buttons->addWidget(applyButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    layout->addStretch();
    window->setCentralWidget(centralWidget);

    // The menu bar, tool bar and status bar are created empty; nothing is added to them here.
    menuBar = named<QMenuBar>(window, "menuBar");
    window->setMenuBar(menuBar);
    mainToolBar = named<QToolBar>(window, "mainToolBar");
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);
    statusBar = named<QStatusBar>(window, "statusBar");
    window->setStatusBar(statusBar);
}

// ---------------------------------------------------------------------------------------------
// Properties

QWidget* RulesWindowForm::buildPropertiesPage(QWidget* parent)
{
    // The group boxes stack from top to bottom in the order of these calls.
    auto* page = named<QWidget>(parent, "properteisTabPage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(buildRuleParams(page));
    layout->addWidget(buildSequence(page));
    layout->addWidget(buildRotations(page));
    layout->addWidget(buildNormals(page));
    layout->addWidget(buildDistanceDistribution(page));
    layout->addWidget(buildRelationSettings(page));
    layout->addWidget(buildCollisions(page));
    return page;
}

QWidget* RulesWindowForm::buildRuleParams(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox", "Rule Params");
    auto* grid = new QGridLayout(box);
    // Labels span columns 0-1 and controls sit in column 2. Only the group name row differs: its
    // label takes column 0 and the edit spans columns 1-2.
    grid->addWidget(label(box, "maxCountLabel", "Max number of elements [0 - 50000] (0=auto):"), 0, 0, 1, 2);
    maxCountSpin = intSpin(box, "maxCountSpin", 50000, 0);
    grid->addWidget(maxCountSpin, 0, 2);
    grid->addWidget(label(box, "label_2", "Max following errors [0 - 1000] (50 is usually enough):"), 1, 0, 1, 2);
    maxErrorsSpin = intSpin(box, "maxErrorsSpin", 1000, 0);
    grid->addWidget(maxErrorsSpin, 1, 2);
    grid->addWidget(label(box, "applyToPercentInstancesLabel", "Apply to percent instances"), 2, 0, 1, 2);
    // Both of these spins range from 0 to 1 and start at 1.
    applyToPercentInstances = doubleSpin(box, "applyToPercentInstances", 0.0, 1.0, 1.0);
    grid->addWidget(applyToPercentInstances, 2, 2);
    grid->addWidget(label(box, "label_5", "Probability"), 3, 0, 1, 2);
    probabilitySpin = doubleSpin(box, "probabilitySpin", 0.0, 1.0, 1.0);
    grid->addWidget(probabilitySpin, 3, 2);
    grid->addWidget(label(box, "label_3", "Rule group name"), 4, 0);
    groupNameEdit = named<QLineEdit>(box, "groupNameEdit");
    grid->addWidget(groupNameEdit, 4, 1, 1, 2);
    return box;
}

QWidget* RulesWindowForm::buildSequence(QWidget* parent)
{
    QGroupBox* box = group(parent, "sequenceGroupBox", "Sequence information (typically for genome)");
    // Clamping the box to 90-100 pixels keeps the sequence editor a few lines tall, however much
    // text it holds.
    box->setMinimumHeight(90);
    box->setMaximumHeight(100);
    auto* layout = new QVBoxLayout(box);
    elementsSequenceEdit = named<QTextEdit>(box, "elementsSequenceEdit");
    layout->addWidget(elementsSequenceEdit);
    return box;
}

QWidget* RulesWindowForm::buildRotations(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_4", "Elements Rotations");
    auto* layout = new QVBoxLayout(box);
    // Auto-exclusive radio buttons group by parent widget. These four are siblings in this box, so
    // they form one choice, independent of the normal-side and distribution buttons in other
    // boxes.
    userDefinedRotationRadioButton = button<QRadioButton>(box, "userDefinedRotationRadioButton", "User-defined rotation");
    alignNormalsRotationRadioButton = button<QRadioButton>(box, "alignNormalsRotationRadioButton", "Align normals");
    randomRotationRadioButton = button<QRadioButton>(box, "randomRotationRadioButton", "Random rotation");
    relativeToSkeletonRotationRadioButton =
        button<QRadioButton>(box, "relativeToSkeletonRotationRadioButton", "Align to skeleton");
    // Random rotation is the starting choice until a rule fills the form.
    randomRotationRadioButton->setChecked(true);
    layout->addWidget(userDefinedRotationRadioButton);
    layout->addWidget(alignNormalsRotationRadioButton);
    layout->addWidget(randomRotationRadioButton);
    layout->addWidget(relativeToSkeletonRotationRadioButton);
    layout->addWidget(buildRotationTweaking(box));
    return box;
}

QSlider* RulesWindowForm::addTweakRow(QWidget* group, int row, const char* name, const char* text, QLabel** valueLabel)
{
    // The group must already have a QGridLayout; buildRotationTweaking installs one before
    // calling. Child names derive from name: "yaw" gives yawLabel, yawSlider and yawValueLabel.
    auto* grid = static_cast<QGridLayout*>(group->layout());
    const QByteArray base(name);
    QLabel* rowLabel = label(group, (base + "Label").constData(), text);
    rowLabel->setMinimumWidth(100);
    auto* slider = named<QSlider>(group, (base + "Slider").constData());
    slider->setOrientation(Qt::Horizontal);
    // The range is 0..180; arrow keys move by 1 and Page Up/Down by 10. The value label below
    // starts at "0", which matches the slider's starting value.
    slider->setRange(0, 180);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    *valueLabel = label(group, (base + "ValueLabel").constData(), "0");
    (*valueLabel)->setAlignment(Qt::AlignCenter);
    (*valueLabel)->setMinimumWidth(100);
    // Each row places its label, slider and value label in columns 0, 1 and 2.
    grid->addWidget(rowLabel, row, 0);
    grid->addWidget(slider, row, 1);
    grid->addWidget(*valueLabel, row, 2);
    return slider;
}

QWidget* RulesWindowForm::buildRotationTweaking(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_5", "Rotations Tweaking");
    // The grid is created only so that addTweakRow can fetch it through group->layout(); the box
    // owns it.
    new QGridLayout(box);
    yawSlider = addTweakRow(box, 0, "yaw", "Yaw [0-180]", &yawValueLabel);
    pitchSlider = addTweakRow(box, 1, "pitch", "Pitch [0-180]", &pitchValueLabel);
    rollSlider = addTweakRow(box, 2, "roll", "Roll [0-180]", &rollValueLabel);
    return box;
}

QWidget* RulesWindowForm::buildNormals(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_2", "Elements Positions vs. Skeleton (Normals)");
    auto* layout = new QVBoxLayout(box);
    normalSideRadioButton = button<QRadioButton>(box, "normalSideRadioButton", "Normal side only");
    oppositeSideRadioButton = button<QRadioButton>(box, "oppositeSideRadioButton", "Opposite normal side only");
    bothSidesRadioButton = button<QRadioButton>(box, "bothSidesRadioButton", "Both sides");
    takeWeightsIntoAccountCheckBox =
        button<QCheckBox>(box, "takeWeightsIntoAccountCheckBox", "Compute with weighted skeleton");
    // Normal side starts checked. The weights check box is not a radio button, so it is
    // independent of the three side choices.
    normalSideRadioButton->setChecked(true);
    layout->addWidget(normalSideRadioButton);
    layout->addWidget(oppositeSideRadioButton);
    layout->addWidget(bothSidesRadioButton);
    layout->addWidget(takeWeightsIntoAccountCheckBox);
    return box;
}

QWidget* RulesWindowForm::buildDistanceDistribution(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_7", "Distance Distribution");
    auto* layout = new QHBoxLayout(box);
    uniformRadioButton = button<QRadioButton>(box, "uniformRadioButton", "Uniform");
    gaussRadioButton = button<QRadioButton>(box, "gaussRadioButton", "Gaussian");
    // Neither choice is on until a rule is shown.
    uniformRadioButton->setAutoExclusive(false);
    gaussRadioButton->setAutoExclusive(false);
    uniformRadioButton->setChecked(false);
    gaussRadioButton->setChecked(false);
    uniformRadioButton->setAutoExclusive(true);
    gaussRadioButton->setAutoExclusive(true);
    layout->addWidget(uniformRadioButton);
    layout->addWidget(gaussRadioButton);
    return box;
}

QWidget* RulesWindowForm::buildRelationSettings(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_6", "Rules Relations");
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(label(box, "label", "Amount to execute"));
    // All starts checked. The count spin allows 0 to 20 and starts at 1.
    executeAllRelationsCheckBox = button<QCheckBox>(box, "executeAllRelationsCheckBox", "All");
    executeAllRelationsCheckBox->setMaximumWidth(80);
    executeAllRelationsCheckBox->setChecked(true);
    layout->addWidget(executeAllRelationsCheckBox);
    relationsNumber = intSpin(box, "relationsNumber", 20, 1);
    layout->addWidget(relationsNumber);
    chooseRandomRelations = button<QCheckBox>(box, "chooseRandomRelations", "Choose random");
    layout->addWidget(chooseRandomRelations);
    return box;
}

QWidget* RulesWindowForm::buildCollisions(QWidget* parent)
{
    QGroupBox* box = group(parent, "groupBox_3", "Collisions Detection");
    auto* layout = new QHBoxLayout(box);
    ruleCollisionDetectionCheckBox = button<QCheckBox>(box, "ruleCollisionDetectionCheckBox", "Rule collision detection");
    layout->addWidget(ruleCollisionDetectionCheckBox);
    QLabel* compensationLabel = label(box, "label_4", "Collision detection compensation:");
    // The fixed width keeps this long label from being squeezed, so the spin box gets the rest of
    // the row.
    compensationLabel->setFixedWidth(460);
    layout->addWidget(compensationLabel);
    // The compensation cannot go below 0.01 and starts there; the maximum is 10.
    collisionCompensationSpin = doubleSpin(box, "collisionCompensationSpin", 0.01, 10.0, 0.01);
    layout->addWidget(collisionCompensationSpin);
    return box;
}

// ---------------------------------------------------------------------------------------------
// Relations and Export

QWidget* RulesWindowForm::buildRelationsPage(QWidget* parent)
{
    auto* page = named<QWidget>(parent, "tab");
    auto* layout = new QVBoxLayout(page);
    // The relations tab widget starts with no tabs. The Remove button sits below it on the same
    // page.
    relationsTabWidget = named<QTabWidget>(page, "relationsTabWidget");
    layout->addWidget(relationsTabWidget);
    removeRelation = button<QPushButton>(page, "removeRelation", "Remove");
    layout->addWidget(removeRelation);
    return page;
}

QWidget* RulesWindowForm::buildExportPage(QWidget* parent)
{
    auto* page = named<QWidget>(parent, "rulesTabPage");
    auto* layout = new QVBoxLayout(page);
    // The Export page holds only this text edit for the rule's raw text.
    rawRuleTextEdit = named<QTextEdit>(page, "rawRuleTextEdit");
    layout->addWidget(rawRuleTextEdit);
    return page;
}
