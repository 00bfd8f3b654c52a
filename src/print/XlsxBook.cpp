/*
 * Owns one libxlsxwriter workbook that is built in a temporary folder and copied to its target as
 * finished bytes. The order is construct, write cells with texts from Keep, then Commit once;
 * without Commit the destructor closes the book and the target stays untouched.
 */
#include "print/XlsxBook.h"

#include "print/ReportError.h"

#include <QFile>
#include <QSaveFile>

TXlsxBook::TXlsxBook(const QString &fileName)
    : m_fileName(fileName)
{
    if (!m_tmp.isValid())
        throw EReportError(QStringLiteral("Не удалось создать временную папку"));
    m_tmpName = m_tmp.filePath(QStringLiteral("book.xlsx"));
    const QByteArray path = QFile::encodeName(m_tmpName);
    m_book = workbook_new(path.constData());
    if (!m_book)
        throw EReportError(QStringLiteral("Не удалось создать книгу \"%1\"").arg(fileName));
}

TXlsxBook::~TXlsxBook()
{
    if (m_book)
        workbook_close(m_book);
}

// The pointer is good for as long as m_keep holds the bytes.
const char *TXlsxBook::Keep(const QString &text)
{
    m_keep << text.toUtf8();
    return m_keep.last().constData();
}

void TXlsxBook::Commit()
{
    lxw_workbook *book = m_book;
    // Cleared before closing, since workbook_close frees the book even when it fails; the
    // destructor would otherwise close it a second time.
    m_book = nullptr;
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR)
        throw EReportError(QStringLiteral("Не удалось записать книгу \"%1\": %2")
                               .arg(m_fileName, QString::fromUtf8(lxw_strerror(err))));
    QFile in(m_tmpName);
    if (!in.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Не удалось прочитать книгу \"%1\"").arg(m_tmpName));
    CommitFile(m_fileName, in.readAll());
}

void CheckXlsx(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw EReportError(QStringLiteral("Ошибка записи книги: %1").arg(QString::fromUtf8(lxw_strerror(err))));
}

void CommitFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EReportError(QStringLiteral("Не удалось создать файл \"%1\": %2").arg(fileName, out.errorString()));
    // A short write throws before commit, and QSaveFile then discards its temporary file.
    if (out.write(data) != data.size() || !out.commit())
        throw EReportError(QStringLiteral("Не удалось записать файл \"%1\": %2").arg(fileName, out.errorString()));
}
