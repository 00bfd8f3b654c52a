#pragma once

// Reads and fills workbooks with an independent spreadsheet library (Python's openpyxl), so
// tests check what a spreadsheet program sees in the files the program writes, and can fill
// a workbook the way a user's spreadsheet program saves it.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace SpreadsheetProbe {

// The system's Python, where the Debian package of the library lives (a Python of the user's
// own earlier in PATH may lack it).
inline QString Python()
{
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), { QStringLiteral("/usr/bin") });
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

inline bool Available()
{
    if (Python().isEmpty())
        return false;
    QProcess p;
    p.start(Python(), { QStringLiteral("-c"), QStringLiteral("import openpyxl") });
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

inline QByteArray Run(const QString &script, const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.start(Python(), QStringList { QStringLiteral("-c"), script } + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

// Every worksheet: {"name", "freeze", "paper", "landscape", "fitWidth" (pages across when the
// print is fitted to pages, else 0), "repeat" (rows), "repeatCols", "widths": {col: width},
// "heights": {row number: height}, "rows": [[{"v", "t", "fmt", "bold"} | null, ...], ...]}.
inline QJsonArray Read(const QString &fileName, QString *error = nullptr)
{
    static const QString script = QStringLiteral(R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.value is None and not c.font.b:
                cells.append(None)
            else:
                cells.append({"v": c.value, "t": c.data_type, "fmt": c.number_format, "bold": bool(c.font.b)})
        while cells and cells[-1] is None:
            cells.pop()
        rows.append(cells)
    fit = ws.sheet_properties.pageSetUpPr is not None and ws.sheet_properties.pageSetUpPr.fitToPage
    fitWidth = (1 if ws.page_setup.fitToWidth is None else int(ws.page_setup.fitToWidth)) if fit else 0
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
    heights = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    out.append({"name": ws.title, "freeze": ws.freeze_panes, "paper": ws.page_setup.paperSize,
                "landscape": ws.page_setup.orientation == "landscape",
                "fitWidth": fitWidth, "repeat": ws.print_title_rows,
                "repeatCols": ws.print_title_cols or "",
                "widths": widths, "heights": heights, "rows": rows})
print(json.dumps(out, ensure_ascii=False, default=str))
)PY");
    return QJsonDocument::fromJson(Run(script, { fileName }, error)).array();
}

// Writes values into a workbook and saves it again: 'cells' maps "Sheet!A1" to a number or
// a text.
inline bool Fill(const QString &fileName, const QJsonObject &cells, QString *error = nullptr)
{
    static const QString script = QStringLiteral(R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ref, value in json.loads(sys.argv[2]).items():
    sheet, cell = ref.split("!")
    wb[sheet][cell] = value
wb.save(sys.argv[1])
print("ok")
)PY");
    return Run(script,
               { fileName, QString::fromUtf8(QJsonDocument(cells).toJson(QJsonDocument::Compact)) },
               error)
        .startsWith("ok");
}

} // namespace SpreadsheetProbe
