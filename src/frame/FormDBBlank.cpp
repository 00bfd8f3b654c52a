/*
 * Shows one record of a dataset for viewing, editing or inserting. Bind reads the dataset's state
 * once and sets the title, the accepting button and its help context from it; the accept handler
 * relies on that remembered state. Accepting posts the record and refreshes the data where needed.
 * Cancelling only closes the dialog, and the destructor then cancels a record still in edit or
 * insert state, so pending changes last until the dialog object is destroyed.
 */
#include "frame/FormDBBlank.h"

#include "ui_FormDBBlank.h"

#include "components/DBActionKind.h"
#include "components/DBrBitBtn.h"
#include "components/Guard.h"
#include "components/MessageService.h"
#include "components/Resources.h"
#include "components/UnescapeText.h"
#include "components/db/DBDataSet.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Query.h"
#include "frame/DialogHelp.h"

#include <QKeyEvent>

namespace {
const QString kViewMark = QStringLiteral(" [Просмотр]");

QString CutBefore(const QString &text, const QString &mark)
{
    const qsizetype at = text.indexOf(mark);
    return at >= 0 ? text.left(at) : text;
}
} // namespace

TFormDBBlank::TFormDBBlank(
    QWidget *parent, TDataSet *dataSet, int newWordForm, QList<TDataSet *> related)
    : TDialogBase(parent)
    , ui(std::make_unique<Ui::TFormDBBlank>())
    , m_dataSource(std::make_unique<TDataSource>())
    , m_newWordForm(newWordForm)
    , m_related(std::move(related))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FormDBBlank"));
    m_dataSource->SetName(QStringLiteral("DataSource"));
    m_dataSource->SetAutoEdit(false);
    SetHelpContext(this, 20100);
    SetHelpContext(ui->cancelButton, 20103);

    ui->cancelButton->SetDataSource(m_dataSource.get());
    ui->cancelButton->SetPositive(DBOptions({ tboEditing }));
    SetUpButtons(ui->acceptButton, ui->cancelButton, ui->helpButton);
    ConnectGuarded(ui->acceptButton, &QPushButton::clicked, this, &TFormDBBlank::onAcceptClicked);

    // Comes last, because Bind works on the title set by setupUi and on a Cancel button already
    // tied to the data source.
    Bind(dataSet ? dataSet : m_dataSource->DataSet());
}

TFormDBBlank::~TFormDBBlank()
{
    // A record the dialog leaves in edit or insert state is cancelled.
    Guarded([this] {
        TDataSet *ds = DataSet();
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
    });
    // The button is a child widget and outlives the members of this class: it is deleted only in
    // the QWidget destructor, after m_dataSource is gone. It must not keep a pointer to it.
    ui->cancelButton->SetDataSource(nullptr);
}

QGroupBox *TFormDBBlank::fieldsBox() const
{
    return ui->fieldsBox;
}
QPushButton *TFormDBBlank::acceptButton() const
{
    return ui->acceptButton;
}
TDBrBitBtn *TFormDBBlank::cancelButton() const
{
    return ui->cancelButton;
}
QPushButton *TFormDBBlank::helpButton() const
{
    return ui->helpButton;
}

TDataSet *TFormDBBlank::DataSet() const
{
    return m_dataSource->DataSet();
}

QString TFormDBBlank::NewWord(int newWordForm)
{
    // The number picks the Russian ending that agrees with the record's noun: 0 neuter, 2
    // feminine, 3 plural, any other value masculine.
    switch (newWordForm) {
    case 0:
        return QStringLiteral("Новое");
    case 2:
        return QStringLiteral("Новая");
    case 3:
        return QStringLiteral("Новые");
    default:
        return QStringLiteral("Новый");
    }
}

QString TFormDBBlank::CaptionForState(
    const QString &caption, bool inserting, bool editing, int newWordForm)
{
    // Bind passes the current title back in, so old additions are cut first and do not pile up. "X
    // [Просмотр]" becomes "X - Новый" when inserting with form 1, and "X" when editing. A caption
    // must not contain " - " itself, as the rest would be lost.
    QString text = CutBefore(caption, QStringLiteral(" - "));
    if (inserting)
        text += QStringLiteral(" - ") + NewWord(newWordForm);
    if (editing) {
        text.remove(kViewMark);
    } else {
        text = CutBefore(text, QStringLiteral(" ["));
        text += kViewMark;
    }
    return text;
}

void TFormDBBlank::Bind(TDataSet *dataSet)
{
    m_dataSource->SetDataSet(dataSet);
    const TDataSetState state = dataSet ? dataSet->State() : dsInactive;
    m_editing = state == dsEdit || state == dsInsert;
    // Kept because Post changes the dataset's state, while the accept handler still has to know
    // that the record was a new one.
    m_boundState = state;
    setWindowTitle(CaptionForState(windowTitle(), state == dsInsert, m_editing, m_newWordForm));

    if (m_editing) {
        ui->acceptButton->setIcon(TResources::LoadGlyph(QStringLiteral("BBOK"), 2));
        auto *dbSet = dynamic_cast<TDBDataSet *>(dataSet);
        // Inside a running transaction the button reads "OK"; in the other editing cases, also for
        // a dataset without a database, it offers to save. Each wording has its own help page.
        if (dbSet && dbSet->Database() && dbSet->Database()->InTransaction()) {
            ui->acceptButton->setText(QStringLiteral("OK"));
            SetHelpContext(ui->acceptButton, 20104);
        } else {
            ui->acceptButton->setText(QStringLiteral("Сохранить"));
            SetHelpContext(ui->acceptButton, 20101);
        }
    } else {
        ui->acceptButton->setIcon(TResources::LoadGlyph(QStringLiteral("EXIT_BTN"), 1));
        ui->acceptButton->setText(QStringLiteral("&Закрыть"));
        SetHelpContext(ui->acceptButton, 20102);
    }
    ui->cancelButton->UpdateEnabled();
}

void TFormDBBlank::onAcceptClicked()
{
    TDataSet *ds = DataSet();
    if (ds) {
        // If Post throws, accept() is not reached and the dialog stays open with the record.
        if (m_editing)
            ds->Post();
        auto *query = dynamic_cast<TQuery *>(ds);
        // A query is refreshed even after mere viewing, other datasets only after an insert. A
        // live query is closed and opened again; the rest go through the refresh action.
        if (m_boundState == dsInsert || query) {
            if (query && query->RequestLive()) {
                query->Close();
                query->Open();
            } else {
                RunKind(ds, nullptr, tbaRefresh);
            }
        }
    }
    accept();
}

void TFormDBBlank::reject()
{
    TDataSet *ds = DataSet();
    // Edit state alone is not enough: a record that was opened for editing but not changed is
    // given up without a question.
    const bool pending = ds && (ds->State() == dsEdit || ds->State() == dsInsert) && ds->Modified();
    if (pending && m_askBeforeDiscard) {
        const auto answer = TMessageService::ShowMessageBox(
            UnescapeText(QStringLiteral(
                "Данные в форме были изменены.\\nПри нажатии кнопки OK изменения будут потеряны.")),
            QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton,
            QStringLiteral("Отмена изменений"), this);
        if (answer != QMessageBox::Ok)
            return;
    }
    // The record is not cancelled here; that is left to the destructor.
    QDialog::reject();
}

int TFormDBBlank::Run(TFormDBBlank &dialog)
{
    // Any result other than Accepted counts as mrCancel. The dialog still belongs to the caller,
    // whose destruction of it cancels a pending record.
    return TMessageService::ExecDialog(dialog) == QDialog::Accepted ? mrOk : mrCancel;
}

void TFormDBBlank::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc answers the Cancel button: "&Закрыть" when only viewing, else the Cancel button.
        if (!m_editing)
            ui->acceptButton->click();
        else if (ui->cancelButton->isEnabled())
            ui->cancelButton->click();
        // Accepted even when the Cancel button is disabled and nothing was clicked; otherwise
        // QDialog would take Esc and call reject().
        event->accept();
        return;
    }
    TDialogBase::keyPressEvent(event);
}

void TFormDBBlank::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QWidget *focus = focusWidget();
    if (focus && ui->fieldsBox->isAncestorOf(focus))
        return; // a dialog that chose its own field keeps it
    // The first field in the order Tab goes through.
    for (QWidget *next = ui->fieldsBox->nextInFocusChain(); next && next != ui->fieldsBox; next = next->nextInFocusChain()) {
        if (next == this)
            continue;
        // The focus chain is a ring through the whole window, so widgets outside the box are
        // passed over until it comes back to the box. A widget with a focus proxy is skipped,
        // since the focus would land on the proxy instead.
        if (ui->fieldsBox->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(this)
            && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
