#pragma once

// A lock on a small file that several programs read and rewrite (the alias list): held for one
// read-modify-write, taken with short, even waits so that a queue of writers does not starve
// one of them. A lock left by a program that died is taken over after half a minute.

#include <QLockFile>
#include <QString>

class TFileLock
{
public:
    // Locks fileName + ".lock", waiting up to waitMs; throws EDatabaseError naming the file
    // when it stays busy.
    explicit TFileLock(const QString &fileName, int waitMs = 20000);
    ~TFileLock() = default;
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

private:
    QLockFile m_lock;
};

// Makes a settings-like file readable and writable by its owner only.
bool RestrictToOwner(const QString &fileName);
