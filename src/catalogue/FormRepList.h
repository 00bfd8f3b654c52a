#pragma once

// The register window ("Введены данные для отчетов"): the filled reports of the data module's
// ReportList, with status colours, sorting by three titles, the commands that open, calculate
// and check an entry's figures, and the search dialog that narrows the list. Closed periods are
// marked in the period column and named in the status bar while an entry of one is current;
// the popup closes and reopens the current entry's period. One window exists at a time (object
// name "FormRepList"); GUI thread only.

#include "frame/FormMDI.h"

#include "model/ClosedPeriods.h"

#include <QHash>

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
    QAction *closePeriodItem = nullptr;  // closes the current entry's period
    QAction *reopenPeriodItem = nullptr; // reopens it
    QAction *dynamicsItem = nullptr; // the main window's "Динамика показателя..." on the current entry

    // The search dialog of this window (created with it, freed with it).
    TFormRepFind *FormRepFind() const { return m_find.get(); }

    // The status colour of a code: lime for "1", red for "E", yellow for any other non-empty
    // code, invalid (the grid's own background) for an empty one.
    static QColor StatusColor(const QString &code);
    // The index field names a title sets, empty for a title that does not sort.
    static QString TitleOrder(const QString &fieldName);

    // Closes (or reopens) the period of the current entry: refused in Russian without the
    // right, asks first, then says what it did. Through ClosedPeriods::SetClosed, as the
    // console's "period close|open".
    void SetCurrentPeriodClosed(bool close);
    // The closed periods read again from the server, and shown.
    void RefreshClosedPeriods();
    // Whether period PERID is closed as the window last read it, and by whom and when.
    TPeriodClosure PeriodClosure(const QVariant &period) const;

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
    void ShowCurrentPeriodState();
    // Takes this window's status text down (deactivated or closed).
    void TakeDownPeriodState();
    void UpdatePeriodItems();

    std::unique_ptr<TFormRepFind> m_find;
    QHash<int, TPeriodClosure> m_closed;
    QString m_statusShown; // the status text this window put up, to take it down again
};
