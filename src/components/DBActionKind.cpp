/*
 * Decides when a data-aware component is enabled and carries out its data-set operation. A kind's
 * row in the table supplies two sets of state tests; TrDBEnableRule::Compute runs them through
 * TestState, and RunKind performs the operation. TrDBComponentLink turns each data-link event it
 * overrides into one OnChange call, which the buttons use to compute their state again. RunKind
 * does not repeat the enabling tests, so the two halves meet only in the component that uses them.
 */
#include "components/DBActionKind.h"

#include "components/ComponentsLog.h"
#include "components/MessageService.h"
#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Field.h"

namespace {

int Key(Qt::Key key)
{
    return QKeyCombination(key).toCombined();
}

// The rows are indexed by the numeric value of TrDBAction, so their order must follow the enum:
// tbaPost is 11 and finds its row at index 11. A kind added to the enum needs a row at the same
// place. The image number is separate from the index, since insert and append share image 5 and
// both delete kinds share image 6.
const QList<TrDBActionInfo> &Kinds()
{
    static const QList<TrDBActionInfo> kinds = {
        { QString(), QString(), 0, -1, QString(), 0, 0 },
        { QStringLiteral("&Первая"), QStringLiteral("Перейти на первую запись"), NoShortCut, 0,
            QStringLiteral("RDBN_FIRST"), 0, DBOptions({ tboFirst, tboEditing }) },
        { QStringLiteral("П&редыдущая"), QStringLiteral("Перейти на предыдущую запись"),
            Key(Qt::Key_Up), 1, QStringLiteral("RDBN_PRIOR"), 0,
            DBOptions({ tboFirst, tboEditing }) },
        { QStringLiteral("С&ледующая"), QStringLiteral("Перейти на следующую запись"),
            Key(Qt::Key_Down), 2, QStringLiteral("RDBN_NEXT"), 0,
            DBOptions({ tboLast, tboEditing }) },
        { QStringLiteral("Послед&няя"), QStringLiteral("Перейти на последнюю запись"), NoShortCut,
            3, QStringLiteral("RDBN_LAST"), 0, DBOptions({ tboLast, tboEditing }) },
        { QStringLiteral("О&бновить"), QStringLiteral("Обновить данные"), NoShortCut, 4,
            QStringLiteral("RDBN_REFRESH"), 0, DBOptions({ tboEditing }) },
        { QStringLiteral("&Добавить..."), QStringLiteral("Добавить запись"), Key(Qt::Key_Insert), 5,
            QStringLiteral("RDBN_INSERT"), DBOptions({ tboCanModify }), DBOptions({ tboEditing }) },
        { QStringLiteral("&Добавить..."), QStringLiteral("Добавить запись"), Key(Qt::Key_Insert), 5,
            QStringLiteral("RDBN_INSERT"), DBOptions({ tboCanModify }), DBOptions({ tboEditing }) },
        { QStringLiteral("&Удалить"), QStringLiteral("Удалить текущую запись"), Key(Qt::Key_Delete),
            6, QStringLiteral("RDBN_DELETE"), DBOptions({ tboCanModify }),
            DBOptions({ tboEmpty, tboEditing }) },
        { QStringLiteral("&Изменить..."), QStringLiteral("Изменить текущую запись"),
            Key(Qt::Key_F4), 7, QStringLiteral("RDBN_EDIT"), DBOptions({ tboCanModify }),
            DBOptions({ tboEmpty, tboEditing }) },
        { QStringLiteral("Прос&мотреть"), QStringLiteral("Просмотреть текущую запись"), NoShortCut,
            8, QStringLiteral("RDBN_VIEW"), DBOptions({ tboAfterEditAssigned }),
            DBOptions({ tboEmpty, tboEditing }) },
        { QStringLiteral("&Сохранить"), QStringLiteral("Сохранить изменения"), NoShortCut, 9,
            QStringLiteral("RDBN_POST"), DBOptions({ tboEditing }), 0 },
        { QStringLiteral("&Отменить"), QStringLiteral("Отменить изменения"), Key(Qt::Key_Escape),
            10, QStringLiteral("RDBN_CANCEL"), DBOptions({ tboEditing }), 0 },
        { QStringLiteral("&Удалить"), QStringLiteral("Удалить текущую запись"), Key(Qt::Key_Delete),
            6, QStringLiteral("RDBN_DELETE"), DBOptions({ tboCanModify }),
            DBOptions({ tboEmpty, tboEditing }) },
        { QStringLiteral("О&чистить"), QStringLiteral("Очистить поле"), Key(Qt::Key_Delete), 11,
            QStringLiteral("NULL_BTN"), DBOptions({ tboEditing }), DBOptions({ tboNULL }) },
    };
    return kinds;
}

// Expects a data set that is not null; TestState ensures this before calling.
bool Test(TDataSet *ds, TField *field, TrDBOption option)
{
    const TDataSetState state = ds->State();
    switch (option) {
    case tboFirst:
        return ds->Bof();
    case tboLast:
        return ds->Eof();
    case tboEmpty:
        // Being at the start and at the end at once means there are no records. A closed set
        // counts as empty too.
        return !ds->Active() || (ds->Bof() && ds->Eof());
    case tboCanModify:
        // A given field decides alone; the data set is asked only when there is none.
        return field ? field->CanModify() : ds->CanModify();
    case tboInserting:
        return state == dsInsert;
    case tboModifying:
        return state == dsEdit;
    case tboEditing:
        return state == dsEdit || state == dsInsert;
    case tboAfterEditAssigned:
        return bool(ds->AfterEdit);
    case tboNULL:
        // Without a field the test is false, so as a negative test it does not disable anything.
        return field && field->IsNull();
    }
    return false;
}

void RefreshDataSet(TDataSet *ds, TField *field)
{
    // With a field only its own lookup list is read again, otherwise those of the whole data set.
    if (field)
        field->RefreshLookupList();
    else
        ds->RefreshLookupLists();
    // The position is taken before the refresh, because reopening in the fallback below loses it.
    // A closed set or one without a record gives NoBookmark, and then no values are collected
    // either.
    const TBookmark mark = ds->Active() && ds->HasRecord() ? ds->Bookmark() : NoBookmark;
    // A reopened data set has new records, so the current one is also remembered by its values.
    QStringList names;
    QVariantList values;
    if (mark != NoBookmark) {
        for (TField *f : ds->Fields()) {
            // Fields of other kinds are left out of the values used to find the record again.
            if (f->FieldKind() != fkData)
                continue;
            names.append(f->FieldName());
            values.append(f->Value());
        }
    }
    try {
        ds->Refresh();
    } catch (const std::exception &e) {
        // Reading again would drop cached edits not yet applied: the refusal stands.
        if (ds->UpdatesPending())
            throw;
        // The refresh could not re-read in place: read the data set again from the start and
        // come back to the record the user was on, when it is still there.
        qCInfo(lcComponents).noquote() << "refresh failed, reopening:" << e.what();
        ds->DisableControls();
        // The destructor enables the controls again even when Close, Open or the search throws;
        // otherwise they would stay disabled.
        struct Enable
        {
            TDataSet *ds;
            ~Enable() { ds->EnableControls(); }
        } enable { ds };
        ds->Close();
        ds->Open();
        // The bookmark is tried first and the search by values only when it is no longer valid.
        // One field passes its bare value, while several pass names joined by semicolons and a
        // list of values in the same order. All remembered fields take part, so a record changed
        // in the meantime may not be found.
        if (mark != NoBookmark && ds->BookmarkValid(mark))
            ds->GotoBookmark(mark);
        else if (!names.isEmpty())
            ds->Locate(names.join(u';'), names.size() == 1 ? values.first() : QVariant(values));
    }
}

} // namespace

const TrDBActionInfo &DBActionInfo(TrDBAction kind)
{
    const QList<TrDBActionInfo> &kinds = Kinds();
    // Values outside the table get row 0, which has empty texts and no tests.
    if (int(kind) < 0 || int(kind) >= kinds.size())
        return kinds.first();
    return kinds.at(int(kind));
}

QKeySequence ShortCutKey(int shortCut)
{
    if (shortCut == 0 || shortCut == NoShortCut)
        return QKeySequence();
    // Reverses Key(), which stored the key combination as an int.
    return QKeySequence(QKeyCombination::fromCombined(shortCut));
}

bool TestState(TDataSet *dataSet, TField *field, TrDBOptionSet positive, TrDBOptionSet negative)
{
    bool result = dataSet && dataSet->Active();
    // With no tests at all, an open data set is enough.
    if (positive == 0 && negative == 0)
        return result;
    if (result && positive != 0) {
        // The loop visits every option from tboFirst to tboNULL, so an option added after tboNULL
        // would be ignored until this bound and the one below are moved.
        for (int o = tboFirst; o <= tboNULL && result; ++o)
            if (HasOption(positive, TrDBOption(o)) && !Test(dataSet, field, TrDBOption(o)))
                result = false;
    }
    if (!result || negative == 0)
        return result;
    // One negative test that holds is enough to disable. For tbaFirst the set is tboFirst and
    // tboEditing, bits 0 and 6, or 65: on the first record Bof() is true and the result is false.
    for (int o = tboFirst; o <= tboNULL && result; ++o)
        if (HasOption(negative, TrDBOption(o)) && Test(dataSet, field, TrDBOption(o)))
            result = false;
    return result;
}

// False means nothing was done: no data set, a view without a handler, a declined deletion, a
// clear without a field, or tbaCustom. The buttons rely on this to skip OnAfterAction.
bool RunKind(TDataSet *dataSet, TField *field, TrDBAction kind)
{
    if (!dataSet)
        return false;
    switch (kind) {
    case tbaFirst:
        dataSet->First();
        return true;
    case tbaPrior:
        dataSet->Prior();
        return true;
    case tbaNext:
        dataSet->Next();
        return true;
    case tbaLast:
        dataSet->Last();
        return true;
    case tbaRefresh:
        RefreshDataSet(dataSet, field);
        return true;
    case tbaInsert:
        dataSet->Insert();
        return true;
    case tbaAppend:
        dataSet->Append();
        return true;
    case tbaDelete:
        dataSet->Delete();
        return true;
    case tbaEdit:
        dataSet->Edit();
        return true;
    case tbaView:
        // Viewing calls the AfterEdit handler directly, without calling Edit() on the data set.
        if (!dataSet->AfterEdit)
            return false;
        dataSet->AfterEdit(dataSet);
        return true;
    case tbaPost:
        dataSet->Post();
        return true;
    case tbaCancel:
        dataSet->Cancel();
        return true;
    // Unlike tbaDelete, which deletes at once, this kind asks first, with No as the default
    // button.
    case tbaConfirmDelete:
        TMessageService::Beep();
        if (TMessageService::ShowMessageBox(
                [dataSet] {
                    // The record names itself through the optional RecordCaption; a missing
                    // handler or an empty caption gives the general question.
                    const QString caption = dataSet->RecordCaption ? dataSet->RecordCaption(dataSet) : QString();
                    return caption.isEmpty() ? QStringLiteral("Удалить запись?")
                                             : QStringLiteral("Удалить %1?").arg(caption);
                }(),
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return false;
        dataSet->Delete();
        return true;
    case tbaNULL:
        if (!field)
            return false;
        field->Clear();
        return true;
    case tbaCustom:
        break;
    }
    return false;
}

void TrDBComponentLink::Changed()
{
    if (OnChange)
        OnChange();
}

void TrDBComponentLink::ActiveChanged()
{
    Changed();
}

void TrDBComponentLink::EditingChanged()
{
    Changed();
}

void TrDBComponentLink::DataSetChanged()
{
    Changed();
}

// The distance is not needed, since listeners compute their state afresh. Scrolling matters
// because leaving the first record changes the tboFirst test.
void TrDBComponentLink::DataSetScrolled(int)
{
    Changed();
}

// A changed value can alter tests such as tboNULL, so it is reported without saying which field it
// was.
void TrDBComponentLink::RecordChanged(TField *)
{
    Changed();
}

void TrDBComponentLink::LayoutChanged()
{
    Changed();
}

TField *TrDBEnableRule::FieldOf(TDataSource *source, const QString &name)
{
    // A blank name means that no field is bound, and the tests then apply to the data set as a
    // whole.
    if (!source || !source->DataSet() || name.trimmed().isEmpty())
        return nullptr;
    return source->DataSet()->FindField(name.trimmed());
}

bool TrDBEnableRule::Compute(const std::function<void(bool &enabled)> &aboutToEnable) const
{
    TDataSet *ds = DataSource ? DataSource->DataSet() : nullptr;
    bool enabled = TestState(ds, FieldOf(DataSource, DataField), Positive, Negative);
    // The control tests count only when a control source is set. If that source has no open data
    // set, TestState returns false and the component is disabled.
    if (enabled && ControlDataSource) {
        TDataSet *cds = ControlDataSource->DataSet();
        enabled = TestState(
            cds, FieldOf(ControlDataSource, ControlDataField), ControlPositive, ControlNegative);
    }
    // The callback runs only for a true result, so it can veto enabling but cannot enable what the
    // tests refused.
    if (enabled && aboutToEnable)
        aboutToEnable(enabled);
    return enabled;
}
