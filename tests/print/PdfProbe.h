#pragma once

// The words of a PDF file with their boxes, as pdftotext (poppler-utils) reads them: tests
// check where a printed page puts its texts the way a reader of the file sees them.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

struct TPdfWord
{
    int Page = 0; // 1-based; 0: no such word
    QString Text;
    double Left = 0, Top = 0, Right = 0, Bottom = 0; // points from the page's top left
};

inline double MmToPt(double mm)
{
    return mm * 72.0 / 25.4;
}

// Every word of every page in reading order; empty with `error` set when the file cannot be
// read ("pdftotext is not installed" when the tool is missing).
inline QList<TPdfWord> PdfWords(const QString &pdf, QString *error = nullptr)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        if (error)
            *error = QStringLiteral("pdftotext is not installed");
        return {};
    }
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("words.html"));
    QProcess p;
    p.start(tool, { QStringLiteral("-bbox"), pdf, html });
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QFile f(html);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return {};
    }
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression tag(QStringLiteral(
        "<page [^>]*>|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<TPdfWord> out;
    int page = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        TPdfWord w;
        w.Page = page;
        w.Left = m.captured(1).toDouble();
        w.Top = m.captured(2).toDouble();
        w.Right = m.captured(3).toDouble();
        w.Bottom = m.captured(4).toDouble();
        w.Text = m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"))
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""));
        out << w;
    }
    return out;
}
