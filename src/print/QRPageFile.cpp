/*
 * Stores finished pages in a binary file and reads them back. The header comes first, then the
 * title and page count, then for each page its size, command count and commands. Writer and reader
 * share nothing but this order and the field types, so they must change together. save() replaces
 * the target only after a complete write, and load() returns either all pages or throws.
 */
#include "print/QRPageFile.h"

#include "print/ReportError.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

// Upper bounds for counts read from a file, so a damaged count is rejected before the loops start.
constexpr qint32 kMaxPages = 1000000;
constexpr qint32 kMaxCommands = 10000000;

// The kind and alignment are written with fixed widths, so the format does not depend on the size
// of an enum or int. Changing the order or a type here needs the same change in readCommand() and
// a new kVersion.
void writeCommand(QDataStream &s, const TQRDrawCommand &c)
{
    s << quint8(c.kind) << c.rect << c.text << c.fontFamily << c.pointSize << c.bold << c.italic
      << c.underline << c.strikeOut << c.color << qint32(c.alignment) << c.wordWrap << c.angle
      << c.penWidth;
}

bool readCommand(QDataStream &s, TQRDrawCommand &c)
{
    quint8 kind = 0;
    qint32 alignment = 0;
    s >> kind >> c.rect >> c.text >> c.fontFamily >> c.pointSize >> c.bold >> c.italic
      >> c.underline >> c.strikeOut >> c.color >> alignment >> c.wordWrap >> c.angle >> c.penWidth;
    // Checked before the cast, so no value outside the enum gets into a command. A stream that
    // ends early leaves kind at 0 and fails here as well.
    if (kind < TQRDrawCommand::Text || kind > TQRDrawCommand::FillRect)
        return false;
    c.kind = TQRDrawCommand::Kind(kind);
    c.alignment = alignment;
    return s.status() == QDataStream::Ok;
}

} // namespace

void TQRPageFile::save(const QString &fileName, const QString &title, const QList<TQRPage> &pages)
{
    // QSaveFile writes to a temporary file, so an existing report stays intact until commit()
    // succeeds.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()));
    QDataStream s(&file);
    // Fixes the encoding of Qt types such as QColor and QRectF whichever Qt 6 release runs; load()
    // must set the same version.
    s.setVersion(QDataStream::Qt_6_0);
    s << kMagic << kVersion << title << qint32(pages.size());
    for (const TQRPage &p : pages) {
        s << p.sizeMm() << qint32(p.commands().size());
        for (const TQRDrawCommand &c : p.commands())
            writeCommand(s, c);
    }
    // After a stream error commit() is not called, and the temporary file is discarded.
    if (s.status() != QDataStream::Ok || !file.commit())
        throw EReportError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}

QList<TQRPage> TQRPageFile::load(const QString &fileName, QString *title)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(fileName, file.errorString()));
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    s >> magic >> version;
    const QString notAPageFile = QStringLiteral("Файл \"%1\" не является сохраненным отчетом").arg(fileName);
    if (s.status() != QDataStream::Ok || magic != kMagic)
        throw EReportError(notAPageFile);
    // Comes before any further reading, because the layout behind the version number is known only
    // for kVersion.
    if (version != kVersion)
        throw EReportError(QStringLiteral("Файл \"%1\" сохранен в неизвестной версии формата (%2)").arg(fileName).arg(version));
    QString t;
    qint32 count = 0;
    s >> t >> count;
    if (s.status() != QDataStream::Ok || count < 0 || count > kMaxPages)
        throw EReportError(notAPageFile);
    QList<TQRPage> pages;
    for (qint32 i = 0; i < count; ++i) {
        QSizeF size;
        qint32 n = 0;
        s >> size >> n;
        // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
        if (s.status() != QDataStream::Ok || n < 0 || n > kMaxCommands || !(size.width() > 0) || !(size.height() > 0))
            throw EReportError(QStringLiteral("Файл \"%1\" поврежден").arg(fileName));
        TQRPage page(size);
        for (qint32 k = 0; k < n; ++k) {
            TQRDrawCommand c;
            if (!readCommand(s, c))
                throw EReportError(QStringLiteral("Файл \"%1\" поврежден").arg(fileName));
            page.append(c);
        }
        pages.append(page);
    }
    // Set only after every page was read, so a failed load leaves the caller's title unchanged.
    if (title)
        *title = t;
    return pages;
}
