// The console's status command: the filing matrix of a period as the monitoring window shows
// it, printed as a table or written to a workbook or a PDF file.

#include "Console.h"

#include "BatchSelection.h"
#include "ConsoleSupport.h"

#include "components/db/DBErrors.h"
#include "model/FilingMatrix.h"
#include "print/FilingMatrixExport.h"

#include <QDir>
#include <QFileInfo>

// Builds the filing matrix of one period, organisations down and templates across, and prints it
// with totals on both edges. The options become a request; when a template code was given, the
// matrix is read a second time, narrowed to that code's versions found in the first one. The
// problems flag then reduces the result, so the terminal table and the optional workbook or PDF
// come from the same final matrix.
int TConsole::Status(const QStringList &args)
{
    const TConsoleOptions o(args,
                            {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period"),
                             QStringLiteral("report"), QStringLiteral("branch"), QStringLiteral("group"),
                             QStringLiteral("out")},
                            {QStringLiteral("problems")});
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("status: лишний аргумент %1").arg(o.Positional().first())};
    QString out;
    bool pdf = false;
    if (o.Has(QStringLiteral("out"))) {
        // The path is checked before the session opens, so a wrong extension or folder costs no
        // matrix read.
        const QFileInfo file(o.Value(QStringLiteral("out")));
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("pdf") && suffix != QLatin1String("xlsx"))
            throw UsageProblem{QStringLiteral("status: файл должен быть .pdf или .xlsx: %1").arg(file.fileName())};
        if (!file.absoluteDir().exists())
            throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(file.absolutePath()));
        out = file.absoluteFilePath();
        pdf = suffix == QLatin1String("pdf");
    }
    TBatchSelection selection(o);
    TBatchSession session(o, QStringLiteral("status"));
    selection.Resolve(session);

    TFilingRequest request;
    request.Period = *selection.Period;
    // The branch is optional; when given, it limits the request to that organisation's subtree.
    if (selection.Branch)
        request.Subtree = *selection.Branch;
    if (o.Has(QStringLiteral("group")))
        request.Group = FindTemplateGroup(session.Attachment(), o.Value(QStringLiteral("group"))).GroupId;
    // A template code names its versions; the matrix shows those that take entries.
    TFilingMatrix matrix = ReadFilingMatrix(session.Attachment(), request);
    // The first read shows which templates the period has. If the code names versions 11 and 12
    // and only 12 is in the matrix, the second read asks for 12 alone.
    if (!selection.Reports.isEmpty()) {
        QList<int> shown;
        for (const TFilingTemplate &t : matrix.Templates)
            if (selection.Reports.contains(t.RepId))
                shown << t.RepId;
        // No common version is an error, so the second read never starts from an empty list.
        if (shown.isEmpty())
            throw UsageProblem{QStringLiteral("status: отчет %1 не принимается за период %2")
                                   .arg(selection.ReportCode, selection.PeriodText)};
        request.Reports = shown;
        matrix = ReadFilingMatrix(session.Attachment(), request);
    }
    // Has to come before the states and totals are taken, since everything below is computed from
    // the reduced matrix.
    if (o.Flag(QStringLiteral("problems")))
        matrix = matrix.ProblemsOnly();

    for (const QString &line : FilingMatrixTitle(matrix))
        m_out << line << Qt::endl;
    // This one list fixes the order of the total columns and of the total rows, so header and
    // figures line up.
    const QList<TFilingState> states = FilingTotalStates(matrix);
    QStringList header{QStringLiteral("Организация")};
    for (const TFilingTemplate &t : matrix.Templates)
        header << t.ShortTitle();
    for (TFilingState s : states)
        header << FilingStateText(s);
    QList<QStringList> rows;
    for (int r = 0; r < matrix.Organisations.size(); ++r) {
        const TFilingOrganisation &org = matrix.Organisations.at(r);
        // Two spaces per level show the hierarchy: an organisation at depth 2 is indented by four.
        QStringList row{QString(2 * org.Depth, QLatin1Char(' ')) + org.Name};
        for (int c = 0; c < matrix.Templates.size(); ++c)
            row << FilingStateText(matrix.Cell(r, c).State());
        const TFilingTotals totals = matrix.RowTotals(r);
        // Totals are indexed by the state's numeric value, not by its position in the list.
        for (TFilingState s : states)
            row << QString::number(totals[size_t(s)]);
        rows << row;
    }
    const TFilingTotals all = matrix.Totals();
    // One closing row per state: its count under each template, then its overall total.
    for (int i = 0; i < states.size(); ++i) {
        QStringList row{QStringLiteral("Итого: %1").arg(FilingStateText(states.at(i)))};
        for (int c = 0; c < matrix.Templates.size(); ++c)
            row << QString::number(matrix.ColumnTotals(c)[size_t(states.at(i))]);
        // The overall total appears only under the row's own state. With two states the last cells
        // are "5, blank" in the first row and "blank, 3" in the second, which keeps each row as
        // wide as the header.
        for (int k = 0; k < states.size(); ++k)
            row << (k == i ? QString::number(all[size_t(states.at(i))]) : QString());
        rows << row;
    }
    PrintTable(m_out, header, rows);
    if (!out.isEmpty()) {
        if (pdf)
            WriteFilingMatrixPdf(matrix, out);
        else
            WriteFilingMatrixXlsx(matrix, out);
        m_out << QStringLiteral("Записано в %1").arg(out) << Qt::endl;
    }
    return Done;
}
