#pragma once

// TrSetupFields chooses which columns a grid shows, in which order, with which titles,
// alignment, widths, colours and fonts, how many columns stay fixed and whether whole rows are
// highlighted; the choice is saved per user in the settings store and restored whenever the
// grid's data set opens. Without a grid (field mode) it chooses the visible fields of a data
// set with their labels, alignment and display widths.
//
// A grid's columns are the visible fields of its data set (TDataSetModel); the setup shows,
// hides and orders them on the grid's header, so two grids over one data set keep their own
// choice. Titles and alignment are the fields' labels and alignment.
//
// Settings under the full key (RegKey "\" grid name ";" data set name), in column order:
//   "RowSelect" "1"/"0", "FixedCols", "DefaultRowHeight", and per visible column its field
//   name = title, alignment (0 left, 1 right, 2 centre), width in pixels, background colour,
//   font style (1 bold, 2 italic), font size, font colour, font name — separated by char 4.
// Field mode: per visible field: label, alignment, display width in characters.
//
// Entry point for grids: TrSetupFields::ForGrid(grid, SettingsKey() + "\\Grids") makes (or
// finds) the grid's setup, owned by the grid; Execute() runs the dialog (the frame's
// "На&стройка..."). Grids with fixed columns hand over their count through FixedColsGetter /
// FixedColsSetter (TrDBGrid::FixedCols / SetFixedCols).

#include "components/db/DataLink.h"

#include <QObject>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>

class TDataSetModel;
class TDataSource;

class EConvertError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// One grid column as the setup keeps it.
struct TColumnSetup
{
    QString FieldName;
    QString Title;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    int Width = 80;    // pixels
    qint32 Color;      // background (suite colour value)
    int FontStyle = 0; // 1 bold, 2 italic
    int FontSize = 8;  // points
    qint32 FontColor;
    QString FontName;

    TColumnSetup();
    QFont Font(const QFont &base) const;
    void SetFont(const QFont &font);
    // The stored text and back (defaults for what cannot be read).
    QString ToText() const;
    static TColumnSetup FromText(const QString &fieldName, const QString &text);
};

class TrSetupFields : public QObject
{
    Q_OBJECT
public:
    explicit TrSetupFields(QObject *owner = nullptr);
    ~TrSetupFields() override;

    // The setup of a grid (created on first use, owned by the grid) with the given key.
    static TrSetupFields *ForGrid(QTableView *grid, const QString &regKey);

    QString RegKey() const { return m_regKey; }
    void SetRegKey(const QString &key);
    QTableView *DBGrid() const { return m_grid; }
    void SetDBGrid(QTableView *grid);
    // Field mode: the data source whose fields are chosen; setting one drops the grid.
    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);
    int ExcludeTag() const { return m_excludeTag; }
    void SetExcludeTag(int tag) { m_excludeTag = tag; }

    std::function<int()> FixedColsGetter;
    std::function<void(int)> FixedColsSetter;

    // The data set set up: that of the data source, else that of the grid's model.
    TDataSet *DataSet() const;
    TDataSetModel *GridModel() const;
    QString FullKey() const;
    bool SettingsSaved() const { return m_settingsSaved; }
    bool CustomColumns() const { return m_custom; }

    // The setup dialog "Настройка столбцов таблицы".
    void Execute();
    // Reads the saved settings and applies them (runs by itself when the data set opens).
    void LoadSettings();
    // Writes the current choice under the full key (the dialog's OK).
    void SaveSettings();
    // Deletes the saved values (the key stays) and returns to the generated columns.
    void RestoreDefaults();

    // Grid mode: the columns as shown (the generated ones while not customised).
    QList<TColumnSetup> Columns() const;
    // Makes the columns explicit (customised) and shows them.
    void SetColumns(const QList<TColumnSetup> &columns);
    // Back to the columns generated from the fields.
    void ClearColumns();
    // A column for a field with the grid's font and the field's label.
    TColumnSetup DefaultColumn(TField *field) const;
    void ApplyColumns();

    bool RowSelect() const;
    void SetRowSelect(bool on);
    int FixedCols() const { return FixedColsGetter ? FixedColsGetter() : 0; }
    void SetFixedCols(int count)
    {
        if (FixedColsSetter)
            FixedColsSetter(count);
    }
    bool HasFixedCols() const { return bool(FixedColsSetter); }
    int RowHeight() const;
    void SetRowHeight(int height);

    static constexpr int DefaultRowHeight = 17;

private:
    // The key of the settings of this grid under another name of it (its former one).
    QString KeyForGrid(const QString &gridName) const;
    class Link;
    void DataActiveChanged();
    void FollowModel();
    void LoadGrid(const QList<QPair<QString, QString>> &values);
    void LoadFields(const QList<QPair<QString, QString>> &values);
    void InstallCellCallbacks();

    QString m_regKey;
    QPointer<QTableView> m_grid;
    QPointer<TDataSetModel> m_model;
    std::unique_ptr<Link> m_link;
    int m_excludeTag = 1;
    bool m_settingsSaved = false;
    bool m_custom = false;
    bool m_applying = false;
    bool m_callbacksInstalled = false;
    QList<TColumnSetup> m_columns;
    QMetaObject::Connection m_resetConnection;
};
