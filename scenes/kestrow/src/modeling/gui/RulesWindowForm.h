/*
 * Holds plain pointers to every control of the rule editor; all of them are null until setupUi
 * runs. setupUi calls the private build functions, which create the widgets under the given window
 * and fill these pointers. The window's Qt parent-child tree owns the widgets, so this class never
 * deletes them. addTweakRow returns its slider and hands back the matching value label through its
 * out parameter.
 */
#pragma once

// The controls of the rule editor window, built in code under their object names: the tabs
// "Properties", "Relations" and "Export", the Apply and Close buttons, and an empty menu bar, tool
// bar and status bar.
//   - window frame and tabs
//   - Properties: rule parameters, sequence, rotations, normals, distance distribution,
//     relations, collisions
//   - Relations and Export

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QWidget;

class RulesWindowForm
{
public:
    void setupUi(QMainWindow* window);

    QWidget* centralWidget = nullptr;
    QMenuBar* menuBar = nullptr;
    QToolBar* mainToolBar = nullptr;
    QStatusBar* statusBar = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* properteisTabPage = nullptr;
    QWidget* tab = nullptr;
    QWidget* rulesTabPage = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* closeButton = nullptr;

    QSpinBox* maxCountSpin = nullptr;
    QSpinBox* maxErrorsSpin = nullptr;
    QDoubleSpinBox* applyToPercentInstances = nullptr;
    QDoubleSpinBox* probabilitySpin = nullptr;
    QLineEdit* groupNameEdit = nullptr;
    QTextEdit* elementsSequenceEdit = nullptr;

    QRadioButton* userDefinedRotationRadioButton = nullptr;
    QRadioButton* alignNormalsRotationRadioButton = nullptr;
    QRadioButton* randomRotationRadioButton = nullptr;
    QRadioButton* relativeToSkeletonRotationRadioButton = nullptr;
    // Each slider ranges from 0 to 180, and its value label is built with the text "0". This form
    // sets that text only at build time.
    QSlider* yawSlider = nullptr;
    QLabel* yawValueLabel = nullptr;
    QSlider* pitchSlider = nullptr;
    QLabel* pitchValueLabel = nullptr;
    QSlider* rollSlider = nullptr;
    QLabel* rollValueLabel = nullptr;

    QRadioButton* normalSideRadioButton = nullptr;
    QRadioButton* oppositeSideRadioButton = nullptr;
    QRadioButton* bothSidesRadioButton = nullptr;
    QCheckBox* takeWeightsIntoAccountCheckBox = nullptr;

    // Built with neither button checked.
    QRadioButton* uniformRadioButton = nullptr;
    QRadioButton* gaussRadioButton = nullptr;

    QCheckBox* executeAllRelationsCheckBox = nullptr;
    QSpinBox* relationsNumber = nullptr;
    QCheckBox* chooseRandomRelations = nullptr;

    QCheckBox* ruleCollisionDetectionCheckBox = nullptr;
    QDoubleSpinBox* collisionCompensationSpin = nullptr;

    // Has no tabs after setupUi.
    QTabWidget* relationsTabWidget = nullptr;
    QPushButton* removeRelation = nullptr;
    QTextEdit* rawRuleTextEdit = nullptr;

private:
    QWidget* buildPropertiesPage(QWidget* parent);
    QWidget* buildRuleParams(QWidget* parent);
    QWidget* buildSequence(QWidget* parent);
    QWidget* buildRotations(QWidget* parent);
    QWidget* buildRotationTweaking(QWidget* parent);
    QWidget* buildNormals(QWidget* parent);
    QWidget* buildDistanceDistribution(QWidget* parent);
    QWidget* buildRelationSettings(QWidget* parent);
    QWidget* buildCollisions(QWidget* parent);
    QWidget* buildRelationsPage(QWidget* parent);
    QWidget* buildExportPage(QWidget* parent);
    QSlider* addTweakRow(QWidget* group, int row, const char* name, const char* text, QLabel** valueLabel);
};
