/*
 * Gives the report engine one entry to message boxes, file and printer dialogs, printers and error
 * handling. Each entry first looks at its static hook and, when one is set, returns the hook's
 * answer; otherwise it runs the real dialog or service. Open and save share runFileDialog, which
 * converts the filter string with qtFilters, and a save also completes the file name with
 * withExtension. The hooks are shared by the whole program, so a hook stays in force until it is
 * cleared.
 */
#include "print/PrintServices.h"

#include "print/ReportError.h"

#include "components/Guard.h"
#include "components/MessageService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

TPrintServices::MessageBoxFn TPrintServices::MessageBoxHook;
TPrintServices::FileDialogFn TPrintServices::SaveDialogHook;
TPrintServices::FileDialogFn TPrintServices::OpenDialogHook;
TPrintServices::PrintDialogFn TPrintServices::PrintDialogHook;
TPrintServices::PrinterFactoryFn TPrintServices::PrinterFactory;
TPrintServices::ErrorFn TPrintServices::ErrorHook;
TPrintServices::PageSetupFn TPrintServices::PageSetupHook;
std::function<QStringList()> TPrintServices::PrinterNamesHook;
QString TPrintServices::ApplicationTitle;
QWidget *TPrintServices::MainWindow = nullptr;

QMessageBox::StandardButton TPrintServices::messageBox(QWidget *parent, const QString &text,
                                                       QMessageBox::Icon icon,
                                                       QMessageBox::StandardButtons buttons,
                                                       const QString &caption)
{
    // The title is settled before the hook is asked, so a hook sees the same caption the user
    // would.
    const QString title = !caption.isEmpty() ? caption : applicationTitle();
    if (MessageBoxHook)
        return MessageBoxHook(parent, text, title, icon, buttons);
    return TMessageService::ShowMessageBox(text, icon, buttons, QMessageBox::NoButton, title, parent);
}

// Gives one entry per description and pattern pair, in the given order, which runFileDialog needs
// to turn filter indexes into entries and back. "PDF|*.PDF" becomes "PDF (*.PDF)" and
// "Text(*.txt)|*.txt" becomes "Text (*.txt)". A last part without a partner is dropped, so an
// empty filter gives an empty list.
QStringList TPrintServices::qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i);
        const QString pattern = parts.at(i + 1);
        // Qt reads the patterns from the parentheses; make sure they are there.
        if (!desc.contains(QLatin1Char('(')))
            desc += QStringLiteral(" (") + pattern + QLatin1Char(')');
        else if (!desc.contains(QStringLiteral(" (")))
            desc.replace(desc.indexOf(QLatin1Char('(')), 1, QStringLiteral(" ("));
        out.append(desc);
    }
    return out;
}

namespace {
QString runFileDialog(QWidget *parent, const QString &title, const QString &filter,
                      const QString &defaultExt, int *filterIndex, bool save)
{
    QFileDialog dlg(parent, title);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = TPrintServices::qtFilters(filter);
    dlg.setNameFilters(filters);
    // The index counts from 1 and the list from 0. An index outside the list selects nothing, and
    // the dialog keeps its own first choice.
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size())
        dlg.selectNameFilter(filters.at(*filterIndex - 1));
    // Cancelling returns before filterIndex is written, so the caller's value survives.
    if (TMessageService::ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    // A filter that isn't in the list gives -1 + 1 = 0, meaning no entry.
    const int chosen = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    if (filterIndex)
        *filterIndex = chosen;
    const QString file = dlg.selectedFiles().constFirst();
    return save ? TPrintServices::withExtension(file, dlg.selectedNameFilter(), defaultExt) : file;
}
} // namespace

QString TPrintServices::withExtension(const QString &fileName, const QString &nameFilter,
                                     const QString &defaultExt)
{
    // Any extension the user typed stays as typed; a missing one is the chosen format's, in
    // the lower case file names carry ("report.pdf", not "report.PDF").
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // Takes the first pattern of the filter: "Excel (*.XLSX *.XLS)" gives "XLSX", so "report"
    // becomes "report.xlsx". "*.*" has no word characters after the point and falls back to
    // defaultExt.
    static const QRegularExpression ext(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch m = ext.match(nameFilter);
    const QString suffix = m.hasMatch() ? m.captured(1) : defaultExt;
    if (suffix.isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix.toLower();
}

QString TPrintServices::saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                     const QString &defaultExt, int *filterIndex)
{
    // A hook's name is returned as it is, without passing through withExtension.
    if (SaveDialogHook)
        return SaveDialogHook(parent, title, filter, defaultExt, filterIndex);
    return runFileDialog(parent, title, filter, defaultExt, filterIndex, true);
}

QString TPrintServices::openFileName(QWidget *parent, const QString &title, const QString &filter,
                                     const QString &defaultExt, int *filterIndex)
{
    if (OpenDialogHook)
        return OpenDialogHook(parent, title, filter, defaultExt, filterIndex);
    return runFileDialog(parent, title, filter, defaultExt, filterIndex, false);
}

bool TPrintServices::printDialog(QPrinter *printer, QWidget *parent)
{
    if (PrintDialogHook)
        return PrintDialogHook(printer, parent);
    // The dialog writes the user's choices into the caller's printer, which must outlive the call.
    QPrintDialog dlg(printer, parent);
    return TMessageService::ExecDialog(dlg) == QDialog::Accepted;
}

bool TPrintServices::printerInstalled()
{
    const QStringList names
        = PrinterNamesHook ? PrinterNamesHook() : QPrinterInfo::availablePrinterNames();
    return !names.isEmpty();
}

std::unique_ptr<QPrinter> TPrintServices::createPrinter()
{
    if (PrinterFactory)
        return PrinterFactory();
    // The caller owns the printer. HighResolution makes it work at the device's own resolution
    // instead of the screen's.
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

void TPrintServices::handleError(const std::exception &e)
{
    // With a hook set, the exception goes to the hook alone and the program's handler isn't
    // called.
    if (ErrorHook) {
        ErrorHook(e);
        return;
    }
    // Called inside a catch block: the program's error handler takes the exception from there.
    HandleCurrentException(nullptr);
}

QString TPrintServices::applicationTitle()
{
    return ApplicationTitle.isEmpty() ? TMessageService::ApplicationTitle() : ApplicationTitle;
}
