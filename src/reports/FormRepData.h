#pragma once

// The report data window: the figures of one filled report (or of a consolidation) in the work
// table REPBUFFER, shown as a grid built from the report's template. Figures are typed into the
// value cells; a computed cell can be recomputed by the server; closing asks whether to save.
//
// At most one window exists (object name "FormRepData"). It is created only by OpenRepData
// (RepDataCommands.h) after the work table was filled under DataID, and it erases its rows from
// the work table when it closes. GUI thread only.

#include <QMap>
#include <QPair>
#include <QVariant>
#include <QWidget>

class QCloseEvent;
class QPlainTextEdit;
class TDataSet;
class TDataSetModel;
class TField;
class TrDBGrid;
class QLabel;
class TrDBMemo;

class TFormRepData : public QWidget
{
    Q_OBJECT
    // For the main window, which knows the window by name only.
    Q_PROPERTY(int Mode READ ModeValue)
    Q_PROPERTY(bool Modified READ IsModified)

public:
    enum TMode : quint8 { ModeNew = 0, ModeEdit = 1, ModeView = 2 };

    // Builds the window for the figures of `sourceKind` (0 a register entry, 1 to 3 the
    // consolidations) from the data module's current records and the parameters the preparing
    // procedure was given. For source 0 `entry` stands on the register entry (null: the data
    // module's register). The caller applies the mode afterwards.
    explicit TFormRepData(int sourceKind, TDataSet *entry = nullptr, QWidget *parent = nullptr);
    ~TFormRepData() override;

    quint8 Mode = ModeNew;
    QVariant DataID;
    bool Modified = false;
    bool PendingUpdates = false;

    TrDBGrid *mainGrid = nullptr; // DBGrid1
    TrDBMemo *rowNameMemo = nullptr; // DBMemo1
    // Under the grid of a consolidation that left organisations out: how many (hidden otherwise).
    QLabel *LabelLeftOut = nullptr;

    // Says in the caption and under the grid that `leftOut` organisations the user may not
    // read are missing from the figures (0: nothing is said).
    void ShowLeftOut(int leftOut, const QString &text);

    void SetMode(quint8 mode);
    int ModeValue() const { return Mode; }
    bool IsModified() const { return Modified; }
    // The caption with its suffix (from the first " [" on) replaced for a mode.
    static QString CaptionForMode(const QString &caption, quint8 mode);

    // The data module's update-data event of DSRepBuffer lands here.
    void DSRepBufferUpdateData();
    // Whether a figure is typed but not yet posted (in the cell editor, or in the row the cursor
    // has not left).
    bool HasUnpostedEdit() const;
    // Takes a typed figure into the work table's cache: the cell editor's text, then the row.
    // False when the typed text was refused (the user was told).
    bool PostEdits();

    // Figures typed since the last save, by (ROW key, column number). They outlive the work
    // table of a lost connection: after a reconnect they are entered again over the stored
    // figures, so the user can save them.
    QMap<QPair<int, int>, QVariant> UnsavedCells;
    // A save reached the server: nothing is unsaved any more.
    void Saved();
    // After the database was opened again: fills the new connection's work table from the
    // stored figures, builds the grid again and enters UnsavedCells as edits (the window is
    // then modified, the edits pending).
    void RestoreAfterReconnect();

    // Handlers.
    void FormActivate();
    void FormDeactivate();
    void onGridDoubleClicked();
    bool DBGrid1KeyDown(QKeyEvent *event);
    void DBGrid1GetCellParams(const QModelIndex &index, QFont &font, QColor &background, bool highlight);
    // The closing rule: true when the window may close now. Failures propagate (the window
    // then stays open with its edits).
    bool FormClose();

    // The open data window, or null.
    static TFormRepData *Instance();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(int sourceKind, TDataSet *entry);
    void SetupFields();
    void BuildColumns();
    int ValueColumnNumber(const TField *field) const;

    int m_codeWidth = 1;
    // The computed cell Enter has just recomputed: the next Enter there moves on.
    int m_recomputedRow = -1;
    int m_recomputedColumn = -1;
    bool m_active = false;
    bool m_closing = false;
};
