/*
 * Turns a help file name and a context number into an HTML page on disk and shows it in the help
 * window. HelpPage does the lookup for all three Show functions, and its empty result is the sign
 * that the help is not installed, which Open reports to the user.
 */
#include "frame/HelpSystem.h"

#include "frame/HelpWindow.h"

#include "components/MessageService.h"
#include "components/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Only the base name counts, in lower case: "docs/Main.hlp" leads to the folder "main" under the
// help root.
QString HelpFolder(const QString &helpFile)
{
    QString root = qEnvironmentVariable("KV_HELP_DIR");
    if (root.isEmpty())
        root = ProgramFiles::DataFile(QStringLiteral("help"));
    return QDir(root).filePath(QFileInfo(helpFile).completeBaseName().toLower());
}

void Open(const QString &helpFile, const QString &page, const QString &fragment = QString())
{
    if (page.isEmpty()) {
        TMessageService::ShowMessageBox(
            QStringLiteral("Файл справки %1 не установлен.").arg(helpFile),
            QMessageBox::Information);
        return;
    }
    // The program's own help window: no web browser needed.
    THelpWindow::Instance()->ShowPage(QFileInfo(page).absolutePath(), page, fragment);
}

} // namespace

QString HelpPage(const QString &helpFile, int context)
{
    const QDir folder(HelpFolder(helpFile));
    // A control's context shares the page of its window's context (10203 -> 10200).
    for (const int number : { context, context / 100 * 100 }) {
        // Context 0, used for the contents, skips both tries and goes straight to index.html. So
        // does the rounded number of a context below 100: 30 / 100 * 100 is 0.
        if (number <= 0)
            continue;
        const QString page = folder.filePath(QStringLiteral("%1.html").arg(number));
        if (QFileInfo::exists(page))
            return page;
    }
    const QString index = folder.filePath(QStringLiteral("index.html"));
    return QFileInfo::exists(index) ? index : QString();
}

void ShowHelpContext(const QString &helpFile, int context)
{
    Open(helpFile, HelpPage(helpFile, context));
}

void ShowHelpContents(const QString &helpFile)
{
    Open(helpFile, HelpPage(helpFile, 0));
}

// The page is looked up just to learn whether the help is installed; the index itself is built
// from the folder.
void ShowHelpIndex(const QString &helpFile, const QString &keyword)
{
    const QString page = HelpPage(helpFile, 0);
    if (page.isEmpty()) {
        Open(helpFile, page);
        return;
    }
    THelpWindow::Instance()->ShowIndex(HelpFolder(helpFile), keyword);
}
