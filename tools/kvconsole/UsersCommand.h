#pragma once

// "kvconsole users": who may see and change what in a reporting database on a Firebird server.
//
//   kvconsole users -alias NAME -user ADMIN add LOGIN
//   kvconsole users -alias NAME -user ADMIN drop LOGIN
//   kvconsole users -alias NAME -user ADMIN grant LOGIN --branch ID [--subtree] --level read|enter|approve
//   kvconsole users -alias NAME -user ADMIN grant LOGIN --setup
//   kvconsole users -alias NAME -user ADMIN revoke LOGIN [--branch ID] [--setup]
//   kvconsole users -alias NAME -user ADMIN list
//
// add creates the Firebird user on the server (SQL CREATE USER; an existing user keeps its
// password) with the password taken from KV_NEW_PASSWORD, and lists it in the database's
// rights; drop removes both. The administrator's password comes from ISC_PASSWORD. No
// password is written anywhere: the server keeps only its own verifier. Exit codes as the
// console's: 0 done, 1 failed, 2 wrong command line or environment.

#include <QStringList>
#include <QTextStream>

class TUsersCommand
{
public:
    TUsersCommand(QTextStream &out, QTextStream &err);

    // Arguments after "users"; prints what it did or why not and returns the exit code.
    int Run(const QStringList &arguments);

private:
    QTextStream &m_out;
    QTextStream &m_err;
};
