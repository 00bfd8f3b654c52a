/*
 * Implements the data set's fields: conversion of values on the way in, formatting on the way out,
 * and lookups into another data set. TField keeps the common paths and leaves the type-specific
 * steps to overrides of ConvertIn, CheckRange, ParseText and FormatOut. Text entered by a user
 * goes from SetText through ParseText to SetValue, which hands it to the data set; CheckedValue
 * converts a value and then tests its bounds. Reading starts at Value, which asks the data set,
 * and ends in FormatOut. The values themselves live in the data set; a field stores its settings
 * and, for lookups, a cache that has to be dropped whenever the lookup set, its key fields or its
 * result field change.
 */
#include "components/db/Field.h"

#include "components/db/DataSet.h"
#include "components/db/DisplayFormat.h"

#include <cmath>
#include <limits>
#include <optional>

// Splits a semicolon list and drops blank parts: "ID; NAME;;" gives "ID" and "NAME".
QStringList SplitFieldNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

namespace {

QString numberText(double v)
{
    return FormatFloat(QString(), v);
}

// The integer overload prints all digits exactly; going through double would alter values beyond
// 2^53. CheckBounds picks the overload by its template type.
QString numberText(qint64 v)
{
    return QString::number(v);
}

// Refuses a value outside its bounds (an empty bound is open), in the same words for every kind
// of number.
template <typename T>
void CheckBounds(const QString &field, T value, std::optional<T> lowest, std::optional<T> highest)
{
    // Both bounds are inclusive: a value equal to one of them passes.
    const bool below = lowest && value < *lowest;
    const bool above = highest && value > *highest;
    if (!below && !above)
        return;
    // With both bounds set the message names the whole range, whichever side was crossed; the two
    // messages below serve a range open at one end.
    if (lowest && highest)
        throw EDatabaseError(QStringLiteral("Значение поля '%1' должно быть от %2 до %3.")
                                 .arg(field, numberText(*lowest), numberText(*highest)));
    if (below)
        throw EDatabaseError(QStringLiteral("Значение поля '%1' должно быть не меньше %2.").arg(field, numberText(*lowest)));
    throw EDatabaseError(QStringLiteral("Значение поля '%1' должно быть не больше %2.").arg(field, numberText(*highest)));
}

} // namespace

TField::TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size)
    : m_dataSet(dataSet)
    , m_fieldName(fieldName)
    , m_dataType(dataType)
    , m_size(size)
{
    // Registration happens while the base part is being built, so a virtual call made from
    // RegisterField would reach TField's version and not the derived one. A null data set gives a
    // free-standing field, as AsDateTime uses for parsing.
    if (m_dataSet)
        m_dataSet->RegisterField(this);
}

TField::~TField()
{
    // Both data sets were given this pointer, so both have to forget it before the object is gone.
    if (m_lookupDataSet)
        m_lookupDataSet->RemoveLookupUser(this);
    if (m_dataSet)
        m_dataSet->UnregisterField(this);
}

void TField::SetFieldKind(TFieldKind kind)
{
    m_kind = kind;
}

// Searches the data set's list on each call, so the position follows any reordering; -1 without a
// data set. The const_cast is there only because the list holds non-const pointers.
int TField::Index() const
{
    return m_dataSet ? int(m_dataSet->Fields().indexOf(const_cast<TField *>(this))) : -1;
}

int TField::DisplayWidth() const
{
    // A negative width means that none was set. The defaults below count characters: 6 fits
    // "-32768", 11 fits "-2147483648", 10 a date as dd.mm.yyyy, 8 a time and 19 both with a space.
    // A string field of size 0 still gets 1.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_dataType) {
    case ftString:
        return qMax(1, m_size);
    case ftSmallint:
        return 6;
    case ftInteger:
        return 11;
    case ftLargeint:
        return 15;
    case ftFloat:
        return 10;
    case ftBoolean:
        return 5;
    case ftDate:
        return 10;
    case ftTime:
        return 8;
    case ftDateTime:
        return 19;
    default:
        return 10;
    }
}

void TField::LayoutChanged()
{
    // Grids and other views of an open data set lay their columns out again.
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool visible)
{
    // An unchanged value returns early, which spares the views a new layout; the setters below
    // announce every call.
    if (m_visible == visible)
        return;
    m_visible = visible;
    LayoutChanged();
}

void TField::SetDisplayLabel(const QString &label)
{
    m_displayLabel = label;
    LayoutChanged();
}

void TField::SetDisplayWidth(int width)
{
    m_displayWidth = width;
    LayoutChanged();
}

void TField::SetDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    LayoutChanged();
}

Qt::Alignment TField::Alignment() const
{
    // A negative m_alignment means that none was set, and then the type decides: numbers go right,
    // the rest left.
    if (m_alignment >= 0)
        return Qt::Alignment(m_alignment);
    switch (m_dataType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

bool TField::CanModify() const
{
    // The field's own obstacles are tested first, and only then is the data set asked. A lookup
    // field counts as modifiable only while it has a lookup set.
    if (m_readOnly || m_kind == fkCalculated || !m_dataSet)
        return false;
    if (m_kind == fkLookup && !m_lookupDataSet)
        return false;
    return m_dataSet->CanModify();
}

void TField::SetLookupDataSet(TDataSet *dataSet)
{
    if (m_lookupDataSet == dataSet)
        return;
    // The old set has to be told before the pointer is overwritten, since afterwards the field no
    // longer knows it. The early return above keeps a repeated call from registering twice.
    if (m_lookupDataSet)
        m_lookupDataSet->RemoveLookupUser(this);
    m_lookupDataSet = dataSet;
    if (m_lookupDataSet)
        m_lookupDataSet->AddLookupUser(this);
    DropLookupCache();
}

void TField::SetLookupKeyFields(const QString &fields)
{
    m_lookupKeyFields = fields;
    DropLookupCache();
}

void TField::SetLookupResultField(const QString &field)
{
    m_lookupResultField = field;
    DropLookupCache();
}

void TField::SetKeyFields(const QString &fields)
{
    // The lookup cache stays valid here: it is indexed by the key fields of the lookup set, while
    // these names belong to this field's side.
    m_keyFields = fields;
}

void TField::SetLookupCache(bool cache)
{
    m_lookupCache = cache;
    DropLookupCache();
}

// With caching on and the lookup set open, the list is reloaded at once; otherwise the drop is
// enough, because LookupValue loads on demand. The event then makes views show the new lookup
// results.
void TField::RefreshLookupList()
{
    DropLookupCache();
    if (m_lookupCache && m_lookupDataSet && m_lookupDataSet->Active())
        LoadLookupCache();
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deDataSetChange);
}

// Joins the key parts into one text, each closed by a bar, with a marker for null so that it
// differs from an empty string. The values 7 and null give "7|", then the marker and "|".
// Seventeen significant digits keep distinct doubles distinct, and a double 5 yields the same "5"
// as an integer.
static QString keyOf(const QVariantList &values)
{
    QString key;
    for (const QVariant &v : values) {
        if (v.isNull())
            key += QStringLiteral("\x01|");
        else if (v.typeId() == QMetaType::Double)
            key += QString::number(v.toDouble(), 'g', 17) + QLatin1Char('|');
        else
            key += v.toString() + QLatin1Char('|');
    }
    return key;
}

static bool isIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint;
}

void TField::LoadLookupCache() const
{
    m_cache.clear();
    m_intCache.clear();
    m_cacheLoaded = true;
    TDataSet *ds = m_lookupDataSet;
    const QStringList keyNames = SplitFieldNames(m_lookupKeyFields);
    QList<TField *> keys;
    for (const QString &n : keyNames)
        keys << ds->FieldByName(n);
    TField *result = ds->FieldByName(m_lookupResultField);
    // A single integer key, the simple case, is indexed by its number, which avoids building a
    // text for every record and every lookup. The flag also tells LookupValue which of the two
    // caches to ask.
    m_intKeyed = keys.size() == 1 && isIntegerType(keys.first()->DataType());
    // Rows not fetched yet would be missing from the cache, and their keys would then look
    // unknown.
    ds->FetchAll();
    // Every record of the lookup set counts, also those its current filter hides: a register
    // line names its template even while the template list is narrowed for a dialog.
    const auto &store = ds->Store();
    if (!store)
        return;
    for (int slot = 0; slot < store->slotCount(); ++slot) {
        const TRecord *record = store->record(slot);
        if (record->status == TRecord::Deleted || record->removed)
            continue;
        // Values are read inside WithRecord so that the fields answer for this record and not for
        // the current one. A return in the callback ends only this record's turn.
        ds->WithRecord(record, [&] {
            if (m_intKeyed) {
                const QVariant k = keys.first()->Value();
                // Null keys are left out, and among duplicate keys the first record wins, because
                // a key already present is not overwritten.
                if (!k.isNull() && !m_intCache.contains(k.toLongLong()))
                    m_intCache.insert(k.toLongLong(), result->Value());
                return;
            }
            QVariantList k;
            for (TField *f : keys) {
                QVariant v = f->Value();
                // Integer parts of any width are brought to 64 bits here and again in LookupValue,
                // so that both sides build the key text from the same type.
                if (isIntegerType(f->DataType()) && !v.isNull())
                    v = QVariant(v.toLongLong());
                k << v;
            }
            const QString key = keyOf(k);
            if (!m_cache.contains(key))
                m_cache.insert(key, result->Value());
        });
    }
}

// Gives a null value when the lookup set is missing or closed, when any part of the key is null,
// and when the cache does not know the key. Without the cache, each call searches the lookup set
// itself.
QVariant TField::LookupValue(const QVariantList &keyValues) const
{
    if (!m_lookupDataSet || !m_lookupDataSet->Active())
        return QVariant();
    for (const QVariant &v : keyValues) {
        if (v.isNull())
            return QVariant();
    }
    if (m_lookupCache) {
        if (!m_cacheLoaded)
            LoadLookupCache();
        if (m_intKeyed) {
            // The numeric cache knows one-part keys only. A text such as "12" is accepted as the
            // key 12, while one that is no number finds nothing and raises no error.
            if (keyValues.size() != 1)
                return QVariant();
            bool ok = false;
            const qint64 k = keyValues.first().toLongLong(&ok);
            return ok ? m_intCache.value(k) : QVariant();
        }
        QVariantList k;
        for (const QVariant &v : keyValues) {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::LongLong:
            case QMetaType::UInt:
                k << QVariant(v.toLongLong());
                break;
            default:
                k << v;
            }
        }
        return m_cache.value(keyOf(k));
    }
    // One key is passed as a bare value and several as a list, in the order of m_lookupKeyFields.
    const QVariant key = keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues);
    return m_lookupDataSet->Lookup(m_lookupKeyFields, key, m_lookupResultField);
}

QVariant TField::Value() const
{
    return m_dataSet ? m_dataSet->GetFieldValue(this) : QVariant();
}

void TField::SetValue(const QVariant &value)
{
    // Without a data set there is nowhere to store the value, so the call has no effect.
    if (!m_dataSet)
        return;
    m_dataSet->SetFieldValue(this, value);
}

QVariant TField::OldValue() const
{
    return m_dataSet ? m_dataSet->GetOldFieldValue(this) : QVariant();
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::AsString() const
{
    // Uses the editing form of the value and leaves OnGetText out, unlike Text and DisplayText; a
    // handler's wording therefore does not show up here.
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    return FormatOut(v, false);
}

void TField::SetAsString(const QString &text)
{
    // String and memo fields take the text as typed, spaces included, and an empty text stays a
    // text. For the other types a blank input means NULL, and anything else has to pass ParseText.
    if (m_dataType == ftString || m_dataType == ftMemo) {
        SetValue(text);
        return;
    }
    SetValue(text.trimmed().isEmpty() ? QVariant() : ParseText(text));
}

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    bool ok = false;
    // NaN marks a text that is no number, so the test below can tell it from a real 0. The result
    // is rounded with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double d = v.typeId() == QMetaType::QString ? StrToFloatDef(v.toString(), std::nan("")) : v.toDouble(&ok);
    if (std::isnan(d))
        ConversionError(v);
    return int(std::llround(d));
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // Only text takes the way through double and is rounded; a stored 64-bit integer is returned
    // below without losing digits.
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!TryStrToFloat(v.toString(), d))
            ConversionError(v);
        return qint64(std::llround(d));
    }
    return v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    // Null reads as 0, as in the integer getters; call IsNull to tell it from a stored zero.
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!TryStrToFloat(v.toString(), d))
            ConversionError(v);
        return d;
    }
    return v.toDouble();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A bare time is placed on 30.12.1899, the same carrier date that TTimeField::FormatOut uses.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString) {
        // The temporary field has no data set, so it registers nowhere; it lends its parser and
        // this field's name. Text that is no date throws.
        const QVariant parsed = TDateTimeField(nullptr, m_fieldName).CheckedValue(v);
        return parsed.toDateTime();
    }
    return v.toDateTime();
}

void TField::SetAsDateTime(const QDateTime &value)
{
    // An invalid date-time is stored as NULL.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Any text outside this list reads as false without an error, whereas
        // TBooleanField::ParseText refuses words it does not know.
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("TRUE")
            || s == QLatin1String("Y") || s == QStringLiteral("Д") || s == QStringLiteral("ДА");
    }
    return v.toDouble() != 0.0;
}

QString TField::FormatValue(const QVariant &value, bool displayText) const
{
    if (value.isNull())
        return QString();
    return FormatOut(value, displayText);
}

QString TField::DisplayText() const
{
    // The handler runs for null values too, with an empty text, and can replace the text through
    // the reference. Its last argument tells display (true) from editing (false, see Text).
    QString text = FormatValue(Value(), true);
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, true);
    return text;
}

QString TField::Text() const
{
    QString text = FormatValue(Value(), false);
    if (OnGetText)
        OnGetText(const_cast<TField *>(this), text, false);
    return text;
}

void TField::SetText(const QString &text)
{
    // A handler takes over completely: nothing is stored unless it does so itself.
    if (OnSetText) {
        OnSetText(this, text);
        return;
    }
    SetAsString(text);
}

QVariant TField::CheckedValue(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    // Conversion comes first because CheckRange expects the field's own type. In a smallint field
    // the text "40000" converts to the integer 40000 and is then refused for exceeding 32767.
    QVariant v = ConvertIn(value);
    if (!v.isNull())
        CheckRange(v);
    return v;
}

QVariant TField::ConvertIn(const QVariant &value) const
{
    return value;
}

QString TField::FormatOut(const QVariant &value, bool) const
{
    return value.toString();
}

QVariant TField::ParseText(const QString &text) const
{
    return text;
}

void TField::CheckRange(const QVariant &) const
{
}

// Always throws; callers such as TBooleanField::ParseText rely on that and end with this call
// instead of a return.
void TField::ConversionError(const QVariant &value) const
{
    throw EDatabaseError(QStringLiteral("'%1' — недопустимое значение для поля '%2'.")
                             .arg(value.toString(), DisplayName()));
}

double TField::NumberIn(const QVariant &value) const
{
    double d = 0;
    // Text is parsed by TryStrToFloat, the other types by QVariant's own conversion; a failure of
    // either becomes the field's conversion error.
    if (value.typeId() == QMetaType::QString) {
        if (!TryStrToFloat(value.toString(), d))
            ConversionError(value);
        return d;
    }
    bool ok = false;
    d = value.toDouble(&ok);
    if (!ok)
        ConversionError(value);
    return d;
}

// ---------------------------------------------------------------------------------------------

TStringField::TStringField(TDataSet *dataSet, const QString &fieldName, int size)
    : TField(dataSet, fieldName, ftString, size)
{
}

QVariant TStringField::ConvertIn(const QVariant &value) const
{
    QString s;
    if (value.typeId() == QMetaType::Double)
        s = numberText(value.toDouble());
    else if (value.typeId() == QMetaType::QDate)
        s = FormatDateTime(QString(), QDateTime(value.toDate(), QTime(0, 0)));
    else
        s = value.toString();
    // Text that is too long is refused, not cut. Size 0 means no limit, and the length counts
    // QString's UTF-16 units.
    if (Size() > 0 && s.size() > Size())
        throw EDatabaseError(QStringLiteral("Значение поля '%1' не должно быть длиннее %2 симв.")
                                 .arg(DisplayName())
                                 .arg(Size()));
    return s;
}

TMemoField::TMemoField(TDataSet *dataSet, const QString &fieldName)
    : TField(dataSet, fieldName, ftMemo, 0)
{
}

QVariant TMemoField::ConvertIn(const QVariant &value) const
{
    return value.toString();
}

QString TMemoField::FormatOut(const QVariant &value, bool displayText) const
{
    // Display shows only the first line, so "a\nb" appears as "a"; the editing form keeps the
    // whole text.
    if (displayText)
        return value.toString().section(QLatin1Char('\n'), 0, 0);
    return value.toString();
}

// ---------------------------------------------------------------------------------------------

TIntegerField::TIntegerField(TDataSet *dataSet, const QString &fieldName)
    : TIntegerField(dataSet, fieldName, ftInteger)
{
}

TIntegerField::TIntegerField(TDataSet *dataSet, const QString &fieldName, TFieldType type, qint64 lowest,
                             qint64 highest)
    : TField(dataSet, fieldName, type, 0)
    , m_lowest(lowest)
    , m_highest(highest)
{
}

QVariant TIntegerField::ConvertIn(const QVariant &value) const
{
    const double d = NumberIn(value);
    // A fraction is refused, not rounded: 12.0 passes and 12.5 throws. NaN fails the first
    // comparison because it equals nothing. The range test has to precede the cast, which is
    // undefined for a double outside int.
    if (d != std::floor(d) || d > double(std::numeric_limits<int>::max())
        || d < double(std::numeric_limits<int>::min()))
        ConversionError(value);
    return QVariant(int(d));
}

QString TIntegerField::FormatOut(const QVariant &value, bool displayText) const
{
    // The two formats are independent: display uses DisplayFormat and editing uses EditFormat.
    // With neither set for the case at hand, the plain digits are printed.
    const QString &format = displayText ? DisplayFormat() : EditFormat();
    if (!format.isEmpty())
        return FormatFloat(format, value.toDouble());
    return QString::number(value.toLongLong());
}

QVariant TIntegerField::ParseText(const QString &text) const
{
    return ConvertIn(QVariant(text));
}

void TIntegerField::CheckRange(const QVariant &value) const
{
    // The type's own range narrows the field's bounds; a bound at the end of the 64-bit range
    // is no bound.
    const auto bound = [](const QVariant &set, qint64 type, bool lower) -> std::optional<qint64> {
        const qint64 open = lower ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        qint64 b = type;
        // The stricter of the two limits holds. In a smallint field a MinValue of -100000 still
        // gives -32768, while a MaxValue of 100 gives 100.
        if (!set.isNull())
            b = lower ? std::max(set.toLongLong(), type) : std::min(set.toLongLong(), type);
        return b == open ? std::nullopt : std::optional<qint64>(b);
    };
    CheckBounds<qint64>(DisplayName(), value.toLongLong(), bound(MinValue(), m_lowest, true),
                        bound(MaxValue(), m_highest, false));
}

TSmallintField::TSmallintField(TDataSet *dataSet, const QString &fieldName)
    : TIntegerField(dataSet, fieldName, ftSmallint, -32768, 32767)
{
}

TLargeintField::TLargeintField(TDataSet *dataSet, const QString &fieldName)
    : TIntegerField(dataSet, fieldName, ftLargeint)
{
}

QVariant TLargeintField::ConvertIn(const QVariant &value) const
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return QVariant(value.toLongLong());
    // Text is tried as an exact integer first, because double cannot hold every 64-bit number:
    // "9007199254740993" would come out ending in 2.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 exact = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return QVariant(exact);
    }
    const double d = NumberIn(value);
    // 9.2e18 lies just below 2^63, about 9.223e18, so the cast cannot overflow.
    if (d != std::floor(d) || std::fabs(d) > 9.2e18)
        ConversionError(value);
    return QVariant(qint64(d));
}

// ---------------------------------------------------------------------------------------------

TFloatField::TFloatField(TDataSet *dataSet, const QString &fieldName)
    : TField(dataSet, fieldName, ftFloat, 0)
{
}

QVariant TFloatField::ConvertIn(const QVariant &value) const
{
    const double d = NumberIn(value);
    // Infinity and NaN are refused here, so CheckRange compares ordinary numbers only.
    if (!std::isfinite(d))
        ConversionError(value);
    return QVariant(d);
}

QString TFloatField::FormatOut(const QVariant &value, bool displayText) const
{
    const double d = value.toDouble();
    const QString &format = displayText ? DisplayFormat() : EditFormat();
    if (!format.isEmpty())
        return FormatFloat(format, d);
    // QString::number always writes a point, hence the exchange for the locale's decimal sign.
    // m_precision counts significant digits, not decimals.
    QString text = QString::number(d, 'g', m_precision);
    text.replace(QLatin1Char('.'), DefaultFormatLocale().decimalPoint());
    return text;
}

QVariant TFloatField::ParseText(const QString &text) const
{
    return ConvertIn(QVariant(text));
}

void TFloatField::CheckRange(const QVariant &value) const
{
    const auto bound = [](const QVariant &set) {
        return set.isNull() ? std::nullopt : std::optional<double>(set.toDouble());
    };
    CheckBounds<double>(DisplayName(), value.toDouble(), bound(MinValue()), bound(MaxValue()));
}

// ---------------------------------------------------------------------------------------------

TBooleanField::TBooleanField(TDataSet *dataSet, const QString &fieldName)
    : TField(dataSet, fieldName, ftBoolean, 0)
{
}

QVariant TBooleanField::ConvertIn(const QVariant &value) const
{
    // Text must not reach toBool, which takes nearly any non-empty string for true, "Нет"
    // included.
    if (value.typeId() == QMetaType::QString)
        return ParseText(value.toString());
    return QVariant(value.toBool());
}

QString TBooleanField::FormatOut(const QVariant &value, bool) const
{
    return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
}

QVariant TBooleanField::ParseText(const QString &text) const
{
    // Case and outer spaces do not matter: " да " is true. Blank text is an error here, but
    // SetAsString turns it into NULL before it gets this far.
    const QString s = text.trimmed().toUpper();
    if (s == QStringLiteral("ДА") || s == QLatin1String("TRUE") || s == QLatin1String("1") || s == QStringLiteral("Д"))
        return true;
    if (s == QStringLiteral("НЕТ") || s == QLatin1String("FALSE") || s == QLatin1String("0") || s == QStringLiteral("Н"))
        return false;
    ConversionError(text);
}

// ---------------------------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TDataSet *dataSet, const QString &fieldName)
    : TField(dataSet, fieldName, ftDateTime, 0)
{
}

TDateTimeField::TDateTimeField(TDataSet *dataSet, const QString &fieldName, TFieldType type)
    : TField(dataSet, fieldName, type, 0)
{
}

// Tries the patterns in order, and the whole text has to match one. Forms with a time come first;
// a date alone gets midnight. ok is false when nothing fits.
static QDateTime parseDateTimeText(const QString &text, bool &ok)
{
    const QString s = text.trimmed();
    ok = true;
    static const char *const formats[] = {"dd.MM.yyyy hh:mm:ss", "d.M.yyyy h:mm:ss", "dd.MM.yyyy hh:mm",
                                          "d.M.yyyy h:mm", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    static const char *const dateFormats[] = {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "d.M.yy", "yyyy-MM-dd"};
    for (const char *f : dateFormats) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy, so years before 1950 move up a century:
            // "05.03.24" becomes 2024 and "05.03.75" stays 1975. The ending is tested so that a
            // year typed with four digits is left alone.
            if (QLatin1String(f).endsWith(QLatin1String(".yy")) && d.year() < 1950)
                d = d.addYears(100);
            return QDateTime(d, QTime(0, 0));
        }
    }
    ok = false;
    return {};
}

QVariant TDateTimeField::ConvertIn(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QDateTime)
        return value;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const QDateTime dt = parseDateTimeText(value.toString(), ok);
        if (!ok)
            ConversionError(value);
        return dt;
    }
    // Numbers, bare times and other types are refused.
    ConversionError(value);
}

QString TDateTimeField::FormatOut(const QVariant &value, bool displayText) const
{
    // Editing ignores DisplayFormat and uses the fixed pattern below, whose date part and seconds
    // parseDateTimeText can read back. In FormatDateTime's patterns mm is the month and nn the
    // minutes, unlike the Qt patterns used for parsing.
    const QString &format = displayText ? DisplayFormat() : QString();
    const QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
    return FormatDateTime(format.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:nn:ss") : format, dt);
}

QVariant TDateTimeField::ParseText(const QString &text) const
{
    return ConvertIn(QVariant(text));
}

TDateField::TDateField(TDataSet *dataSet, const QString &fieldName)
    : TDateTimeField(dataSet, fieldName, ftDate)
{
}

QVariant TDateField::ConvertIn(const QVariant &value) const
{
    const QVariant dt = TDateTimeField::ConvertIn(value);
    // A time of day is accepted and dropped: "05.03.2024 14:30" gives 05.03.2024.
    return dt.toDateTime().date();
}

QString TDateField::FormatOut(const QVariant &value, bool displayText) const
{
    const QString &format = displayText ? DisplayFormat() : QString();
    const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return FormatDateTime(format.isEmpty() ? QStringLiteral("dd.mm.yyyy") : format, QDateTime(d, QTime(0, 0)));
}

TTimeField::TTimeField(TDataSet *dataSet, const QString &fieldName)
    : TDateTimeField(dataSet, fieldName, ftTime)
{
}

QVariant TTimeField::ConvertIn(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QTime)
        return value;
    if (value.typeId() == QMetaType::QString) {
        for (const char *f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
            const QTime t = QTime::fromString(value.toString().trimmed(), QLatin1String(f));
            if (t.isValid())
                return t;
        }
        // Text has to be a time alone; the throw keeps a text with a date from reaching the
        // conversion below.
        ConversionError(value);
    }
    // What remains goes through the date-time conversion: a date-time yields its time part, a date
    // yields midnight, and other types throw.
    return TDateTimeField::ConvertIn(value).toDateTime().time();
}

QString TTimeField::FormatOut(const QVariant &value, bool displayText) const
{
    const QString &format = displayText ? DisplayFormat() : QString();
    // The date only completes the QDateTime that FormatDateTime needs; the default pattern does
    // not show it.
    return FormatDateTime(format.isEmpty() ? QStringLiteral("hh:nn:ss") : format,
                          QDateTime(QDate(1899, 12, 30), value.toTime()));
}
