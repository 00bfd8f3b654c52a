#pragma once

// TrBackground keeps a window's placement per user and paints its background.
//
// Attached to a form (a top-level window, or the widget an MDI sub-window holds), it restores
// the window's position, size and state (normal, maximized or centred in the work area), the
// sizes of the widgets its splitters divide and the places of its tool bars from the settings
// store when the form is first shown, and saves them when the window is hidden or closed
// (AutoSave). With RedrawBkg it paints the form's background (for an MDI frame: the empty
// client area) with a colour and a picture file, tiled, centred or stretched.
//
// Settings, under RegKey, string values with fields separated by ";":
//   <form name>            FileName;Color;ViewMode;Left;Top;Width;Height;State
//   <form name>_Splitters  count;name;height;width;...      (widgets a splitter divides)
//   <form name>_ToolBars   holder names, comma-separated
//   <form name><holder>    count;name;left;top;height;width;...  ("~ToolBars" for no name)
// Colours are the suite's signed colour values (components/rColors.h).
//
// Typical use (the keeper is owned by the form):
//     TrBackground::Attach(this, SettingsKey() + "\\Background");            // a child window
//     auto *bk = TrBackground::Attach(frame, key, TrBackground::Painting);   // the frame
//     bk->SetColor(rColors::clBtnShadow);  ...  bk->Execute();               // "Свойства"

#include "components/rWindowHook.h"

#include <QFlags>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

class QPainter;

enum TrViewMode { rvmNone = 0, rvmTile = 1, rvmCenter = 2, rvmStretch = 3 };

enum TrPosSizeEnabled { rpsPosEnabled = 0x1, rpsSizeEnabled = 0x2 };
Q_DECLARE_FLAGS(TrPosSizeSet, TrPosSizeEnabled)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrPosSizeSet)

struct TrBackgroundStruct
{
    QString FileName;
    qint32 Color = 0;
    TrViewMode ViewMode = rvmNone;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    quint8 State = 0; // 0 normal, 1 maximized, 2 centred
};

class TrBackground : public QObject
{
    Q_OBJECT
public:
    // The keeper of the form, owned by it.
    explicit TrBackground(QWidget *form);
    ~TrBackground() override;

    enum AttachOption { NoOptions = 0, Painting = 0x1, NoToolBars = 0x2, NoAutoSave = 0x4 };
    Q_DECLARE_FLAGS(AttachOptions, AttachOption)
    // Creates the form's keeper with AutoSave (unless NoAutoSave), painting only with Painting,
    // tool-bar saving unless NoToolBars, and the key; a form that has one already gets that one
    // with the key set. The setting is applied when the form is first shown.
    static TrBackground *Attach(QWidget *form, const QString &regKey, AttachOptions options = NoOptions);
    // The keeper of a form, or null.
    static TrBackground *Of(QWidget *form);

    QWidget *Form() const { return m_form; }
    // The window whose placement is kept: the form's MDI sub-window, else the form.
    QWidget *HostWindow() const;
    bool IsMdiChild() const;
    bool IsMdiFrame() const;

    QString RegKey() const { return m_regKey; }
    void SetRegKey(const QString &key);
    qint32 Color() const { return m_setting.Color; }
    void SetColor(qint32 color);
    QString FileName() const { return m_setting.FileName; }
    void SetFileName(const QString &fileName);
    TrViewMode ViewMode() const { return m_setting.ViewMode; }
    void SetViewMode(TrViewMode mode);
    TrPosSizeSet PosSizeEnabled() const { return m_posSize; }
    void SetPosSizeEnabled(TrPosSizeSet set) { m_posSize = set; }
    bool AutoSave() const { return m_autoSave; }
    void SetAutoSave(bool on) { m_autoSave = on; }
    bool SaveSplitterPos() const { return m_saveSplitters; }
    void SetSaveSplitterPos(bool on) { m_saveSplitters = on; }
    bool SaveToolBar() const { return m_saveToolBars; }
    void SetSaveToolBar(bool on) { m_saveToolBars = on; }
    bool RedrawBkg() const { return m_redraw; }
    void SetRedrawBkg(bool on);

    // The settings dialog "Свойства"; true when the user confirmed it.
    bool Execute();

    // Reads the setting into Setting(); false when none is stored (with AutoSave the current
    // state is then saved, so one exists from then on).
    bool ReadSetting();
    // Saves the window's current state, splitters and tool bars.
    void Save();
    // Puts the setting's placement on the window (the dialog and a new key use it).
    void ApplyPlacement();
    void Repaint();

    const TrBackgroundStruct &Setting() const { return m_setting; }
    void SetSetting(const TrBackgroundStruct &setting) { m_setting = setting; }
    QStringList KnownFiles() const { return m_knownFiles; }
    // The size of the area the window is placed in: the MDI client for a child, else the
    // screen without panels.
    QSize WorkArea() const;
    bool Shown() const { return m_shown; }
    bool HasDialogBorder() const;
    // Paints the background over the given area (the form's, or the MDI client's).
    void PaintBackground(QPainter &painter, const QSize &area);

    // The setting's text as stored.
    QString SettingText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FirstShow();
    void RestoreSplittersAndToolBars();
    void RestoreSplitters();
    void RestoreToolBars();
    void SaveSplitters();
    void SaveToolBars();
    void TakeState();
    QRect CurrentBounds() const;
    QRect WorkRect() const;
    bool IsMaximized() const;
    bool IsCentred(const QRect &bounds) const;
    void AddKnownFile(const QString &fileName);
    void HookBefore(QEvent *event, bool &handled);
    void ClientBefore(QEvent *event, bool &handled);
    void UpdateHook();
    void WatchHost();

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_host;
    QString m_regKey;
    TrPosSizeSet m_posSize = TrPosSizeSet(rpsPosEnabled | rpsSizeEnabled);
    bool m_autoSave = false;
    bool m_saveSplitters = true;
    bool m_saveToolBars = true;
    bool m_redraw = true;

    TrBackgroundStruct m_setting;
    QRect m_normalBounds;
    bool m_shown = false;
    bool m_created = false;
    bool m_layoutRestored = false; // splitters and tool bars were restored at the first showing
    QStringList m_knownFiles;
    QImage m_bitmap;
    QString m_bitmapFile;
    TrWindowHook *m_hook = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TrBackground::AttachOptions)
