/*
 * The calling thread hands the work to a TLongWork and waits for it, first blocked for the delay
 * and then, if that was not enough, in a nested event loop behind the window. A timer polls the
 * work and ends that loop; the dialog never decides that the work is over, it only emits
 * cancelRequested, which is passed on to the work. Finish collects the outcome whether or not the
 * window was shown.
 */
#include "components/rProgressDlg.h"

#include "components/MessageService.h"
#include "components/db/LongWork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
int g_delayMs = 500;
}

int ProgressDelayMs()
{
    return g_delayMs;
}

void SetProgressDelayMs(int ms)
{
    // Negative values become 0; with 0 the window shows unless the work has already ended at the
    // first check.
    g_delayMs = std::max(0, ms);
}

TrProgressDlg::TrProgressDlg(const QString &text, bool cancellable, QWidget *parent)
    : QDialog(parent)
    , m_cancellable(cancellable)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(TMessageService::ApplicationTitle());
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, cancellable);
    auto *layout = new QVBoxLayout(this);
    LText = new QLabel(text, this);
    LText->setObjectName(QStringLiteral("LText"));
    LText->setWordWrap(true);
    layout->addWidget(LText);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 0); // how much is left the server does not say
    progressBar->setTextVisible(false);
    progressBar->setMinimumWidth(320);
    layout->addWidget(progressBar);
    auto *row = new QHBoxLayout;
    LTime = new QLabel(this);
    LTime->setObjectName(QStringLiteral("LTime"));
    row->addWidget(LTime, 1);
    BtnCancel = new QPushButton(QStringLiteral("Прервать"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setVisible(cancellable);
    BtnCancel->setAutoDefault(false);
    row->addWidget(BtnCancel);
    layout->addLayout(row);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        // Disabled first, because reject() clicks only an enabled button: a second Escape then
        // neither repeats the request nor adds the line again.
        BtnCancel->setEnabled(false);
        LText->setText(LText->text() + QStringLiteral("\nОперация прерывается..."));
        emit cancelRequested();
    });
    ShowElapsed(0);
}

void TrProgressDlg::ShowElapsed(qint64 ms)
{
    LTime->setText(QStringLiteral("Прошло: %1 с").arg(ms / 1000));
}

void TrProgressDlg::reject()
{
    // m_closing is set once the work has ended; before that a dialog that cannot be cancelled
    // ignores Escape.
    if (m_closing)
        QDialog::reject();
    else if (m_cancellable && BtnCancel->isEnabled())
        BtnCancel->click();
}

void TrProgressDlg::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    // The window stays up after a close request, since the work goes on until the cancel takes
    // effect.
    event->ignore();
    reject();
}

void RunWithProgress(const std::shared_ptr<fb::Attachment> &attachment, const QString &text,
                     const std::function<void()> &work, bool cancellable, QWidget *parent)
{
    TLongWork longWork(attachment);
    longWork.Start(work);
    if (!longWork.WaitFor(g_delayMs)) {
        if (!parent)
            parent = QApplication::activeWindow();
        TrProgressDlg dialog(text, cancellable, parent);
        QObject::connect(&dialog, &TrProgressDlg::cancelRequested, &dialog, [&longWork] { longWork.Cancel(); });
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            dialog.ShowElapsed(longWork.ElapsedMs());
            if (longWork.WaitFor(0))
                loop.quit();
        });
        dialog.show();
        poll.start();
        // Work that ended in the meantime needs no loop; otherwise the next tick after its end,
        // about 50 ms later at most, quits it.
        if (!longWork.WaitFor(0))
            loop.exec();
        poll.stop();
        dialog.m_closing = true;
        dialog.hide();
    }
    longWork.Finish();
}
