/*
 * Gives GoogleTest a PrintTo overload for each of four Qt value types, found through their
 * namespace, so that a failed comparison prints readable text instead of raw bytes.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUuid>

#include <ostream>

// Readable failure messages for the toolkit's values.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// Shows at most 200 bytes; an ellipsis marks a longer array.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.left(200).toStdString() << (bytes.size() > 200 ? "...\"" : "\"");
}
inline void PrintTo(const QHostAddress& address, std::ostream* out)
{
    *out << address.toString().toStdString();
}
inline void PrintTo(const QUuid& id, std::ostream* out)
{
    *out << id.toString().toStdString();
}
