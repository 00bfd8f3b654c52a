#pragma once

// Answers the modal dialogs and message boxes a plug-in shows (the plug-in has its own copy of
// the message service, so the test's answerer does not reach it): a timer looks at the active
// modal widget and hands it to the next step. A modal window no step expects is rejected and
// recorded, so a test never hangs on it.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

class TModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    TModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(10);
    }

    void Then(Step step) { m_steps.append(std::move(step)); }

    // A message box: its text is recorded and the button pressed.
    void ThenMessage(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        Then([this, button](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                Unexpected(w);
                return;
            }
            Messages << box->text();
            Icons << box->icon();
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject();
        });
    }

    QStringList Messages;
    QList<QMessageBox::Icon> Icons;
    QStringList UnexpectedWindows;
    int Pending() const { return int(m_steps.size()); }

private:
    void Unexpected(QWidget *w)
    {
        auto *box = qobject_cast<QMessageBox *>(w);
        UnexpectedWindows << (box ? QStringLiteral("message: ") + box->text() : w->objectName());
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }

    void Tick()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_last)
            return;
        if (m_steps.isEmpty()) {
            Unexpected(w);
            return;
        }
        m_last = w;
        Step step = m_steps.takeFirst();
        // The widget may be destroyed by the step; forget it on the next event loop pass.
        QTimer::singleShot(0, this, [this] { m_last = nullptr; });
        step(w);
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QWidget *m_last = nullptr;
};
