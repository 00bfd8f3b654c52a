// kvreg: exports and imports the settings store as .reg text files, with command lines shaped
// like the registry editor's:
//   kvreg /e "file" "key"   export the key with everything under it
//   kvreg "file"            import (asks first and reports the outcome in a window)
//   kvreg /s "file"         import silently
//   kvreg /d "key"          delete the key with everything under it (asks first unless /s)
// Keys may start with HKEY_CURRENT_USER\ or HKCU\. Exit code 0 on success, 1 on failure or when
// the user declined, 2 on a wrong command line.

#include "components/Errors.h"
#include "components/RegistryStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

namespace {

const QString kTitle = QStringLiteral("Редактор настроек");

bool Interactive(bool silent)
{
    if (silent)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void Tell(bool interactive, QMessageBox::Icon icon, const QString &text)
{
    if (interactive) {
        QMessageBox box(icon, kTitle, text, QMessageBox::Ok);
        box.exec();
    } else {
        QTextStream(icon == QMessageBox::Critical ? stderr : stdout) << text << Qt::endl;
    }
}

bool Ask(bool interactive, const QString &text)
{
    if (!interactive)
        return true;
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int Usage()
{
    QTextStream(stderr) << "kvreg /e \"file\" \"key\" | kvreg [/s] \"file\" | kvreg [/s] /d \"key\""
                        << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the tool works as a console program (exit code and messages on stdout).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    bool silent = false;
    bool exportMode = false;
    bool deleteMode = false;
    QStringList rest;
    for (const QString &a : std::as_const(args)) {
        const QString l = a.toLower();
        if (l == u"/s" || l == u"-s")
            silent = true;
        else if (l == u"/e" || l == u"-e")
            exportMode = true;
        else if (l == u"/d" || l == u"-d")
            deleteMode = true;
        else
            rest.append(a);
    }
    const bool interactive = Interactive(silent);

    try {
        TRegistryStore store;
        if (exportMode) {
            if (rest.size() != 2 || deleteMode)
                return Usage();
            if (!store.ExportFile(rest.at(1), rest.at(0))) {
                Tell(interactive, QMessageBox::Critical,
                    QStringLiteral("Раздел %1 не найден.").arg(rest.at(1)));
                return 1;
            }
            return 0;
        }
        if (deleteMode) {
            if (rest.size() != 1)
                return Usage();
            if (!Ask(interactive,
                    QStringLiteral("Удалить раздел %1 со всем содержимым?").arg(rest.at(0))))
                return 1;
            if (!store.DeleteKey(rest.at(0))) {
                Tell(interactive, QMessageBox::Critical,
                    QStringLiteral("Раздел %1 не найден.").arg(rest.at(0)));
                return 1;
            }
            return 0;
        }
        if (rest.size() != 1)
            return Usage();
        const QString file = rest.at(0);
        if (!Ask(interactive,
                QStringLiteral("Добавить сведения из файла %1 в настройки?").arg(file)))
            return 1;
        store.ImportFile(file);
        if (interactive)
            Tell(true, QMessageBox::Information,
                QStringLiteral("Сведения из файла %1 внесены в настройки.")
                    .arg(QFileInfo(file).fileName()));
        return 0;
    } catch (const Exception &e) {
        Tell(interactive, QMessageBox::Critical, e.Message());
        return 1;
    }
}
