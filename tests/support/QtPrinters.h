/*
 * PrintTo overloads that gtest uses when it prints these Qt types, so failed comparisons show
 * their values.
 */
#pragma once

// Readable gtest output for the Qt types tests compare.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector3D>
#include <QVector4D>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

inline void PrintTo(const QVector3D& v, std::ostream* out)
{
    *out << '(' << v.x() << ", " << v.y() << ", " << v.z() << ')';
}

inline void PrintTo(const QVector4D& v, std::ostream* out)
{
    *out << '(' << v.x() << ", " << v.y() << ", " << v.z() << ", " << v.w() << ')';
}

// Size first, then the top-left corner: a 20 by 10 rectangle at (5, 3) prints as "20x10 at (5,
// 3)".
inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}
