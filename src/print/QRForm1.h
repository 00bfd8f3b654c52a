#pragma once

#include "print/QRFormStatement.h"

// Statutory form "F1", the balance sheet (form 0710001 by its OKUD code) of the current
// edition: the statement's code block (TQRFormStatement), the address line, the audit block
// ("Бухгалтерская отчетность подлежит обязательному аудиту" with the boxes ДА / НЕТ, the
// auditor's name, ИНН and ОГРН/ОГРНИП from the organisation's card), the title "на <date>";
// "Пояснения", the row name, the form's four-digit line code and three value columns headed
// by the dates the period gives ("На 31 марта 2026 г.", "На 31 декабря 2025 г.", "На 31
// декабря 2024 г."); the sides "АКТИВ" and "ПАССИВ" and the template's chapters as section
// headings above their rows; the head's signature with the date of signing.
class TQRForm1 : public TQRFormStatement
{
    Q_OBJECT
public:
    explicit TQRForm1(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F1"); }
    static TQRSheetGeometry SheetGeometry();
    static TQROfficialLayout SheetLayout() { return StatementLayout(); }

    // The headings of the three value columns for a balance dated d.
    static QStringList ColumnHeadings(const QDate &d);
    QString PeriodCaption(const QDate &first, const QDate &last) const override;
    QStringList ValueHeadings(const QDate &first, const QDate &last) const override;

    TQRLabel *LAddress = nullptr;  // the organisation's address, filled by the sheet's builder
    TQRLabel *LAuditYes = nullptr; // the boxes of the audit line
    TQRLabel *LAuditNo = nullptr;
    TQRLabel *LAuditorName = nullptr;
    TQRLabel *LAuditorINN = nullptr;
    TQRLabel *LAuditorOGRN = nullptr;

protected:
    QString SideOfRow(const QString &code, const QString &previous) const override;
};
