#pragma once

// Checks of a shared library file made from its bytes alone, before the system's loader maps it:
// whether it is a whole library for this processor, and the contents of one of its sections.
// Every offset and size is taken from the file, so each is checked against the file's size
// first, in 64-bit arithmetic that cannot wrap around.

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The contents of the named section of an ELF file (64 or 32 bit, little-endian), or empty.
QByteArray ElfSectionData(const QByteArray &data, const char *name);

// Why the file (open for reading) cannot be loaded into this program, in Russian; empty when it
// looks like a whole shared library for this processor.
QString LibraryFileProblem(QIODevice &file);
