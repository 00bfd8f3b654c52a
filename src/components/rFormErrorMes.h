#pragma once

// The suite's message window for errors: an icon, a title line, the message in a lowered frame,
// OK, an optional extra button and a details button that shows or hides the description.

#include "components/ErrorHandler.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class TrFormErrorMes : public QDialog
{
    Q_OBJECT
public:
    explicit TrFormErrorMes(QWidget *parent = nullptr);

    static constexpr int DesignedWidth = 368;
    static constexpr int DesignedHeight = 239;

    void SetStyle(TrEHStyle style, const QPixmap &customPicture = QPixmap());
    void SetTexts(const QString &title, const QString &message, const QStringList &description);
    void SetExtButton(const QString &caption, bool visible, std::function<void()> onClick);

    // Whether the description is shown (the long form).
    bool DetailsShown() const;
    // Client height of the short form: where the description begins. A message longer than
    // the designed frame adds its extra height to both forms.
    int ShortHeight() const;
    int DetailedHeight() const;

    QLabel *iconLabel = nullptr; // Image1
    QLabel *LError = nullptr;
    QScrollArea *MessageArea = nullptr; // holds LMessage; scrolls a message too long to fit
    QLabel *LMessage = nullptr;
    QPushButton *ExtButton = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnAll = nullptr;
    QPlainTextEdit *MError = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void BitBtnAllClick();
    void ApplyForm(bool details);
    void FitMessage();

    std::function<void()> m_extClick;
    int m_extra = 0;
};
