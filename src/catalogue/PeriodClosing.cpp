/*
 * Closes or reopens a period as a chain of early returns, so the write is reached only when the
 * user has the right, the state would really change and the answer was an explicit Yes.
 */
#include "catalogue/PeriodClosing.h"

#include "components/MessageService.h"
#include "model/ClosedPeriods.h"
#include "model/UserRights.h"

bool AskAndSetPeriodClosed(TDatabase &database, const TUserRights &rights, int period, bool close)
{
    // The right arrives as a reason text: empty means allowed, and any other text is shown with a
    // full stop added.
    const QString why = rights.WhyNotClosePeriods();
    if (!why.isEmpty()) {
        ShowMessageBox(why + QLatin1Char('.'), QMessageBox::Warning);
        return false;
    }
    const QString name = ClosedPeriods::PeriodName(database, period);
    // value() returns a default-constructed closure when the period is not in the list.
    const TPeriodClosure was = ClosedPeriods::ClosedList(database).value(period);
    // Asking for the state the period already has ends here, before any question or write.
    if (was.Closed == close) {
        ShowMessageBox(close ? QStringLiteral("Период \"%1\" уже %2.").arg(name, ClosedPeriods::ClosureText(was))
                             : QStringLiteral("Период \"%1\" не закрыт.").arg(name),
                       QMessageBox::Information);
        return false;
    }
    const QString question
        = close ? QStringLiteral("Закрыть период \"%1\"?\n\nОтчеты всех организаций за этот период нельзя будет "
                                 "изменять, рассчитывать, загружать в них данные, переносить в них данные, создавать "
                                 "и удалять, пока период не откроют снова. Закрытие запишется в историю каждого "
                                 "отчета периода.")
                      .arg(name)
                : QStringLiteral("Открыть период \"%1\"?\n\nОтчеты за этот период снова можно будет изменять. "
                                 "Открытие запишется в историю каждого отчета периода.")
                      .arg(name);
    // No is the default button, and any answer other than Yes leaves the period untouched.
    if (ShowMessageBox(question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // Nothing is caught here, so an exception from this call skips the success message below and
    // reaches the caller.
    ClosedPeriods::SetClosed(database, period, close);
    ShowMessageBox(close ? QStringLiteral("Период \"%1\" закрыт: его отчеты больше не изменяются. Открыть его снова "
                                          "можно той же командой.")
                               .arg(name)
                         : QStringLiteral("Период \"%1\" открыт: его отчеты снова можно изменять.").arg(name),
                   QMessageBox::Information);
    return true;
}
