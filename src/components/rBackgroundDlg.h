#pragma once

// The keeper's settings dialog "Свойства": background colour and picture with its view mode,
// and the window's position, size and placement (none, full screen, centred).

#include "components/rBackground.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;

class TrBackgroundDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TrBackgroundDlg(QWidget *parent = nullptr);

    // Fills the controls from the setting; the copy is what "&Восстановить" puts back.
    void SetSetting(const TrBackgroundStruct &setting);
    void SetRestoreCopy(const TrBackgroundStruct &setting) { m_restore = setting; }
    // The setting the controls describe (State from "Положение:").
    TrBackgroundStruct Setting() const;
    void AddFiles(const QStringList &files);
    void SetWorkArea(const QSize &work);
    void SetPosSizeEnabled(TrPosSizeSet set);
    void SetPaintingEnabled(bool on);
    void SetSizeEnabled(bool on);

    // Raises the error of a value that leaves the work area (RLeft with RWidth, RTop with
    // RHeight); the value is set back first.
    void CheckSpin(QSpinBox *edit);

    void BtnRestoreClick();
    void FileChosen(const QString &file);

private:
    void UpdatePreview();
    void UpdateViewModeEnabled();
    void FileButtonClick();
    void ColorButtonClick();
    QString CurrentFile() const;

    TrBackgroundStruct m_restore;
    qint32 m_color = 0;
    QLabel *m_preview = nullptr;
    QComboBox *m_colorCombo = nullptr;
    QComboBox *m_fileCombo = nullptr;
    QComboBox *m_viewCombo = nullptr;
    QComboBox *m_position = nullptr;
    QSpinBox *m_left = nullptr;
    QSpinBox *m_top = nullptr;
    QSpinBox *m_height = nullptr;
    QSpinBox *m_width = nullptr;
    QGroupBox *m_colorGroup = nullptr;
    QGroupBox *m_pictureGroup = nullptr;
    QGroupBox *m_posGroup = nullptr;
    QGroupBox *m_sizeGroup = nullptr;
    bool m_filling = false;
};
