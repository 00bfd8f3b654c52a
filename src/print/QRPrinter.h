#pragma once

#include "print/QRPage.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>

class QPrinter;
class TQuickRep;

// The generated pages of one report with its title and generation state: what the preview
// holds, prints, saves and exports. Created by a report (its "report form"), which owns it;
// a printer loaded from a page file alone has no report form.
class TQRPrinter : public QObject
{
    Q_OBJECT
public:
    enum State { Empty, Generating, Ready, Cancelled, Failed };
    Q_ENUM(State)

    explicit TQRPrinter(QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    int pageCount() const { return int(m_pages.size()); }
    // Page 'n' counted from 1; a default page when out of range.
    TQRPage page(int n) const;
    const QList<TQRPage> &pages() const { return m_pages; }
    void appendPage(const TQRPage &page);
    // Replaces every page (loading a page file); the state becomes Ready.
    void setPages(const QList<TQRPage> &pages);

    State state() const { return m_state; }
    void setState(State s);
    bool isGenerated() const { return m_state == Ready; }
    int progress() const { return m_progress; }
    void setProgress(int percent);

    TQuickRep *reportForm() const;
    void setReportForm(TQuickRep *form);

    // Prints pages 'fromPage'..'toPage' (0, 0: all) on 'printer', each page on paper of its
    // own size. Throws EReportError when the printer cannot be started.
    // Told before each page with the pages done and the pages to print; false stops the print
    // (the job is aborted).
    using TPrintProgress = std::function<bool(int done, int total)>;
    void print(QPrinter *printer, int fromPage = 0, int toPage = 0, const TPrintProgress &progress = {}) const;

    // The report engine's own page file, and loading it back (throws EReportError).
    void saveToFile(const QString &fileName) const;
    void loadFromFile(const QString &fileName);

signals:
    void pageAdded(int pageCount);
    void pagesReplaced();
    void progressChanged(int percent);
    void stateChanged(TQRPrinter::State state);
    void titleChanged(const QString &title);

private:
    QString m_title;
    QList<TQRPage> m_pages;
    State m_state = Empty;
    int m_progress = 0;
    QPointer<TQuickRep> m_form;
};
