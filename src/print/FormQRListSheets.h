#pragma once

#include "print/FormQRList2.h"

// The column sheets by their number of value columns, each chosen by its sheet code in the
// template (REPORT.REPORT). Every sheet derives from the one with fewer columns; its page,
// column widths and type sizes are its own. Sheet "1" has a second value control that is
// disabled (a second template column bound to it does not print); sheet "12" continues on a
// second sheet of its kind when the template has more than twelve columns.

class TFormQRList1 : public TFormQRList2
{
    Q_OBJECT
public:
    explicit TFormQRList1(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("1"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList1(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList3 : public TFormQRList2
{
    Q_OBJECT
public:
    explicit TFormQRList3(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("3"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList3(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList4 : public TFormQRList3
{
    Q_OBJECT
public:
    explicit TFormQRList4(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("4"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList4(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList5 : public TFormQRList4
{
    Q_OBJECT
public:
    explicit TFormQRList5(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("5"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList5(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList6 : public TFormQRList5
{
    Q_OBJECT
public:
    explicit TFormQRList6(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("6"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList6(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList8 : public TFormQRList6
{
    Q_OBJECT
public:
    explicit TFormQRList8(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("8"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList8(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList10 : public TFormQRList8
{
    Q_OBJECT
public:
    explicit TFormQRList10(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("10"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList10(const TQRSheetGeometry &geometry, QObject *parent);
};

class TFormQRList12 : public TFormQRList10
{
    Q_OBJECT
public:
    explicit TFormQRList12(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("12"); }
    static TQRSheetGeometry SheetGeometry();

protected:
    TFormQRList12(const TQRSheetGeometry &geometry, QObject *parent);
};
