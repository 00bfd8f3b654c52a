// kvconsole history: the changes of figures and states of an entry or of a period, printed as
// a table or written to a workbook or a CSV file; purge and the retention setting; closing and
// reopening periods.

#include "Console.h"

#include "BatchSelection.h"
#include "ConsoleSupport.h"

#include "components/db/DBErrors.h"
#include "model/ChangeHistory.h"
#include "model/ClosedPeriods.h"
#include "model/RecordTexts.h"
#include "print/TableExport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// Answers the history and period commands. With purge or retention as its first argument, history
// works in a single transaction and reports only after the commit; otherwise its options become a
// filter, and one loop turns the changes read through it into two parallel sets of rows, texts for
// the terminal table and typed values for the file. The output path is checked before the session
// opens. Dates typed by the user pass through one parser that takes several notations. Closing or
// reopening a period first resolves the period from the options, then sets its flag and prints the
// outcome.
QDateTime DateOption(const TConsoleOptions &o, const QString &name)
{
    // A missing option gives an invalid QDateTime, not an error; the purge branch tests for
    // exactly that with isValid().
    if (!o.Has(name))
        return {};
    const QString text = o.Value(name);
    // The patterns are tried in order and must match the whole text: 05.03.2024 fails the first
    // and matches the second. A bare date becomes midnight at the start of that day.
    for (const char *format : {"yyyy-MM-dd", "dd.MM.yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    // Text with a time, such as 2024-03-05T14:30:00, fits neither pattern above and is parsed here
    // with its time kept.
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return dt;
    throw UsageProblem{QStringLiteral("history: --%1 должна быть датой ГГГГ-ММ-ДД или ДД.ММ.ГГГГ: %2").arg(name, text)};
}

QString NumberText(const QVariant &v)
{
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is shown as 0.3. An
    // invalid variant gives an empty text, which keeps "no figure" apart from 0.
    return v.isValid() ? QString::number(v.toDouble(), 'g', 15) : QString();
}

} // namespace

int TConsole::History(const QStringList &args)
{
    // The subcommand is recognised only as the first argument; in any other place the word is
    // parsed as part of the listing's arguments.
    if (!args.isEmpty() && (args.first() == QLatin1String("purge") || args.first() == QLatin1String("retention"))) {
        const QString action = args.first();
        const TConsoleOptions o(args.mid(1), {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("before")}, {});
        TBatchSession session(o, QStringLiteral("history"));
        fb::Transaction tr(session.Attachment());
        if (action == QLatin1String("retention")) {
            if (o.Positional().size() > 1)
                throw UsageProblem{QStringLiteral("history retention: нужно одно число дней (0 - хранить всё)")};
            // Without a number, retention only reports the current setting; a value of 0 or less
            // reads as unlimited.
            if (o.Positional().isEmpty()) {
                const int days = ChangeHistory::RetentionDays(tr);
                m_out << (days > 0 ? QStringLiteral("История хранится %1 дн.").arg(days)
                                   : QStringLiteral("История хранится без ограничения срока"))
                      << Qt::endl;
                tr.commit();
                return Done;
            }
            bool ok = false;
            const int days = o.Positional().first().toInt(&ok);
            // toInt clears ok for text such as "30d", so it is refused instead of becoming 0,
            // which would switch the limit off. A typed 0 is valid and means keep everything.
            if (!ok || days < 0)
                throw UsageProblem{QStringLiteral("history retention: число дней должно быть целым, 0 или больше")};
            ChangeHistory::SetRetentionDays(tr, days);
            // The commit precedes the message, so a commit that throws is never announced as done.
            tr.commit();
            m_out << (days > 0 ? QStringLiteral("История будет храниться %1 дн.").arg(days)
                               : QStringLiteral("История будет храниться без ограничения срока"))
                  << Qt::endl;
            return Done;
        }
        if (!o.Positional().isEmpty())
            throw UsageProblem{QStringLiteral("history purge: лишний аргумент %1").arg(o.Positional().first())};
        QDateTime before = DateOption(o, QStringLiteral("before"));
        // Without --before the stored retention period sets the cutoff. If that is unlimited too,
        // the command refuses to run, since there would be no date to purge up to.
        if (!before.isValid()) {
            const int days = ChangeHistory::RetentionDays(tr);
            if (days <= 0)
                throw UsageProblem{QStringLiteral("history purge: задайте --before ДАТА (срок хранения истории не задан)")};
            // Counted back from today and cut to midnight: with 30 days kept, a run on 31 March
            // gives 1 March 00:00.
            before = QDateTime(QDate::currentDate().addDays(-days), QTime(0, 0));
        }
        const int removed = ChangeHistory::Purge(tr, before);
        tr.commit();
        m_out << QStringLiteral("Удалено записей истории до %1: %2").arg(before.toString(QStringLiteral("dd.MM.yyyy"))).arg(removed)
              << Qt::endl;
        return Done;
    }

    const TConsoleOptions o(args,
                            {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("entry"), QStringLiteral("period"),
                             QStringLiteral("branch"), QStringLiteral("since"), QStringLiteral("until"),
                             QStringLiteral("by"), QStringLiteral("command"), QStringLiteral("out")},
                            {});
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("history: лишний аргумент %1").arg(o.Positional().first())};
    // Comparing the two flags for equality refuses both cases at once: neither option given, and
    // both given.
    if (o.Has(QStringLiteral("entry")) == o.Has(QStringLiteral("period")))
        throw UsageProblem{QStringLiteral("history: задайте --entry ID или --period P")};
    QString out;
    bool csv = false;
    if (o.Has(QStringLiteral("out"))) {
        // A wrong extension or a missing folder is reported here, before the session is opened and
        // any history is read.
        const QFileInfo file(o.Value(QStringLiteral("out")));
        const QString suffix = file.suffix().toLower();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx"))
            throw UsageProblem{QStringLiteral("history: файл должен быть .csv или .xlsx: %1").arg(file.fileName())};
        if (!file.absoluteDir().exists())
            throw EDatabaseError(QStringLiteral("Папка не существует: %1").arg(file.absolutePath()));
        out = file.absoluteFilePath();
        csv = suffix == QLatin1String("csv");
    }
    THistoryFilter filter;
    // Options that were not given stay invalid dates in the filter; a date without a time arrives
    // as midnight at the start of that day.
    filter.Since = DateOption(o, QStringLiteral("since"));
    filter.Until = DateOption(o, QStringLiteral("until"));
    // The user and the command are upper-cased, so the case in which they were typed makes no
    // difference to the filter.
    filter.User = o.Value(QStringLiteral("by")).toUpper();
    filter.Command = o.Value(QStringLiteral("command")).toUpper();
    TBatchSession session(o, QStringLiteral("history"));
    if (o.Has(QStringLiteral("entry"))) {
        filter.DataId = o.Number(QStringLiteral("entry"), 0);
        // Keys of 0 and below are refused, so a filter by entry always carries a positive DataId.
        if (filter.DataId <= 0)
            throw UsageProblem{QStringLiteral("history: --entry должен быть ключом отчета (DATAID)")};
    } else {
        TBatchSelection selection(o);
        // Resolve must run before Period is read, because the selection needs the session to turn
        // the typed text into keys.
        selection.Resolve(session);
        filter.Period = *selection.Period;
        // Branch is optional here; 0 goes into the filter when no organisation was given.
        filter.Branch = selection.Branch ? *selection.Branch : 0;
    }
    const QList<THistoryChange> changes = ChangeHistory::Read(session.Database(), filter);

    const QStringList header{QStringLiteral("Время"), QStringLiteral("Пользователь"), QStringLiteral("Команда"),
                             QStringLiteral("Отчет"), QStringLiteral("Строка"), QStringLiteral("Графа"),
                             QStringLiteral("Было"), QStringLiteral("Стало")};
    // Both lists get one row per change with the same eight columns as the header, so a new column
    // has to be added to all three.
    QList<QStringList> printed;
    QList<QVariantList> written;
    for (const THistoryChange &c : changes) {
        QString row, column, was, now;
        QVariant wasValue, nowValue;
        // Kind S is a change of an entry's state. The texts are worked out first, and then the
        // side that does not exist is replaced: the old one for an inserted entry, the new one for
        // a deleted one.
        if (c.Kind == QLatin1Char('S')) {
            column = QStringLiteral("состояние");
            was = ReportStatusText(c.OldText);
            now = ReportStatusText(c.NewText);
            if (c.Act == QLatin1Char('I'))
                was = QStringLiteral("(создан)");
            if (c.Act == QLatin1Char('D'))
                now = QStringLiteral("(удален)");
            wasValue = was;
            nowValue = now;
        } else if (c.Kind == QLatin1Char('P')) {
            column = QStringLiteral("период");
            // Only the text "1" counts as closed; anything else, an empty text included, is shown
            // as open.
            was = c.OldText == QLatin1String("1") ? QStringLiteral("закрыт") : QStringLiteral("открыт");
            now = c.NewText == QLatin1String("1") ? QStringLiteral("закрыт") : QStringLiteral("открыт");
            wasValue = was;
            nowValue = now;
        } else {
            row = ChangeHistory::RowText(c);
            // Columns 26 and 27 hold texts and get captions; the others are shown by number.
            column = c.Column == 26 ? QStringLiteral("наименование")
                : c.Column == 27    ? QStringLiteral("код")
                                    : QString::number(c.Column);
            // Columns up to 25 carry figures in OldValue and NewValue, the higher ones carry texts
            // in OldText and NewText. Reading the wrong pair would lose the change.
            if (c.Column > 25) {
                was = c.OldText;
                now = c.NewText;
                wasValue = was;
                nowValue = now;
            } else {
                was = NumberText(c.OldValue);
                now = NumberText(c.NewValue);
                // The file receives the original variants, not the texts rounded to 15 digits, so
                // figures stay numbers and a missing one stays an empty variant.
                wasValue = c.OldValue;
                nowValue = c.NewValue;
            }
        }
        const QString when = c.Changed.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        const QString command = ChangeHistory::CommandName(c.Command);
        printed << QStringList{when, c.User, command, QString::number(c.DataId), row, column, was, now};
        // The row cell prefers the number. With RowNumber 0 it takes the row's text, and if that
        // is empty too, as for state and period changes, an invalid variant.
        written << QVariantList{when, c.User, command, c.DataId, c.RowNumber != 0 ? QVariant(c.RowNumber) : row.isEmpty() ? QVariant() : QVariant(row), column,
                                wasValue, nowValue};
    }
    // The table is printed before the file is written, so the listing is already on the terminal
    // if writing fails.
    PrintTable(m_out, header, printed);
    m_out << QStringLiteral("Изменений: %1").arg(changes.size()) << Qt::endl;
    if (!out.isEmpty()) {
        if (csv)
            WriteTableCsv(out, header, written);
        else
            WriteTableXlsx(out, QStringLiteral("История"), header, written);
        m_out << QStringLiteral("Записано в %1").arg(out) << Qt::endl;
    }
    return Done;
}

int TConsole::Period(const QStringList &args)
{
    // The empty check has to come first, because first() may not be called on an empty list.
    if (args.isEmpty() || (args.first() != QLatin1String("close") && args.first() != QLatin1String("open")))
        throw UsageProblem{QStringLiteral("period: задайте close или open")};
    const bool close = args.first() == QLatin1String("close");
    const TConsoleOptions o(args.mid(1), {QStringLiteral("alias"), QStringLiteral("user"), QStringLiteral("period")}, {});
    if (!o.Positional().isEmpty())
        throw UsageProblem{QStringLiteral("period: лишний аргумент %1").arg(o.Positional().first())};
    TBatchSelection selection(o);
    TBatchSession session(o, QStringLiteral("period"));
    // The period is dereferenced and its text printed only after Resolve; SetClosed then handles
    // both directions through the flag.
    selection.Resolve(session);
    ClosedPeriods::SetClosed(session.Database(), *selection.Period, close);
    m_out << (close ? QStringLiteral("Период \"%1\" закрыт") : QStringLiteral("Период \"%1\" открыт")).arg(selection.PeriodText)
          << Qt::endl;
    return Done;
}
