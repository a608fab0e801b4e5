#pragma once

#include <QString>
#include <QStringList>

// The file format of the IP filter list: root SECURITY, one IPRANGE or
// IPADDRESS element per entry in list order.

// Reads the entries in file order. A missing file yields no entries and true;
// false only when the file exists but cannot be read.
bool ReadIPListFile(const QString& path, QStringList& entries);

// Replaces the file atomically; false, with the old file intact, on failure.
bool WriteIPListFile(const QString& path, const QStringList& entries);
