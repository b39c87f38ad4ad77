#pragma once

#include "support/TemporaryFolder.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

// A temporary working directory for loaders that read paths relative to it. Fixture files are
// written by the test; the previous working directory comes back when the fixture goes.
class TemporaryWorkingDirectory : public TemporaryFolder
{
public:
    TemporaryWorkingDirectory()
        : previous(QDir::currentPath())
    {
        EXPECT_TRUE(QDir::setCurrent(path()));
    }
    ~TemporaryWorkingDirectory() { QDir::setCurrent(previous); }

private:
    QString previous;
};
