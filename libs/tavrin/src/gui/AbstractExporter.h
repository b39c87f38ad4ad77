#pragma once

#include <QSet>
#include <QString>

// Base of the exporters: they are given the ids of what to export and export it to a file.
class AbstractExporter
{
public:
    explicit AbstractExporter(void* context);
    virtual ~AbstractExporter() = default;

    virtual void setData(QSet<int> ids);
    virtual void exportTo(QString path) = 0;

protected:
    // Kept for the exporters; the base does not read it.
    void* context;
    QSet<int> data;
};
