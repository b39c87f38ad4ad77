#pragma once

// The ordered instruction steps and their export as an HTML page with the pictures embedded.
// Owns its steps.

#include <QImage>
#include <QList>
#include <QString>

class InstructionStep;

class Instructions
{
public:
    Instructions() = default;
    ~Instructions();
    Instructions(const Instructions&) = delete;
    Instructions& operator=(const Instructions&) = delete;

    QList<InstructionStep*> getSteps() const { return steps; }
    void addStep(InstructionStep* step) { steps.append(step); }

    // Writes the page, replacing the file; a file that cannot be opened gets nothing.
    void saveHtml(QString fileName) const;
    // The picture as PNG bytes in standard Base64.
    static QString imageToBase64(QImage image);

private:
    QList<InstructionStep*> steps;
};
