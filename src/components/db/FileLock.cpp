/*
 * Serialises access to a shared file through a companion lock file: the constructor returns only
 * with the lock held, and destroying the object releases it.
 */
#include "components/db/FileLock.h"

#include "components/db/DBErrors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

TFileLock::TFileLock(const QString &fileName, int waitMs)
    : m_lock(fileName + QStringLiteral(".lock"))
{
    // A lock file cannot be created in a missing directory, so the path is made first.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    m_lock.setStaleLockTime(30000);
    // QLockFile's own waiting doubles its pauses; short random ones keep the queue fair.
    QElapsedTimer waited;
    waited.start();
    // Tried once before the loop, so a waitMs of 0 still makes one attempt.
    bool locked = m_lock.tryLock(0);
    while (!locked && waited.elapsed() < waitMs) {
        QThread::msleep(2 + QRandomGenerator::global()->bounded(10));
        locked = m_lock.tryLock(0);
    }
    if (!locked)
        throw EDatabaseError(QStringLiteral("Файл \"%1\" занят другой программой.")
                                 .arg(QDir::toNativeSeparators(fileName)));
}

bool RestrictToOwner(const QString &fileName)
{
    return QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
}
