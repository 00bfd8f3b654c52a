#pragma once

#include "print/QRFormStatement.h"

// Statutory form "F2N", the profit and loss statement of the current edition (form 0710002
// by its OKUD code), beside form "F2" of the older edition, which stays for the templates that
// name it: the statement's code block (TQRFormStatement) and table with two value columns,
// the title "за <period>" and the columns "За <period>" and "За <the same period a year
// before>", where the period runs from RepDate1 to RepDate2 ("2025 г." for a whole year,
// "январь - март 2026 г." from January to March); expenses and losses in parentheses; the
// head's signature with the date of signing.
class TQRForm2N : public TQRFormStatement
{
    Q_OBJECT
public:
    explicit TQRForm2N(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F2N"); }
    static TQRSheetGeometry SheetGeometry();

    // "2025 г." for the calendar year, "январь - март 2026 г." for months of one year, "март
    // 2026 г." for one month, otherwise the two dates ("с 15 марта 2026 г. по 30 июня 2026 г.").
    static QString PeriodText(const QDate &first, const QDate &last);
    // The titles of the two value columns.
    static QStringList ColumnHeadings(const QDate &first, const QDate &last);
    QString PeriodCaption(const QDate &first, const QDate &last) const override;
    QStringList ValueHeadings(const QDate &first, const QDate &last) const override;
};
