#pragma once

#include <QString>

// Base of every loaded data set (meshes, fibres, volumes). Data sets are deleted through this
// base by the core object, so the destructor is virtual.
class MData
{
public:
    MData() = default;
    MData(const MData&) = default;
    MData(MData&&) = default;
    MData& operator=(const MData&) = default;
    MData& operator=(MData&&) = default;
    virtual ~MData() = default;

    QString getDescription() const { return description; }
    void setDescription(const QString& text) { description = text; }

protected:
    QString description;
};
