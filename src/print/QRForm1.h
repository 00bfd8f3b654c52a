#pragma once

#include "print/FormQROfficial.h"

#include <QHash>

// Statutory form "F1", the balance sheet (form 0710001 by its OKUD code): the code block with
// the date of the balance (day, month, year), the organisation with its OKPO code and taxpayer
// number, the kind of activity, the legal and property forms and the unit by OKEI; the title
// "на <date>"; the row name, the form's four-digit row code and three value columns headed by
// the dates the period gives ("На 31 марта 2026 г.", "На 31 декабря 2025 г.", "На 31 декабря
// 2024 г."); the sides "АКТИВ" and "ПАССИВ" and the template's chapters as section headings
// above their rows; the signatures with the date of signing.
class TQRForm1 : public TFormQROfficial
{
    Q_OBJECT
public:
    explicit TQRForm1(QObject *parent = nullptr);
    QString SheetCode() const override { return QStringLiteral("F1"); }
    static TQRSheetGeometry SheetGeometry();
    static TQROfficialLayout SheetLayout();

    // The headings of the three value columns for a balance dated d.
    static QStringList ColumnHeadings(const QDate &d);

    TQRLabel *LINN = nullptr;
    TQRLabel *LAddress = nullptr;  // the organisation's address, filled by the sheet's builder
    TQRBand *SideBand = nullptr;     // "АКТИВ" / "ПАССИВ"
    TQRBand *ChapterBand = nullptr;  // the section heading
    TQRLabel *LSide = nullptr;
    TQRLabel *LChapter = nullptr;
    TQRLabel *LSignDate = nullptr;

protected:
    void FormQRListBeforePrint(bool &printReport) override;

private:
    TQRBand *AddHeadingBand(const QString &name, TQRLabel **label, bool bold, double size);
    QVariant CurrentRow() const;
    // Headings due before a row (by ROW_ID), from the sheet's table.
    QHash<qint64, QString> m_sides;
    QHash<qint64, QString> m_chapters;
};
