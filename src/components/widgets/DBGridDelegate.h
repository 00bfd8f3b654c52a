#pragma once

// Draws and edits the cells of a TrDBGrid: asks the grid's cell callbacks for colour and font,
// runs its drawing hook, and edits with a line editor whose Enter and Tab commit and move on,
// refusing a text that the grid does not accept (a non-number in a numeric column).

#include <QStyledItemDelegate>

class TrDBGrid;

class TrDBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TrDBGridDelegate(TrDBGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The cell's whole text when it does not fit into the cell (the grid shows it as a tool
    // tip); empty when it fits.
    QString CutText(const QModelIndex &index, const QRect &rect) const;
    // The text the cell shows in that rectangle.
    QString ShownText(const QModelIndex &index, const QRect &rect) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Takes the text of an open editor into its cell as Enter does, without moving on, and
    // closes the editor; false when the text was refused (the editor is closed unchanged).
    bool CommitAndClose(QWidget *editor);
    // Whether an open editor holds a text other than its cell's.
    bool Changed(QWidget *editor) const;

private:
    // Commits the editor's text; false when it was refused (the editor is then closed unchanged).
    bool Commit(QWidget *editor);
    // The grid's colour and font for the cell.
    void ApplyCellParams(QStyleOptionViewItem *option, const QModelIndex &index) const;

    TrDBGrid *m_grid;
    // Set while a refused text is being reported, so the focus change of the message box does
    // not commit the same text again.
    mutable bool m_reporting = false;
};
