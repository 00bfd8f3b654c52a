/*
 * Binds a plain-text editor to one field through a TrFieldLink. A change of the value or record
 * reloads the text, a change of state just switches the read-only flag, and typing goes back in
 * two steps: the link is asked for edit state at once, the text is written when the focus leaves.
 * m_dirty says that typed text is still to be written.
 */
#include "components/widgets/DBMemo.h"

#include "components/widgets/FieldLink.h"

#include "components/Guard.h"
#include "components/db/DataSet.h"

TrDBMemo::TrDBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_link(std::make_unique<TrFieldLink>())
{
    setReadOnly(true);
    m_link->OnDataChange = [this] { ShowValue(); };
    m_link->OnStateChange = [this] { UpdateState(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText in ShowValue emits textChanged as well; without this check, merely showing
        // a record would count as typing.
        if (m_showing)
            return;
        m_dirty = true;
        if (m_editable && !isReadOnly())
            Guarded([this] { m_link->Edit(); }, this);
    });
}

TrDBMemo::~TrDBMemo()
{
    // The base class still emits signals while it goes (a line editor's editingFinished as
    // it loses the focus); the link is gone by then.
    blockSignals(true);
}

void TrDBMemo::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    ShowValue();
}

TDataSource *TrDBMemo::DataSource() const
{
    return m_link->DataSource();
}

void TrDBMemo::SetDataField(const QString &fieldName)
{
    m_link->SetFieldName(fieldName);
    ShowValue();
}

QString TrDBMemo::DataField() const
{
    return m_link->FieldName();
}

TField *TrDBMemo::Field() const
{
    return m_link->Field();
}

void TrDBMemo::SetEditable(bool editable)
{
    m_editable = editable;
    if (editable)
        UpdateState();
    else
        setReadOnly(true);
}

void TrDBMemo::UpdateState()
{
    if (m_editable)
        setReadOnly(!m_link->Field() || !m_link->CanModify());
}

void TrDBMemo::ShowValue()
{
    m_showing = true;
    TField *field = m_link->Field();
    setPlainText(field && (field->DataSet()->HasRecord() || m_link->Editing()) ? field->AsString() : QString());
    // The editor and the field agree again, so leaving the editor writes nothing.
    m_dirty = false;
    m_showing = false;
    UpdateState();
}

void TrDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (isReadOnly() || !m_dirty || !m_link->Field())
        return;
    Guarded([this] {
        // When the write is refused or throws, m_dirty stays set and the next loss of focus tries
        // again.
        if (m_link->Write(toPlainText()))
            m_dirty = false;
    }, this);
}
