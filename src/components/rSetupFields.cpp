/*
 * Column choices travel between a settings key, m_columns and the grid's header and model. Opening
 * the data set, or changing the grid or the key, leads to LoadSettings, which for a grid ends in
 * ApplyColumns; SaveSettings writes the current state back as a full replacement. m_custom decides
 * whether m_columns or the generated columns count, and m_grid decides between grid and field
 * mode. FollowModel has to run before the model is used, because it moves the reset connection,
 * the cell callbacks and the data link to the model the grid has now.
 */
#include "components/rSetupFields.h"

#include "components/FormerNames.h"
#include "components/MessageService.h"
#include "components/Registry.h"
#include "components/RegistryStore.h"
#include "components/rColors.h"
#include "components/rDualListFldDlg.h"

#include "components/db/DataSetModel.h"
#include "components/db/DataSource.h"
#include "components/db/Field.h"

#include <QHash>
#include <QHeaderView>
#include <QSet>

namespace {

const QChar kSeparator(4);
// The setup of each grid made by ForGrid; a destroyed setup reads as none.
QHash<const QTableView *, QPointer<TrSetupFields>> &GridSetups()
{
    static QHash<const QTableView *, QPointer<TrSetupFields>> setups;
    return setups;
}

// Only the horizontal part is kept: what is neither right nor centred, justified text included,
// becomes 0, and AlignmentOf adds vertical centring on the way back.
int AlignmentCode(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return 1;
    if (a & Qt::AlignHCenter)
        return 2;
    return 0;
}

Qt::Alignment AlignmentOf(int code)
{
    switch (code) {
    case 1: return Qt::AlignRight | Qt::AlignVCenter;
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QStringList SplitParts(const QString &text)
{
    // A single char 13 anywhere makes it the separator for the whole text, and char 4 is then
    // ordinary content.
    return text.contains(QChar(13)) ? text.split(QChar(13)) : text.split(kSeparator);
}

int IntPart(const QStringList &parts, int index, int fallback)
{
    bool ok = false;
    // An index past the end yields an empty string, which does not convert, so short texts get the
    // fallback without a length check.
    const int v = parts.value(index).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

// The two colours have no initialiser in the struct; these values are also the ones the cell
// callbacks treat as no colour of its own.
TColumnSetup::TColumnSetup() : Color(rColors::clWindow), FontColor(rColors::clWindowText)
{
}

QFont TColumnSetup::Font(const QFont &base) const
{
    QFont f = base;
    // An empty name or a size of 0 keeps that of the base font, but bold and italic are set in any
    // case, so a bold base turns plain when FontStyle is 0.
    if (!FontName.isEmpty())
        f.setFamily(FontName);
    if (FontSize > 0)
        f.setPointSize(FontSize);
    f.setBold(FontStyle & 1);
    f.setItalic(FontStyle & 2);
    return f;
}

void TColumnSetup::SetFont(const QFont &font)
{
    FontName = font.family();
    // A font sized in pixels reports a point size of -1 and is stored as 8.
    FontSize = font.pointSize() > 0 ? font.pointSize() : 8;
    FontStyle = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0);
}

QString TColumnSetup::ToText() const
{
    // The order must match the indexes read in FromText, and the font name has to stay last
    // because FromText takes all the rest as the name.
    return QStringList{Title, QString::number(Alignment), QString::number(Width), rColors::ColorToString(Color),
                       QString::number(FontStyle), QString::number(FontSize), rColors::ColorToString(FontColor), FontName}
        .join(kSeparator);
}

// Short texts are accepted: "Sum", "1", "120" gives the title Sum, right alignment and width 120,
// while the colours, style 0 and size 8 stay at their defaults and the font name stays empty.
TColumnSetup TColumnSetup::FromText(const QString &fieldName, const QString &text)
{
    TColumnSetup c;
    c.FieldName = fieldName;
    const QStringList parts = SplitParts(text);
    c.Title = parts.value(0);
    c.Alignment = IntPart(parts, 1, 0);
    if (c.Alignment < 0 || c.Alignment > 2)
        c.Alignment = 0;
    c.Width = IntPart(parts, 2, 80);
    // A colour counts only when a separator follows it.
    if (parts.size() > 4 && !rColors::StringToColor(parts.value(3), c.Color))
        c.Color = rColors::clWindow;
    // The fallback -1 fails the range test below, so an unreadable style leaves the default 0.
    const int style = IntPart(parts, 4, -1);
    if (style >= 0 && style <= 3)
        c.FontStyle = style;
    c.FontSize = IntPart(parts, 5, 8);
    if (parts.size() > 7 && !rColors::StringToColor(parts.value(6), c.FontColor))
        c.FontColor = rColors::clWindowText;
    // A font name that itself contains the separator is put together again.
    c.FontName = parts.mid(7).join(kSeparator);
    return c;
}

// Turns the link's virtual notification into a call on the setup. The plain owner pointer is
// enough because the setup owns the link.
class TrSetupFields::Link : public TDataLink
{
public:
    explicit Link(TrSetupFields *owner) : m_owner(owner) {}

protected:
    void ActiveChanged() override { m_owner->DataActiveChanged(); }

private:
    TrSetupFields *m_owner;
};

TrSetupFields::TrSetupFields(QObject *owner) : QObject(owner), m_link(std::make_unique<Link>(this))
{
    setObjectName(QStringLiteral("rSetupFields1"));
}

TrSetupFields::~TrSetupFields()
{
    disconnect(m_resetConnection);
    // The callbacks hold copies of the columns, so on a model that outlives the setup they would
    // go on colouring cells. The flag keeps callbacks set by other code in place.
    if (m_model && m_callbacksInstalled) {
        m_model->CellBackground = nullptr;
        m_model->CellFont = nullptr;
        m_model->CellForeground = nullptr;
    }
}

TrSetupFields *TrSetupFields::ForGrid(QTableView *grid, const QString &regKey)
{
    if (!grid)
        return nullptr;
    TrSetupFields *setup = GridSetups().value(grid).data();
    if (!setup) {
        setup = new TrSetupFields(grid);
        GridSetups().insert(grid, setup);
        // The pointer serves only as a hash key; the entry goes with the grid, so a later grid at
        // the same address does not find it.
        connect(grid, &QObject::destroyed, [grid] { GridSetups().remove(grid); });
        // The key of a new setup is still empty here, so the load inside SetDBGrid returns at
        // once; SetRegKey below does the real one if the data set is already open.
        setup->SetDBGrid(grid);
    }
    setup->SetRegKey(regKey);
    return setup;
}

void TrSetupFields::SetRegKey(const QString &key)
{
    if (key == m_regKey)
        return;
    m_regKey = key;
    TDataSet *ds = DataSet();
    // With a closed data set the load waits for DataActiveChanged.
    if (!key.isEmpty() && ds && ds->Active())
        LoadSettings();
}

void TrSetupFields::SetDBGrid(QTableView *grid)
{
    m_grid = grid;
    FollowModel();
    LoadSettings();
}

TDataSource *TrSetupFields::DataSource() const
{
    // Null in grid mode, although the link then follows the source of the grid's model.
    return m_grid ? nullptr : m_link->DataSource();
}

void TrSetupFields::SetDataSource(TDataSource *source)
{
    // The grid is dropped first, so that FollowModel detaches from its model and leaves the link
    // alone for the new source.
    m_grid = nullptr;
    FollowModel();
    m_link->SetDataSource(source);
    if (source && source->DataSet())
        LoadSettings();
}

TDataSetModel *TrSetupFields::GridModel() const
{
    return m_grid ? qobject_cast<TDataSetModel *>(m_grid->model()) : nullptr;
}

TDataSet *TrSetupFields::DataSet() const
{
    if (m_grid) {
        TDataSetModel *model = GridModel();
        return model ? model->DataSet() : nullptr;
    }
    return m_link->DataSet();
}

void TrSetupFields::FollowModel()
{
    TDataSetModel *model = GridModel();
    // An unchanged model keeps its connection and callbacks, which makes repeated calls cheap.
    if (model == m_model)
        return;
    disconnect(m_resetConnection);
    if (m_model && m_callbacksInstalled) {
        m_model->CellBackground = nullptr;
        m_model->CellFont = nullptr;
        m_model->CellForeground = nullptr;
    }
    m_callbacksInstalled = false;
    m_model = model;
    // The link reports when the data set opens, so in grid mode it has to follow the model's
    // source.
    if (m_grid)
        m_link->SetDataSource(model ? model->DataSource() : nullptr);
    if (model)
        // The header forgets hidden and moved sections when the model rebuilds its columns.
        m_resetConnection = connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // m_applying keeps a reset raised during ApplyColumns from starting it again.
            if (m_custom && !m_applying)
                ApplyColumns();
        });
}

void TrSetupFields::DataActiveChanged()
{
    // Closing the data set changes nothing; the choice stays until the next opening.
    if (m_link->Active())
        LoadSettings();
}

QString TrSetupFields::FullKey() const
{
    return KeyForGrid(m_grid ? m_grid->objectName() : QString());
}

QString TrSetupFields::KeyForGrid(const QString &gridName) const
{
    TDataSet *ds = DataSet();
    if (m_regKey.isEmpty() || !ds)
        return QString();
    // With RegKey "App\Grids", grid "Grid1" and data set "Orders" the result is
    // "App\Grids\Grid1;Orders". A RegKey that already ends in a backslash or colon gets no further
    // backslash.
    QString key = m_regKey;
    if (!key.endsWith(QLatin1Char('\\')) && !key.endsWith(QLatin1Char(':')))
        key += QLatin1Char('\\');
    return key + gridName + QLatin1Char(';') + ds->Name();
}

void TrSetupFields::LoadSettings()
{
    if (m_grid)
        FollowModel();
    TDataSet *ds = DataSet();
    const QString key = FullKey();
    if (!ds || key.isEmpty())
        return;
    TRegistryStore store;
    QString readKey = key;
    if (!store.KeyExists(readKey) && m_grid) {
        // Columns saved while the grid had its former name; saved again under the new one.
        const QString former = FormerNames::Former(FormerNames::FormOf(m_grid), m_grid->objectName());
        readKey = former.isEmpty() ? QString() : KeyForGrid(former);
    }
    // With nothing stored under either name the present columns stay as they are.
    if (readKey.isEmpty() || !store.KeyExists(readKey))
        return;
    m_settingsSaved = true;
    const TRegistryStore::Values values = store.ReadValues(readKey);
    // RestoreDefaults leaves a key without values; that counts as saved but not customised, and
    // LoadGrid then shows the generated columns. The flag must be set before LoadGrid, which reads
    // it.
    m_custom = !values.isEmpty();
    if (m_grid)
        LoadGrid(values);
    else
        LoadFields(values);
}

void TrSetupFields::LoadGrid(const QList<QPair<QString, QString>> &values)
{
    TDataSet *ds = DataSet();
    QString rowSelect, fixed, height;
    QList<TColumnSetup> columns;
    // The order of the values becomes the column order. A name that is neither one of the three
    // settings nor a field of the data set is dropped.
    for (const auto &v : values) {
        if (v.first.compare(QLatin1String("RowSelect"), Qt::CaseInsensitive) == 0)
            rowSelect = v.second;
        else if (v.first.compare(QLatin1String("FixedCols"), Qt::CaseInsensitive) == 0)
            fixed = v.second;
        else if (v.first.compare(QLatin1String("DefaultRowHeight"), Qt::CaseInsensitive) == 0)
            height = v.second;
        else if (TField *f = ds->FindField(v.first))
            columns.append(TColumnSetup::FromText(f->FieldName(), v.second));
    }
    SetRowSelect(rowSelect == QStringLiteral("1"));
    if (m_custom)
        m_columns = columns;
    else
        m_columns.clear();
    ApplyColumns();
    bool ok = false;
    const int fixedCount = fixed.toInt(&ok);
    // A missing count does not convert, so the grid keeps the number of fixed columns it has.
    if (ok && HasFixedCols())
        SetFixedCols(fixedCount);
    // A missing, unreadable or non-positive height gives DefaultRowHeight.
    const int rowHeight = height.toInt(&ok);
    SetRowHeight(ok && rowHeight > 0 ? rowHeight : DefaultRowHeight);
}

void TrSetupFields::LoadFields(const QList<QPair<QString, QString>> &values)
{
    // Without this return an empty key would hide all the fields in the loop below.
    if (values.isEmpty())
        return;
    TDataSet *ds = DataSet();
    QHash<QString, QString> byName;
    // Upper case makes the match independent of case; of two names that differ only in case the
    // later one wins.
    for (const auto &v : values)
        byName.insert(v.first.toUpper(), v.second);
    for (TField *f : ds->Fields()) {
        const auto it = byName.constFind(f->FieldName().toUpper());
        if (it == byName.constEnd()) {
            f->SetVisible(false);
            continue;
        }
        const QStringList parts = SplitParts(it.value());
        bool ok = false;
        const int width = parts.value(2).trimmed().toInt(&ok);
        // A missing or unreadable width is an error here, where grid mode falls back to 80; it is
        // raised before this field is changed.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(parts.value(2)));
        f->SetVisible(true);
        f->SetDisplayLabel(parts.value(0));
        f->SetAlignment(AlignmentOf(IntPart(parts, 1, 0)));
        f->SetDisplayWidth(width);
    }
}

void TrSetupFields::SaveSettings()
{
    const QString key = FullKey();
    if (key.isEmpty())
        return;
    TRegistryStore store;
    store.CreateKey(key);
    // The presence of a value is what marks a column as shown, so a leftover one would bring a
    // hidden column back at the next load.
    for (const QString &name : store.ValueNames(key))
        store.DeleteValue(key, name);
    TRegistryStore::Values values;
    if (m_grid) {
        values.append({QStringLiteral("FixedCols"), QString::number(FixedCols())});
        values.append({QStringLiteral("DefaultRowHeight"), QString::number(RowHeight())});
        values.append({QStringLiteral("RowSelect"), RowSelect() ? QStringLiteral("1") : QStringLiteral("0")});
        // Read while m_custom may still be false, so that the generated columns are captured as
        // they look now; m_columns has to hold them before the flag is set below.
        const QList<TColumnSetup> columns = Columns();
        for (const TColumnSetup &c : columns)
            values.append({c.FieldName, c.ToText()});
        m_columns = columns;
    } else if (TDataSet *ds = DataSet()) {
        for (TField *f : ds->Fields())
            if (f->Visible())
                values.append({f->FieldName(), QStringList{f->DisplayLabel(), QString::number(AlignmentCode(f->Alignment())),
                                                           QString::number(f->DisplayWidth())}
                                                   .join(kSeparator)});
    }
    if (!values.isEmpty())
        store.WriteValues(key, values);
    m_custom = true;
    m_settingsSaved = true;
}

void TrSetupFields::RestoreDefaults()
{
    const QString key = FullKey();
    if (!key.isEmpty()) {
        TRegistryStore store;
        if (store.KeyExists(key))
            for (const QString &name : store.ValueNames(key))
                store.DeleteValue(key, name);
    }
    if (m_grid) {
        ClearColumns();
        SetRowHeight(DefaultRowHeight);
    }
    // ClearColumns has done this for a grid. In field mode it is the only state reset here; the
    // fields themselves keep their present look.
    m_custom = false;
}

TColumnSetup TrSetupFields::DefaultColumn(TField *field) const
{
    TColumnSetup c;
    c.FieldName = field->FieldName();
    c.Title = field->DisplayLabel();
    c.Alignment = AlignmentCode(field->Alignment());
    if (m_grid) {
        c.SetFont(m_grid->font());
        if (m_model) {
            const int logical = m_model->ColumnOfField(field);
            // A field without a column in the model keeps the default width of 80.
            if (logical >= 0)
                c.Width = m_grid->horizontalHeader()->sectionSize(logical);
        }
    }
    return c;
}

QList<TColumnSetup> TrSetupFields::Columns() const
{
    if (m_custom || !m_grid || !m_model)
        return m_columns;
    QList<TColumnSetup> columns;
    QHeaderView *header = m_grid->horizontalHeader();
    // Walking by visual position records the order the user sees, dragged columns included, and
    // hidden sections are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        if (TField *f = m_model->FieldAt(logical))
            columns.append(DefaultColumn(f));
    }
    return columns;
}

void TrSetupFields::SetColumns(const QList<TColumnSetup> &columns)
{
    m_columns = columns;
    // Set before ApplyColumns, which chooses between the explicit and the generated columns by
    // this flag.
    m_custom = true;
    ApplyColumns();
}

void TrSetupFields::ClearColumns()
{
    m_columns.clear();
    m_custom = false;
    ApplyColumns();
}

void TrSetupFields::ApplyColumns()
{
    if (!m_grid)
        return;
    FollowModel();
    TDataSet *ds = DataSet();
    if (!m_model || !ds)
        return;
    m_applying = true;
    QHeaderView *header = m_grid->horizontalHeader();
    const int count = m_model->columnCount();
    // Titles and alignment are this grid's own (its model keeps them); the fields, which
    // every other grid, grid printing and the locate dialog share, keep theirs.
    m_model->ClearFieldOverrides();
    if (m_custom) {
        QSet<int> shown;
        int visual = 0;
        for (const TColumnSetup &c : std::as_const(m_columns)) {
            TField *f = ds->FindField(c.FieldName);
            const int logical = f ? m_model->ColumnOfField(f) : -1;
            // Fields that are gone or have no column are skipped, and of two entries for one field
            // the first wins.
            if (logical < 0 || shown.contains(logical))
                continue;
            m_model->SetFieldTitle(f->FieldName(), c.Title);
            m_model->SetFieldAlignment(f->FieldName(), AlignmentOf(c.Alignment));
            header->showSection(logical);
            // Positions fill from the left, counting only columns really placed. With sections A,
            // B, C and the columns C, A, section C moves from 2 to 0, giving C, A, B; A is already
            // at 1, and B is hidden below.
            header->moveSection(header->visualIndex(logical), visual++);
            header->resizeSection(logical, c.Width);
            shown.insert(logical);
        }
        // What the list does not name is hidden, so an empty custom list leaves no column visible.
        for (int i = 0; i < count; ++i)
            if (!shown.contains(i))
                header->hideSection(i);
    } else {
        for (int i = 0; i < count; ++i) {
            header->showSection(i);
            // Sections before i are already in place, so each move settles one more and the end
            // result is the model's own order. Widths are not touched.
            header->moveSection(header->visualIndex(i), i);
        }
    }
    // Makes the header read the titles and alignment again; with no columns the last index would
    // be -1.
    if (count > 0)
        emit m_model->headerDataChanged(Qt::Horizontal, 0, count - 1);
    InstallCellCallbacks();
    m_grid->viewport()->update();
    m_applying = false;
}

void TrSetupFields::InstallCellCallbacks()
{
    if (!m_model)
        return;
    if (!m_custom) {
        // Without a custom choice only callbacks installed by this setup are removed.
        if (m_callbacksInstalled) {
            m_model->CellBackground = nullptr;
            m_model->CellFont = nullptr;
            m_model->CellForeground = nullptr;
            m_callbacksInstalled = false;
        }
        return;
    }
    m_callbacksInstalled = true;
    // The callbacks capture this copy, so they need neither the setup nor m_columns, but later
    // changes to m_columns reach the cells only through another ApplyColumns.
    QHash<QString, TColumnSetup> byField;
    for (const TColumnSetup &c : std::as_const(m_columns))
        byField.insert(c.FieldName.toUpper(), c);
    m_model->CellBackground = [byField](int, TField *f) -> std::optional<QColor> {
        const auto it = byField.constFind(f->FieldName().toUpper());
        // The plain window colour is reported as no colour, as is a field without an entry.
        if (it == byField.constEnd() || it->Color == rColors::clWindow)
            return std::nullopt;
        return rColors::ToQColor(it->Color);
    };
    m_model->CellForeground = [byField](int, TField *f) -> std::optional<QColor> {
        const auto it = byField.constFind(f->FieldName().toUpper());
        if (it == byField.constEnd() || it->FontColor == rColors::clWindowText)
            return std::nullopt;
        return rColors::ToQColor(it->FontColor);
    };
    m_model->CellFont = [byField](int, TField *f, const QFont &base) -> std::optional<QFont> {
        const auto it = byField.constFind(f->FieldName().toUpper());
        if (it == byField.constEnd())
            return std::nullopt;
        const QFont font = it->Font(base);
        // A font equal to the base is reported as none, so only real differences override it.
        if (font == base)
            return std::nullopt;
        return font;
    };
}

bool TrSetupFields::RowSelect() const
{
    return m_grid && m_grid->selectionBehavior() == QAbstractItemView::SelectRows;
}

void TrSetupFields::SetRowSelect(bool on)
{
    if (m_grid)
        m_grid->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

int TrSetupFields::RowHeight() const
{
    return m_grid ? m_grid->verticalHeader()->defaultSectionSize() : DefaultRowHeight;
}

void TrSetupFields::SetRowHeight(int height)
{
    if (m_grid)
        m_grid->verticalHeader()->setDefaultSectionSize(height);
}

void TrSetupFields::Execute()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // Taken before SetColumns below sets m_custom; otherwise a cancel could not tell generated
    // columns from chosen ones.
    const bool wasCustom = m_custom;
    const QList<TColumnSetup> copy = Columns();
    const int fixed = FixedCols();
    if (m_grid) {
        // The dialog works on explicit columns.
        SetColumns(copy);
        SetFixedCols(fixed);
    }
    TrDualListFldDlg dialog(*this, wasCustom, m_grid ? m_grid->window() : nullptr);
    const int result = TMessageService::ExecDialog(dialog);
    if (result == QDialog::Accepted) {
        SaveSettings();
    } else if (result == TrDualListFldDlg::RestoreResult) {
        if (!m_grid)
            TMessageService::ShowMessageBox(QStringLiteral("Изменения вступят в силу при следующем запуске программы !"),
                                            QMessageBox::Information, QMessageBox::Ok);
        RestoreDefaults();
    } else if (m_grid) {
        // Cancelling puts back the copy for a customised grid and drops the explicit columns for
        // any other; the fixed count is restored after either.
        if (wasCustom)
            SetColumns(copy);
        else
            ClearColumns();
        SetFixedCols(fixed);
    }
}
