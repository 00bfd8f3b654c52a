#pragma once

#include "print/QRPage.h"

#include <QList>
#include <QString>

// The report engine's page file (extension "QRP"): a magic header, a format version, the
// report title and every page's size and drawing commands, written with QDataStream.
class TQRPageFile
{
public:
    static constexpr quint32 kMagic = 0x4B565150;  // "KVQP"
    static constexpr quint32 kVersion = 1;

    // Throws EReportError when the file cannot be written.
    static void save(const QString &fileName, const QString &title, const QList<TQRPage> &pages);
    // Throws EReportError when the file cannot be read or is not a page file of a known version.
    static QList<TQRPage> load(const QString &fileName, QString *title = nullptr);
};
