#pragma once

// Long database work with a progress window: the work runs on a worker thread (TLongWork);
// when it takes longer than about half a second a small modal window shows what is being done,
// a running indicator and the time so far, and, where the work may be stopped, a button that
// cancels the server statement through the engine. Returns when the work has ended; rethrows
// its failure, or ECancelled when the user stopped it (the caller rolls back and cleans up as
// for any failure).

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TLongWork;

namespace fb {
class Attachment;
}

class TrProgressDlg : public QDialog
{
    Q_OBJECT
public:
    TrProgressDlg(const QString &text, bool cancellable, QWidget *parent = nullptr);

    QLabel *LText = nullptr;
    QProgressBar *progressBar = nullptr; // ProgressBar1
    QLabel *LTime = nullptr;
    QPushButton *BtnCancel = nullptr;

    void ShowElapsed(qint64 ms);

signals:
    void cancelRequested();

protected:
    void reject() override; // Escape and the window's close button cancel, where allowed
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_cancellable;
    bool m_closing = false;
    friend void RunWithProgress(const std::shared_ptr<fb::Attachment> &, const QString &,
                                const std::function<void()> &, bool, QWidget *);
};

// Milliseconds before the window shows (500 unless changed; tests may set 0).
int ProgressDelayMs();
void SetProgressDelayMs(int ms);

void RunWithProgress(const std::shared_ptr<fb::Attachment> &attachment, const QString &text,
                     const std::function<void()> &work, bool cancellable = true, QWidget *parent = nullptr);
