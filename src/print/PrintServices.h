#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QPrinter;
struct TQRPageSettings;
class QWidget;

// The message boxes, questions, file dialogs and printer dialogs of the report engine and
// the preview go through these hooks, so tests can answer them. Without a hook they go to the
// program's message service (TMessageService, which tests can answer as well) and errors to
// its error handler.
class TPrintServices
{
public:
    // Returns the button pressed.
    using MessageBoxFn = std::function<QMessageBox::StandardButton(
        QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon,
        QMessageBox::StandardButtons buttons)>;
    // Filter in the form "Description (*.EXT)|*.EXT|..."; 'filterIndex' in: the entry offered
    // first, out: the entry chosen (from 1). Empty result: cancelled.
    using FileDialogFn = std::function<QString(QWidget *parent, const QString &title,
                                               const QString &filter, const QString &defaultExt,
                                               int *filterIndex)>;
    using PrintDialogFn = std::function<bool(QPrinter *printer, QWidget *parent)>;
    using PrinterFactoryFn = std::function<std::unique_ptr<QPrinter>()>;
    using ErrorFn = std::function<void(const std::exception &e)>;
    using PageSetupFn = std::function<bool(TQRPageSettings &settings, QWidget *parent)>;

    static QMessageBox::StandardButton messageBox(QWidget *parent, const QString &text,
                                                  QMessageBox::Icon icon = QMessageBox::Information,
                                                  QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                  const QString &caption = QString());
    static QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                const QString &defaultExt, int *filterIndex);
    // A saved file's name: a name without extension gets the chosen format's (from the
    // dialog's filter "Description (*.EXT)", else defaultExt) in lower case.
    static QString withExtension(const QString &fileName, const QString &nameFilter,
                                 const QString &defaultExt);
    static QString openFileName(QWidget *parent, const QString &title, const QString &filter,
                                const QString &defaultExt, int *filterIndex);
    static bool printDialog(QPrinter *printer, QWidget *parent);
    // Whether the system has a printer installed. Asked only when the user prints on paper,
    // never to enable a command: the preview, exports and PDF files need no printer.
    static bool printerInstalled();
    static std::unique_ptr<QPrinter> createPrinter();
    // Errors of slots and generation steps, which cannot throw into the event loop. Call only
    // inside a catch block: without ErrorHook the exception goes to the program's error handler.
    static void handleError(const std::exception &e);

    static MessageBoxFn MessageBoxHook;
    static FileDialogFn SaveDialogHook;
    static FileDialogFn OpenDialogHook;
    static PrintDialogFn PrintDialogHook;
    static PrinterFactoryFn PrinterFactory;
    static ErrorFn ErrorHook;
    static PageSetupFn PageSetupHook;
    static std::function<QStringList()> PrinterNamesHook;

    // Caption of message boxes; empty: the program's application title.
    static QString ApplicationTitle;
    static QString applicationTitle();
    // The main window that owns the preview and progress windows; null: none.
    static QWidget *MainWindow;
    static QWidget *mainWindow() { return MainWindow; }

    // "Description (*.EXT)|*.EXT|..." to Qt's "Description (*.EXT);;..." list.
    static QStringList qtFilters(const QString &filter);
};
