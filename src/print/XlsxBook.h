#pragma once

// A workbook that libxlsxwriter writes into a temporary file. Commit() puts it under its name
// only when it is complete, so a failure leaves an existing file as it was; without Commit()
// the workbook is closed and nothing is written. The library keeps pointers to the texts it is
// given until the workbook is closed: Keep() holds them that long. GUI or worker thread, one
// thread per book.

#include <xlsxwriter.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

class TXlsxBook
{
public:
    // Throws EReportError when the temporary file or the workbook cannot be made.
    explicit TXlsxBook(const QString &fileName);
    ~TXlsxBook();
    TXlsxBook(const TXlsxBook &) = delete;
    TXlsxBook &operator=(const TXlsxBook &) = delete;

    lxw_workbook *Workbook() const { return m_book; }
    const char *Keep(const QString &text);
    // Closes the workbook and writes the file; throws EReportError naming the file.
    void Commit();

private:
    QString m_fileName;
    QTemporaryDir m_tmp;
    QString m_tmpName;
    lxw_workbook *m_book = nullptr;
    QList<QByteArray> m_keep;
};

// Throws EReportError with the library's text when err is not LXW_NO_ERROR.
void CheckXlsx(lxw_error err);

// Writes data under fileName through a temporary file beside it: the old file stays until the
// new one is complete. Throws EReportError naming the file.
void CommitFile(const QString &fileName, const QByteArray &data);
