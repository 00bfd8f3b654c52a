#pragma once

// The register window ("Введены данные для отчетов"): the filled reports of the data module's
// ReportList, with status colours, sorting by three titles, the commands that open, calculate
// and check an entry's figures, and the search dialog that narrows the list. One window exists
// at a time (object name "FormRepList"); GUI thread only.

#include "frame/FormMDI.h"

#include <memory>

class QAction;
class TFormRepFind;

class TFormRepList : public TFormMDI
{
    Q_OBJECT

public:
    explicit TFormRepList(QWidget *parent = nullptr);
    ~TFormRepList() override;

    QAction *editDataItem = nullptr; // EditData1
    QAction *viewDataItem = nullptr; // ViewData1
    QAction *checkItem = nullptr; // Check1

    // The search dialog of this window (created with it, freed with it).
    TFormRepFind *FormRepFind() const { return m_find.get(); }

    // The status colour of a code: lime for "1", red for "E", yellow for any other non-empty
    // code, invalid (the grid's own background) for an empty one.
    static QColor StatusColor(const QString &code);
    // The index field names a title sets, empty for a title that does not sort.
    static QString TitleOrder(const QString &fieldName);

    void FormCreate();
    void FormActivate() override;
    void FormDeactivate() override;
    void FormClose();
    void RepListDblClick();
    void DBGrid1TitleBtnClick(int column);
    bool DBGrid1CheckButton(int column) const;
    bool DBGrid1GetBtnParams(int column) const;
    void DBGrid1DrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index, bool selected);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<TFormRepFind> m_find;
};
