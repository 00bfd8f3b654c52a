#pragma once

// Fields of a data set: one value of the current record each, with its presentation (label,
// width, format, alignment), its checks (size, range, required, read-only) and its kind (a column
// of the record, a value calculated on the client, or a value looked up in another data set).
//
// A field belongs to one data set, which owns it. Fields may be declared before the data set is
// opened (persistent fields with their attributes); a data set opened without declared fields
// creates one field per result column. Reading a field reads the data set's active record:
// the current record, the edit buffer while editing, or the record being calculated or filtered.
// All access happens on the GUI thread.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <limits>

class TDataSet;

enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftMemo,
    ftBlob,
};

enum TFieldKind { fkData, fkCalculated, fkLookup };

class TField
{
public:
    // The field registers itself with dataSet, which owns it from then on. Declare fields while
    // the data set is closed.
    TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size = 0);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_fieldName; }
    TFieldType DataType() const { return m_dataType; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    TFieldKind FieldKind() const { return m_kind; }
    void SetFieldKind(TFieldKind kind);
    bool Calculated() const { return m_kind == fkCalculated; }
    bool Lookup() const { return m_kind == fkLookup; }
    int Index() const; // position in the data set's Fields()
    bool IsBlob() const { return m_dataType == ftMemo || m_dataType == ftBlob; }

    // Presentation.
    QString DisplayLabel() const { return m_displayLabel.isNull() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label);
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const; // in characters; by default derived from the type and size
    void SetDisplayWidth(int width);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    const QString &DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    const QString &EditFormat() const { return m_editFormat; }
    void SetEditFormat(const QString &format) { m_editFormat = format; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Checks.
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Range of numeric fields; both null: no range check.
    const QVariant &MinValue() const { return m_minValue; }
    const QVariant &MaxValue() const { return m_maxValue; }
    void SetMinValue(const QVariant &v) { m_minValue = v; }
    void SetMaxValue(const QVariant &v) { m_maxValue = v; }
    bool CanModify() const; // the field may be written now or after Edit

    // Lookup fields: the record of LookupDataSet whose LookupKeyFields equal this data set's
    // KeyFields gives LookupResultField. With LookupCache the pairs are read once into a hash map
    // (RefreshLookupList reads them again); without it every read searches the lookup data set.
    TDataSet *LookupDataSet() const { return m_lookupDataSet; }
    void SetLookupDataSet(TDataSet *dataSet);
    const QString &LookupKeyFields() const { return m_lookupKeyFields; }
    void SetLookupKeyFields(const QString &fields);
    const QString &LookupResultField() const { return m_lookupResultField; }
    void SetLookupResultField(const QString &field);
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &fields);
    bool LookupCache() const { return m_lookupCache; }
    void SetLookupCache(bool cache);
    void RefreshLookupList();

    // Values of the active record. Setting a value checks the state, read-only, size and range,
    // then calls OnChange and recalculates the calculated fields.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    QVariant OldValue() const; // the value as last read from the server (cached updates: before the edits)
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &value) { SetValue(value); }
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }
    QString AsString() const;
    void SetAsString(const QString &text);
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(QVariant(value)); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(QVariant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QDate AsDate() const { return AsDateTime().date(); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(QVariant(value)); }

    // The text shown for the value (display format, OnGetText with displayText true).
    QString DisplayText() const;
    // The text for editing (edit format, OnGetText with displayText false); setting it parses
    // the text as a user typed it (OnSetText when assigned).
    QString Text() const;
    void SetText(const QString &text);

    // Handlers.
    std::function<void(TField *sender, QString &text, bool displayText)> OnGetText;
    std::function<void(TField *sender, const QString &text)> OnSetText;
    std::function<void(TField *sender)> OnChange;
    std::function<void(TField *sender)> OnValidate;

    // Formats a value as this field shows it, without reading the data set.
    QString FormatValue(const QVariant &value, bool displayText) const;
    // Converts a value to this field's stored type and checks it; throws EDatabaseError.
    QVariant CheckedValue(const QVariant &value) const;

    // The layer's own bookkeeping (set by the data set when it binds its fields).
    int FieldNo() const { return m_fieldNo; }
    void SetFieldNo(int no) { m_fieldNo = no; }
    int CalcSlot() const { return m_calcSlot; }
    void SetCalcSlot(int slot) { m_calcSlot = slot; }
    // Lookup of a key through this field's lookup definition (cache or search).
    QVariant LookupValue(const QVariantList &keyValues) const;
    void DropLookupCache() { m_cacheLoaded = false; m_cache.clear(); m_intCache.clear(); }
    // This data set's key fields of a lookup field, resolved when the data set binds its fields.
    const QList<TField *> &KeyFieldList() const { return m_keyFieldList; }
    void SetKeyFieldList(const QList<TField *> &fields) { m_keyFieldList = fields; }

protected:
    virtual QVariant ConvertIn(const QVariant &value) const; // to the stored type, or throws
    virtual QString FormatOut(const QVariant &value, bool displayText) const;
    virtual QVariant ParseText(const QString &text) const;
    virtual void CheckRange(const QVariant &value) const;
    [[noreturn]] void ConversionError(const QVariant &value) const;
    // A number from a number, a boolean or a text in the program's format; anything else is
    // refused (ConversionError).
    double NumberIn(const QVariant &value) const;

private:
    void LoadLookupCache() const;
    void LayoutChanged();

    TDataSet *m_dataSet;
    QString m_fieldName;
    TFieldType m_dataType;
    int m_size;
    TFieldKind m_kind = fkData;
    QString m_displayLabel;
    int m_displayWidth = -1;
    bool m_visible = true;
    int m_alignment = -1;
    QString m_displayFormat;
    QString m_editFormat;
    int m_tag = 0;
    bool m_required = false;
    bool m_readOnly = false;
    QVariant m_minValue;
    QVariant m_maxValue;
    int m_fieldNo = -1;
    int m_calcSlot = -1;

    TDataSet *m_lookupDataSet = nullptr;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    QString m_keyFields;
    bool m_lookupCache = false;
    mutable bool m_cacheLoaded = false;
    mutable QHash<QString, QVariant> m_cache;
    mutable QHash<qint64, QVariant> m_intCache; // one integer key: the common case, kept apart for speed
    mutable bool m_intKeyed = false;
    QList<TField *> m_keyFieldList;
};

class TStringField : public TField
{
public:
    TStringField(TDataSet *dataSet, const QString &fieldName, int size = 20);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
};

class TMemoField : public TField
{
public:
    TMemoField(TDataSet *dataSet, const QString &fieldName);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
};

class TIntegerField : public TField
{
public:
    TIntegerField(TDataSet *dataSet, const QString &fieldName);

protected:
    // 'lowest' and 'highest': the column type's own range, which bounds the field's values
    // whatever its MinValue and MaxValue say.
    TIntegerField(TDataSet *dataSet, const QString &fieldName, TFieldType type,
                  qint64 lowest = std::numeric_limits<qint64>::min(),
                  qint64 highest = std::numeric_limits<qint64>::max());
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
    QVariant ParseText(const QString &text) const override;
    void CheckRange(const QVariant &value) const override;

private:
    qint64 m_lowest;
    qint64 m_highest;
};

class TSmallintField : public TIntegerField
{
public:
    TSmallintField(TDataSet *dataSet, const QString &fieldName);
};

class TLargeintField : public TIntegerField
{
public:
    TLargeintField(TDataSet *dataSet, const QString &fieldName);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
};

class TFloatField : public TField
{
public:
    TFloatField(TDataSet *dataSet, const QString &fieldName);
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }

protected:
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
    QVariant ParseText(const QString &text) const override;
    void CheckRange(const QVariant &value) const override;

private:
    int m_precision = 15;
};

class TBooleanField : public TField
{
public:
    TBooleanField(TDataSet *dataSet, const QString &fieldName);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
    QVariant ParseText(const QString &text) const override;
};

// Date-time values; the stored value is a QDateTime.
class TDateTimeField : public TField
{
public:
    TDateTimeField(TDataSet *dataSet, const QString &fieldName);

protected:
    TDateTimeField(TDataSet *dataSet, const QString &fieldName, TFieldType type);
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
    QVariant ParseText(const QString &text) const override;
};

// Dates; the stored value is a QDate (the time part of an assigned date-time is dropped).
class TDateField : public TDateTimeField
{
public:
    TDateField(TDataSet *dataSet, const QString &fieldName);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
};

class TTimeField : public TDateTimeField
{
public:
    TTimeField(TDataSet *dataSet, const QString &fieldName);

protected:
    QVariant ConvertIn(const QVariant &value) const override;
    QString FormatOut(const QVariant &value, bool displayText) const override;
};

// Splits "A;B;C" into trimmed names.
QStringList SplitFieldNames(const QString &names);
