#pragma once

// The modal dialog in which one record of a data set is edited or viewed. The state of the data
// set when the dialog is bound decides: in edit or insert state the dialog edits ("Сохранить",
// or "OK" inside an open transaction), in browse state it only shows the record
// (" [Просмотр]" in the caption, "&Закрыть"). Descendants put data-aware editors bound to
// DataSource() into fieldsBox. The caller shows the dialog modally and frees it.

#include "frame/DialogBase.h"
#include "model/DialogOpeners.h"

#include <QList>

#include <memory>

class QGroupBox;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBrBitBtn;
namespace Ui {
class TFormDBBlank;
}

class TFormDBBlank : public TDialogBase
{
    Q_OBJECT

public:
    // dataSet: the data set whose current record is edited or viewed; none takes the data set
    // of DataSource() (a descendant sets it up before calling Bind itself). newWordForm selects
    // the word added to the caption of an inserting dialog (0 "Новое", 1 "Новый", 2 "Новая",
    // 3 "Новые"); related: further data sets for the descendant's own use (up to 21).
    TFormDBBlank(
        QWidget *parent, TDataSet *dataSet, int newWordForm = 1, QList<TDataSet *> related = {});
    ~TFormDBBlank() override;

    // Binds the dialog to a data set and sets caption and buttons by its state.
    void Bind(TDataSet *dataSet);

    TDataSource *DataSource() const { return m_dataSource.get(); }
    TDataSet *DataSet() const;
    bool Editing() const { return m_editing; }
    int BoundState() const { return m_boundState; }
    int NewWordForm() const { return m_newWordForm; }
    const QList<TDataSet *> &RelatedDataSets() const { return m_related; }
    bool AskBeforeDiscard() const { return m_askBeforeDiscard; }
    void SetAskBeforeDiscard(bool ask) { m_askBeforeDiscard = ask; }

    QGroupBox *fieldsBox() const; // GroupBox1
    QPushButton *acceptButton() const; // BitBtn1
    TDBrBitBtn *cancelButton() const; // BitBtn2
    QPushButton *helpButton() const; // BitBtn3

    static QString NewWord(int newWordForm);
    // The caption rules of binding, on a caption text.
    static QString CaptionForState(
        const QString &caption, bool inserting, bool editing, int newWordForm);

    // Shows a record dialog of class T for an opener request (model/DialogOpeners.h) and
    // returns the modal result (mrOk or mrCancel).
    template <class T>
    static int OpenDialog(const TDialogRequest &request, QWidget *parent = nullptr)
    {
        T dialog(parent, request.DataSet, request.NewWordForm, request.Related);
        return Run(dialog);
    }
    static int Run(TFormDBBlank &dialog);

    void onAcceptClicked();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Opens with the focus in the first field of the record (the buttons come first in the
    // widgets' order, since the fields are added after them).
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFormDBBlank> ui;
    std::unique_ptr<TDataSource> m_dataSource;
    int m_newWordForm;
    QList<TDataSet *> m_related;
    bool m_askBeforeDiscard = true;
    bool m_editing = false;
    int m_boundState = 0;
};
