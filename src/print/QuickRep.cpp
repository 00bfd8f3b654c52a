/*
 * Takes a report from its bands to finished pages and on to preview or paper. startGeneration sets
 * up a new page holder and generator, which is then driven either by a zero-interval timer, one
 * step per tick, for previews, or by the loop in generateAll for printing and attaching. A
 * non-null m_generator means a run is in progress: finishing, failing and cancelling all reset it.
 * Cancelling sends no generationFinished, unlike the other two.
 */
#include "print/QuickRep.h"

#include "print/NewQRPreview.h"
#include "print/PrintServices.h"
#include "print/QRGenerator.h"
#include "print/QRPrinter.h"
#include "print/QRPreviewInterface.h"
#include "print/ReportError.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <mutex>

namespace {
// Shared by all reports in the process; while it is null, previewInterface() fills it with the
// default on the next use.
TQRPreviewInterface *g_previewInterface = nullptr;
}

void TQuickRep::installFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

TQuickRep::TQuickRep(QObject *parent) : QObject(parent)
{
    installFontSubstitutions();
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSizeF(10);
    m_printDateTime = QDateTime::currentDateTime();
}

TQuickRep::~TQuickRep()
{
    // The pages leave any preview that holds them when they are deleted with the report.
    m_generator.reset();
}

TQRPrinter *TQuickRep::qrPrinter() const { return m_printer.data(); }

TQRBand *TQuickRep::addBand(TQRBandType type, const QString &name)
{
    auto *b = new TQRBand(this, type);
    b->setObjectName(name);
    m_bands.append(b);
    return b;
}

TQRBand *TQuickRep::addChildBand(TQRBand *parentBand, const QString &name)
{
    TQRBand *child = addBand(rbChild, name);
    TQRBand *last = parentBand;
    int guard = 0;
    // Goes to the end of the chain: adding C to A when A already has B gives A, B, C, with B as
    // the parent of C. The counter keeps links that form a ring from hanging the loop.
    while (last->ChildBand && guard++ < 100)
        last = last->ChildBand;
    last->ChildBand = child;
    child->ParentBand = last;
    return child;
}

TQRBand *TQuickRep::bandOfType(TQRBandType type) const
{
    for (TQRBand *b : m_bands)
        if (b->BandType == type)
            return b;
    return nullptr;
}

void TQuickRep::cancelGeneration()
{
    if (!m_generator)
        return;
    m_generator.reset();
    if (m_timer)
        m_timer->stop();
    if (m_printer)
        m_printer->setState(TQRPrinter::Cancelled);
}

TQRPrinter *TQuickRep::startGeneration()
{
    // Must come before m_printer is replaced, so that Cancelled lands on the pages of the
    // interrupted run and not on the new ones.
    cancelGeneration();
    auto *printer = new TQRPrinter(this);
    printer->setTitle(ReportTitle);
    printer->setReportForm(this);
    printer->setState(TQRPrinter::Generating);
    m_printer = printer;
    m_printDateTime = QDateTime::currentDateTime();
    if (BeforeLayout)
        BeforeLayout(this);
    m_generator = std::make_unique<TQRGenerator>(this, printer);
    return printer;
}

void TQuickRep::finishGeneration(bool failed)
{
    m_generator.reset();
    if (m_timer)
        m_timer->stop();
    if (m_printer) {
        m_printer->setState(failed ? TQRPrinter::Failed : TQRPrinter::Ready);
        m_printer->setProgress(100);
    }
    emit generationProgress(100);
    emit generationFinished();
}

void TQuickRep::stepGeneration()
{
    if (!m_generator)
        return;
    bool more = false;
    try {
        more = m_generator->step();
    } catch (const std::exception &e) {
        // The run is ended first, so the timer is stopped and the state is Failed before the
        // handler gets the error. It is not rethrown, because the event loop that calls this slot
        // cannot pass exceptions on.
        finishGeneration(true);
        TPrintServices::handleError(e);
        return;
    }
    if (!more) {
        finishGeneration(false);
        return;
    }
    const int p = m_generator->progress();
    if (m_printer)
        m_printer->setProgress(p);
    emit generationProgress(p);
}

TQRPrinter *TQuickRep::startSteppedGeneration()
{
    TQRPrinter *printer = startGeneration();
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(0);
        connect(m_timer, &QTimer::timeout, this, &TQuickRep::stepGeneration);
    }
    // The first page is made at once, so a window that shows the pages never opens blank.
    stepGeneration();
    // The first step may already have finished or failed the run, which leaves no generator and
    // nothing for the timer to do.
    if (m_generator)
        m_timer->start();
    return printer;
}

bool TQuickRep::generateAll(const std::function<bool(int progress)> &goOn)
{
    try {
        while (m_generator->step()) {
            // Needs startGeneration() to have run just before. goOn is asked only after a step
            // that leaves more work, so a run done in one step does not call it.
            if (goOn && !goOn(m_generator->progress())) {
                m_generator.reset();
                m_printer->setState(TQRPrinter::Cancelled);
                return false;
            }
        }
    } catch (...) {
        finishGeneration(true);
        throw;
    }
    finishGeneration(false);
    return true;
}

TQRPrinter *TQuickRep::generate()
{
    TQRPrinter *printer = startGeneration();
    generateAll({});
    return printer;
}

bool TQuickRep::prepare()
{
    TQRPrinter *printer = startGeneration();
    QProgressDialog progress(QStringLiteral("Создание отчета"), QStringLiteral("Отмена"), 0, 100,
                             TPrintServices::mainWindow());
    progress.setObjectName(QStringLiteral("QRProgress"));
    progress.setWindowTitle(QStringLiteral("Создание отчета"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    return generateAll([&](int percent) {
        progress.setValue(percent);
        printer->setProgress(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !progress.wasCanceled();
    });
}

// Pages in any state but Ready count as not made: a stepped run still going is cancelled and
// started over.
void TQuickRep::attachPreview()
{
    // Pages not made yet are made first, with the progress window; a cancelled generation
    // attaches nothing.
    if ((!m_printer || m_printer->state() != TQRPrinter::Ready) && !prepare())
        return;
    previewInterface()->attach(m_printer);
}

void TQuickRep::preview()
{
    TQRPrinter *printer = startSteppedGeneration();
    previewInterface()->show(printer);
}

void TQuickRep::previewModal()
{
    TQRPrinter *printer = startSteppedGeneration();
    // The report may be deleted while the modal preview is open, so its members are touched
    // afterwards only if it still exists.
    QPointer<TQuickRep> self(this);
    previewInterface()->showModal(printer);
    if (self && m_timer && !m_generator)
        m_timer->stop();
}

TQRPrinter *TQuickRep::regenerate()
{
    QPointer<TQRPrinter> old = m_printer;
    // Cleared first, so that cancelGeneration() inside the new start cannot mark the old pages
    // Cancelled. They are deleted from the event loop, once the new ones exist.
    m_printer = nullptr;
    TQRPrinter *printer = startSteppedGeneration();
    if (old)
        old->deleteLater();
    return printer;
}

void TQuickRep::print(QPrinter *printer)
{
    TQRPrinter *pages = generate();
    // Generating or printing may throw, and then AfterPrint does not run.
    pages->print(printer);
    if (AfterPrint)
        AfterPrint(this);
}

void TQuickRep::previewClosed(TQRPrinter *printer)
{
    // Closing a preview of pages from an earlier run must not stop the current one; null counts as
    // the current one. After a completed run cancelGeneration() does nothing, so the pages stay
    // Ready.
    if (printer && printer != m_printer)
        return;
    cancelGeneration();
    if (AfterPreview)
        AfterPreview(this);
}

void TQuickRep::setPreviewInterface(TQRPreviewInterface *handler)
{
    g_previewInterface = handler;
}

TQRPreviewInterface *TQuickRep::previewInterface()
{
    if (!g_previewInterface)
        g_previewInterface = TrNewQRPreview::previewInterface();
    return g_previewInterface;
}
