// The import/export plug-in's entry points. The program loads the library for one export or
// import: piInit, then piExport or piImport, then piDone, and releases it again.
//
// A failure leaves an entry point as an exception: the program's loader turns it into the
// program's own error before it releases the library, and its error handler shows and logs it.

#include "ExImpData.h"
#include "FormExport.h"

#include "components/MessageService.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace {

// What piInit receives and the later entry points use, kept until piDone.
struct TPluginState
{
    // Turns null by itself if the window is destroyed, so later dialogs get no parent instead of a
    // dangling one.
    QPointer<QWidget> Window;
    // Not owned: it has to stay valid as long as piExport or piImport may run.
    fb::Attachment *Attachment = nullptr;
};

TPluginState &State()
{
    static TPluginState state;
    return state;
}

// Message boxes carry the program's own caption (the main window's title).
void TakeApplicationTitle()
{
    // The window's title comes first. Without one, a caption set earlier is kept, and the fixed
    // text is used only when there is none.
    QWidget *window = State().Window;
    if (window && !window->windowTitle().isEmpty())
        TMessageService::SetApplicationTitle(window->windowTitle());
    else if (TMessageService::ApplicationTitle().isEmpty())
        TMessageService::SetApplicationTitle(QStringLiteral("Отчетность"));
}

// Common wrapper of the entry points that refreshes the caption before the work, since the window
// title may change between calls. Exceptions from fn pass through.
template <class Fn> void Run(Fn fn)
{
    TakeApplicationTitle();
    fn();
}

void Export()
{
    TExImpData data(State().Attachment);
    const QList<TExImpRegisterEntry> entries = data.RegisterEntries();
    if (entries.isEmpty()) {
        TMessageService::ShowMessageBox(QStringLiteral("В реестре нет отчетов для экспорта."), QMessageBox::Information,
                                        QMessageBox::Ok, QMessageBox::NoButton, QString(), State().Window);
        return;
    }
    TFormExport form(entries, State().Window);
    if (TMessageService::ExecDialog(form) != QDialog::Accepted)
        return;
    const QList<int> ids = form.SelectedDataIDs();
    if (ids.isEmpty())
        return;
    // SaveToFile replaces an existing file without asking, and the name may have been typed by
    // hand, so the question is asked here. No is the default button.
    if (QFileInfo::exists(form.FileName())
        && TMessageService::ShowMessageBox(QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?").arg(form.FileName()),
                                           QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                                           QString(), State().Window)
               != QMessageBox::Yes)
        return;
    // The entries are read from the database before SaveToFile starts, so a failed read leaves the
    // target file untouched.
    TExImpFile::SaveToFile(form.FileName(), data.ReadEntries(ids));
    TMessageService::ShowMessageBox(QStringLiteral("Выгружено отчетов: %1.\nФайл: %2").arg(ids.size()).arg(form.FileName()),
                                    QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton, QString(),
                                    State().Window);
}

void Import()
{
    TExImpData data(State().Attachment);
    TFormImport form(State().Window);
    if (TMessageService::ExecDialog(form) != QDialog::Accepted)
        return;
    const QList<TExImpEntry> entries = TExImpFile::LoadFromFile(form.FileName());
    const auto answer = TMessageService::ShowMessageBox(
        QStringLiteral("Будут загружены данные отчетов: %1.\n"
                       "Данные этих отчетов в базе данных будут заменены.\nПродолжить?")
            .arg(entries.size()),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QString(), State().Window);
    if (answer != QMessageBox::Yes)
        return;
    QList<int> written;
    try {
        written = data.Import(entries);
    } catch (const EExImpError &e) {
        // One transaction for the whole file: a refused entry leaves all of them out.
        if (entries.size() < 2)
            throw;
        throw EExImpError(e.Message()
                          + QStringLiteral("\n\nНи один из отчетов файла (%1) не загружен: данные в базе "
                                           "данных остались прежними. Исправьте файл и загрузите его снова.")
                                .arg(entries.size()));
    }
    TMessageService::ShowMessageBox(QStringLiteral("Загружено отчетов: %1.").arg(written.size()),
                                    QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton, QString(),
                                    State().Window);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void piInit(void *applicationWindow, void *databaseHandle)
{
    Run([&] {
        // The window arrives as a native handle packed into a pointer. QWidget::find gives null
        // when no widget has that handle, and the plug-in then works without a parent window.
        State().Window = applicationWindow ? QWidget::find(WId(reinterpret_cast<quintptr>(applicationWindow))) : nullptr;
        State().Attachment = static_cast<fb::Attachment *>(databaseHandle);
    });
}

__attribute__((visibility("default"))) void piExport()
{
    Run(Export);
}

__attribute__((visibility("default"))) void piImport()
{
    Run(Import);
}

__attribute__((visibility("default"))) void piDone()
{
    // Forgets the window and the attachment without closing either. Another export or import needs
    // piInit first.
    State() = TPluginState();
}
}
