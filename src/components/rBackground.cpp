/*
 * Remembers a form's placement, splitter sizes and tool bars through TRegistry and paints its
 * background colour or picture. The form's first Show event, seen by eventFilter(), runs
 * FirstShow(), which reads the setting, places the window and restores the layout; later Close and
 * Hide events run Save(). m_setting is the state all parts share: ReadSetting() and the dialog in
 * Execute() fill it, TakeState() refreshes it from the window, and PaintBackground() draws from
 * it. Placement works on the host window, which for an MDI child is its sub window and not the
 * form. m_created and m_layoutRestored mark how far the first showing has come and decide what
 * later calls may still change.
 */
#include "components/rBackground.h"

#include "components/ComponentsLog.h"
#include "components/FormerNames.h"
#include "components/Guard.h"
#include "components/Registry.h"
#include "components/MessageService.h"
#include "components/rBackgroundDlg.h"
#include "components/rColors.h"

#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>

#include <algorithm>

namespace {

// The keeper of each form; a destroyed keeper reads as none.
QHash<const QWidget *, QPointer<TrBackground>> &Keepers()
{
    static QHash<const QWidget *, QPointer<TrBackground>> keepers;
    return keepers;
}

// A field as a number; false when empty or not a number.
bool Number(const QStringList &fields, int index, int &value)
{
    if (index >= fields.size())
        return false;
    bool ok = false;
    // toInt() gives 0 for text that is no number, so the value may be used only when the result is
    // true.
    value = fields.at(index).trimmed().toInt(&ok);
    return ok;
}

// The control a setting of window `form` names: by the stored name, else by the name that
// control has had since it was renamed.
template<class T>
T *FindStored(QObject *in, const QString &form, const QString &stored,
              Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    if (T *found = in->findChild<T *>(stored, options))
        return found;
    // Where the name has no newer form, a second search would fail like the first and is left out.
    const QString current = FormerNames::Current(form, stored);
    return current == stored ? nullptr : in->findChild<T *>(current, options);
}

// The value beside a holder's list of bars that keeps a main window's own state of them.
constexpr char kToolBarStateSuffix[] = "_State";
// saveState() and restoreState() must get the same number. QMainWindow ignores a state saved under
// another one, so changing it discards the states already stored.
constexpr int kToolBarStateVersion = 1;

// Holder "Panel1" of "Form1" gives "Form1Panel1"; a holder without a name gives "Form1~ToolBars".
QString HolderValueName(const QString &form, const QString &holder)
{
    return form + (holder.isEmpty() ? QStringLiteral("~ToolBars") : holder);
}

} // namespace

// The keeper is a child of the form and goes with it. It starts from the form's present colour and
// bounds, so m_setting is usable before anything has been read.
TrBackground::TrBackground(QWidget *form) : QObject(form), m_form(form)
{
    setObjectName(QStringLiteral("rBackground1"));
    m_setting.Color = rColors::FromQColor(form->palette().color(QPalette::Window));
    const QRect bounds = form->geometry();
    m_setting.Left = bounds.x();
    m_setting.Top = bounds.y();
    m_setting.Width = bounds.width();
    m_setting.Height = bounds.height();
    m_hook = new TrWindowHook(this);
    m_hook->BeforeMessage = [this](TrWindowHook *, QEvent *e, bool &handled) { HookBefore(e, handled); };
    m_hook->ClientBeforeMessage = [this](TrWindowHook *, QEvent *e, bool &handled) { ClientBefore(e, handled); };
    // This filter serves placement and saving and is there for every keeper; the hook, which
    // serves painting, is attached by UpdateHook() only while painting is on.
    form->installEventFilter(this);
    Keepers().insert(form, this);
    UpdateHook();
}

TrBackground::~TrBackground()
{
    // The form may be in its own destructor here: only plain bookkeeping on it.
    if (m_form) {
        m_form->removeEventFilter(this);
        // A newer keeper may have taken the form's entry; that entry must stay.
        if (Keepers().value(m_form.data()) == this || Keepers().value(m_form.data()).isNull())
            Keepers().remove(m_form.data());
    }
    if (m_host && m_host != m_form)
        m_host->removeEventFilter(this);
}

TrBackground *TrBackground::Of(QWidget *form)
{
    return form ? Keepers().value(form).data() : nullptr;
}

TrBackground *TrBackground::Attach(QWidget *form, const QString &regKey, AttachOptions options)
{
    if (!form)
        return nullptr;
    TrBackground *keeper = Of(form);
    // The options count only when the keeper is made. A later call for the same form merely
    // switches its registry key.
    if (!keeper) {
        keeper = new TrBackground(form);
        keeper->SetAutoSave(!(options & NoAutoSave));
        keeper->SetRedrawBkg(options & Painting);
        keeper->SetSaveToolBar(!(options & NoToolBars));
    }
    keeper->SetRegKey(regKey);
    return keeper;
}

// Inside an MDI area the sub window carries position, size and window state, so all placement goes
// through it.
QWidget *TrBackground::HostWindow() const
{
    if (!m_form)
        return nullptr;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_form->parentWidget()))
        return sub;
    return m_form;
}

bool TrBackground::IsMdiChild() const
{
    return qobject_cast<QMdiSubWindow *>(HostWindow()) != nullptr;
}

bool TrBackground::IsMdiFrame() const
{
    return TrWindowHook::MdiClientOf(m_form) != nullptr;
}

bool TrBackground::HasDialogBorder() const
{
    return qobject_cast<QDialog *>(m_form.data()) != nullptr;
}

void TrBackground::SetRegKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    if (trimmed == m_regKey)
        return;
    // Must run while m_regKey still holds the old key, so the present layout is kept there before
    // the switch.
    if (!m_regKey.isEmpty() && m_autoSave && m_created)
        Save();
    m_regKey = trimmed;
    // Before the first showing the setting is applied then; afterwards at once.
    if (m_created && ReadSetting()) {
        ApplyPlacement();
        RestoreSplittersAndToolBars();
    }
}

void TrBackground::SetColor(qint32 color)
{
    m_setting.Color = color;
    m_bitmapFile.clear(); // the picture is laid over the colour again
    if (m_shown)
        Repaint();
}

void TrBackground::SetFileName(const QString &fileName)
{
    const QString name = fileName.trimmed();
    // A name that differs only in case counts as the same file.
    if (name.compare(m_setting.FileName, Qt::CaseInsensitive) == 0 && name.size() == m_setting.FileName.size())
        return;
    m_setting.FileName = name;
    AddKnownFile(name);
    if (m_shown)
        Repaint();
}

void TrBackground::SetViewMode(TrViewMode mode)
{
    m_setting.ViewMode = mode;
    if (m_shown)
        Repaint();
}

void TrBackground::SetRedrawBkg(bool on)
{
    m_redraw = on;
    UpdateHook();
    if (on && m_shown)
        Repaint();
}

// HookBefore() is what sets m_shown, so without the hook that flag is not raised.
void TrBackground::UpdateHook()
{
    m_hook->SetWinControl(m_redraw ? m_form.data() : nullptr);
}

// The list is what Execute() offers in the dialog; missing files and repeats in another case are
// left out.
void TrBackground::AddKnownFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    for (const QString &known : std::as_const(m_knownFiles))
        if (known.compare(fileName, Qt::CaseInsensitive) == 0)
            return;
    m_knownFiles.append(fileName);
}

QRect TrBackground::WorkRect() const
{
    // A sub window's position counts from the viewport's corner, so its work area starts at 0,0. A
    // screen's available area may start elsewhere, which is why callers add work.x() and work.y().
    if (auto *sub = qobject_cast<QMdiSubWindow *>(HostWindow()))
        if (QMdiArea *area = sub->mdiArea())
            return QRect(QPoint(0, 0), area->viewport()->size());
    QWidget *host = HostWindow();
    QScreen *screen = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize TrBackground::WorkArea() const
{
    return WorkRect().size();
}

bool TrBackground::IsMaximized() const
{
    QWidget *host = HostWindow();
    return host && (host->windowState() & Qt::WindowMaximized);
}

QRect TrBackground::CurrentBounds() const
{
    QWidget *host = HostWindow();
    if (!host)
        return QRect();
    // A maximised or minimised window reports its present size, so the bounds last recorded in
    // normal state are used. normalGeometry() serves top-level windows only; a sub window with
    // nothing recorded falls through to its geometry.
    if (IsMaximized() || (host->windowState() & Qt::WindowMinimized)) {
        if (m_normalBounds.isValid())
            return m_normalBounds;
        if (host->isWindow())
            return host->normalGeometry();
    }
    return host->geometry();
}

// Compares exactly, using the same whole-number division as the code that centres. A window 801
// wide in 1920 is placed at 559 and is recognised there; one pixel to either side it is not.
bool TrBackground::IsCentred(const QRect &bounds) const
{
    const QRect work = WorkRect();
    return bounds.x() - work.x() == (work.width() - bounds.width()) / 2
        && bounds.y() - work.y() == (work.height() - bounds.height()) / 2;
}

// State is 1 for maximised, 2 for centred, 0 for placed freely. While maximised the four bounds
// keep their earlier values, so the normal size is not overwritten by the full-screen one.
void TrBackground::TakeState()
{
    if (IsMaximized()) {
        m_setting.State = 1;
    } else {
        const QRect bounds = CurrentBounds();
        m_setting.State = IsCentred(bounds) ? 2 : 0;
        m_setting.Left = bounds.x();
        m_setting.Top = bounds.y();
        m_setting.Width = bounds.width();
        m_setting.Height = bounds.height();
    }
}

// Eight fields in a fixed order: file, colour, mode, left, top, width, height, state. A disabled
// position or size leaves its fields empty instead of dropping them, so the numbering
// ReadSetting() relies on holds: "file;colour;mode;;;640;480;0".
QString TrBackground::SettingText() const
{
    const bool pos = m_posSize.testFlag(rpsPosEnabled);
    const bool size = m_posSize.testFlag(rpsSizeEnabled);
    return QStringList{m_redraw ? m_setting.FileName : QString(),
                       QString::number(m_setting.Color),
                       QString::number(int(m_setting.ViewMode)),
                       pos ? QString::number(m_setting.Left) : QString(),
                       pos ? QString::number(m_setting.Top) : QString(),
                       size ? QString::number(m_setting.Width) : QString(),
                       size ? QString::number(m_setting.Height) : QString(),
                       QString::number(m_setting.State)}
        .join(QLatin1Char(';'));
}

// True when m_setting holds something to apply. Without a stored value the present state is saved
// as the first one, if auto-save is on, and the window stays where it is.
bool TrBackground::ReadSetting()
{
    if (!m_form || m_regKey.isEmpty())
        return false;
    const QString name = m_form->objectName();
    TRegistry reg;
    if (name.isEmpty() || !reg.OpenKey(m_regKey, false) || !reg.ValueExists(name)) {
        if (m_autoSave)
            Save();
        return false;
    }
    const QString text = reg.ReadString(name);
    const QRect current = CurrentBounds();
    // A text without any semicolon is not in the eight-field form, so the setting starts afresh
    // from the form as it stands now.
    if (!text.contains(QLatin1Char(';'))) {
        m_setting = TrBackgroundStruct();
        m_setting.Color = rColors::FromQColor(m_form->palette().color(QPalette::Window));
        m_setting.Left = current.x();
        m_setting.Top = current.y();
        m_setting.Width = current.width();
        m_setting.Height = current.height();
        m_setting.State = IsMaximized() ? 1 : IsCentred(current) ? 2 : 0;
        return true;
    }
    const QStringList f = text.split(QLatin1Char(';'));
    const QString file = f.value(0).trimmed();
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        m_setting.FileName = file;
        AddKnownFile(file);
    } else {
        m_setting.FileName.clear();
    }
    int v = 0;
    // -1 leaves the colour already in m_setting.
    if (Number(f, 1, v) && v != -1)
        m_setting.Color = v;
    if (Number(f, 2, v) && v >= 0 && v <= 3)
        m_setting.ViewMode = TrViewMode(v);
    // A missing, unreadable or negative place and a size of 0 are replaced by the present bounds.
    // With fields 3 to 6 as "-5;20;0;480", top 20 and height 480 are taken, left and width stay.
    m_setting.Left = Number(f, 3, v) && v >= 0 ? v : current.x();
    m_setting.Top = Number(f, 4, v) && v >= 0 ? v : current.y();
    m_setting.Width = Number(f, 5, v) && v > 0 ? v : current.width();
    m_setting.Height = Number(f, 6, v) && v > 0 ? v : current.height();
    m_setting.State = Number(f, 7, v) && v >= 0 && v <= 2 ? quint8(v) : 0;
    // A dialog is not opened maximised, even when the stored text says so.
    if (m_setting.State == 1 && HasDialogBorder())
        m_setting.State = 0;
    // The cached picture was laid over the earlier colour; clearing the name makes the next paint
    // build it again.
    m_bitmapFile.clear();
    return true;
}

void TrBackground::Save()
{
    if (!m_form)
        return;
    // Done before the key is checked, so m_setting follows the window even for a keeper that has
    // no key.
    TakeState();
    const QString name = m_form->objectName();
    if (m_regKey.isEmpty() || name.isEmpty())
        return;
    TRegistry reg;
    if (!reg.OpenKey(m_regKey, true))
        return;
    reg.WriteString(name, SettingText());
    // These two open the same key again without testing the result; they rely on it having just
    // been opened here.
    SaveSplitters();
    SaveToolBars();
}

void TrBackground::SaveSplitters()
{
    const QString valueName = m_form->objectName() + QStringLiteral("_Splitters");
    TRegistry reg;
    reg.OpenKey(m_regKey, true);
    QStringList fields;
    int count = 0;
    if (m_saveSplitters) {
        const auto splitters = m_form->findChildren<QSplitter *>();
        for (QSplitter *splitter : splitters) {
            for (int i = 0; i < splitter->count(); ++i) {
                QWidget *w = splitter->widget(i);
                if (!w || w->objectName().isEmpty())
                    continue;
                // Three fields per pane, height before width, after a leading count:
                // "2;Tree;400;200;Grid;400;600". A pane without an object name is skipped, since
                // it could not be found again.
                fields << w->objectName() << QString::number(w->height()) << QString::number(w->width());
                ++count;
            }
        }
    }
    // With nothing to save, or saving of splitters off, the old value is removed so that stale
    // sizes are not restored.
    if (count == 0)
        reg.DeleteValue(valueName);
    else
        reg.WriteString(valueName, (QStringList{QString::number(count)} + fields).join(QLatin1Char(';')));
}

void TrBackground::SaveToolBars()
{
    if (!m_saveToolBars)
        return;
    // Bars are grouped by their direct parent, and each parent gets a value of its own.
    QList<QWidget *> holders;
    const auto bars = m_form->findChildren<QToolBar *>();
    for (QToolBar *bar : bars)
        if (bar->parentWidget() && !holders.contains(bar->parentWidget()))
            holders.append(bar->parentWidget());
    if (holders.isEmpty())
        return;
    TRegistry reg;
    reg.OpenKey(m_regKey, true);
    QStringList names;
    for (QWidget *holder : std::as_const(holders)) {
        QStringList fields;
        int count = 0;
        for (QToolBar *bar : bars) {
            if (bar->parentWidget() != holder || bar->objectName().isEmpty())
                continue;
            const QRect g = bar->geometry();
            // Five fields per bar, again height before width; RestoreToolBars() reads them by the
            // same offsets.
            fields << bar->objectName() << QString::number(g.x()) << QString::number(g.y())
                   << QString::number(g.height()) << QString::number(g.width());
            ++count;
        }
        const QString valueName = HolderValueName(m_form->objectName(), holder->objectName());
        if (count == 0)
            reg.DeleteValue(valueName);
        else
            reg.WriteString(valueName, (QStringList{QString::number(count)} + fields).join(QLatin1Char(';')));
        // The list above keeps area, line and order; a main window's own state keeps also
        // each bar's place along its line.
        const QString stateName = valueName + QString::fromLatin1(kToolBarStateSuffix);
        // The state is binary, so it is stored as Base64 text. For any other holder, or one
        // without named bars, a leftover state is deleted.
        if (auto *main = qobject_cast<QMainWindow *>(holder); main && count > 0)
            reg.WriteString(stateName, QString::fromLatin1(main->saveState(kToolBarStateVersion).toBase64()));
        else
            reg.DeleteValue(stateName);
        names << holder->objectName();
    }
    // RestoreToolBars() starts from this list; a holder missing here is not looked at.
    reg.WriteString(m_form->objectName() + QStringLiteral("_ToolBars"), names.join(QLatin1Char(',')));
}

void TrBackground::RestoreSplittersAndToolBars()
{
    // Only until the form's first showing is done; afterwards the layout is the user's. ("Shown"
    // is no test: a painting keeper's hook marks the form shown before the keeper's own first
    // showing runs.)
    if (m_layoutRestored || !m_form || m_regKey.isEmpty())
        return;
    // Tool bars first: where they go changes the room the splitters divide.
    RestoreToolBars();
    RestoreSplitters();
}

void TrBackground::RestoreSplitters()
{
    TRegistry reg;
    if (!reg.OpenKey(m_regKey, false))
        return;
    const QStringList f = reg.ReadString(m_form->objectName() + QStringLiteral("_Splitters")).split(QLatin1Char(';'));
    int count = 0;
    if (!Number(f, 0, count) || count <= 0)
        return;
    // Sizes are gathered per splitter and set once at the end, because setSizes() shares out the
    // room among all panes and single calls would disturb one another.
    QHash<QSplitter *, QList<int>> sizes;
    for (int i = 0; i < count; ++i) {
        // Entry i starts after the count: the second one, i = 1, at field 4.
        const int at = 1 + i * 3;
        // The count may promise more entries than the text holds; reading stops at the end of the
        // text.
        if (at >= f.size())
            break;
        const QString stored = f.at(at).trimmed();
        QWidget *w = FindStored<QWidget>(m_form, m_form->objectName(), stored);
        if (!w)
            continue;
        int height = 0, width = 0;
        const bool hasHeight = Number(f, at + 1, height) && height > 0;
        const bool hasWidth = Number(f, at + 2, width) && width > 0;
        if (auto *splitter = qobject_cast<QSplitter *>(w->parentWidget())) {
            const int index = splitter->indexOf(w);
            const bool vertical = splitter->orientation() == Qt::Vertical;
            // Only the extent along the splitter counts: height when it is vertical, width
            // otherwise.
            if (index < 0 || !(vertical ? hasHeight : hasWidth))
                continue;
            QList<int> &list = sizes[splitter];
            // Starts from the present sizes, so panes without a stored entry keep theirs.
            if (list.isEmpty())
                list = splitter->sizes();
            while (list.size() < splitter->count())
                list.append(0);
            list[index] = vertical ? height : width;
        } else {
            // A widget that no longer sits directly in a splitter is resized itself; a dimension
            // without a usable value stays.
            w->resize(hasWidth ? width : w->width(), hasHeight ? height : w->height());
        }
    }
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        it.key()->setSizes(it.value());
}

void TrBackground::RestoreToolBars()
{
    if (!m_saveToolBars)
        return;
    TRegistry reg;
    if (!reg.OpenKey(m_regKey, false))
        return;
    const QString formName = m_form->objectName();
    const QString list = reg.ReadString(formName + QStringLiteral("_ToolBars"));
    if (list.isEmpty() && !reg.ValueExists(formName + QStringLiteral("_ToolBars")))
        return;
    for (const QString &holderName : list.split(QLatin1Char(','))) {
        // The form's own name is answered directly, because findChild() looks only among the
        // descendants. An empty name leads to no holder.
        QWidget *holder = holderName.isEmpty() || holderName == formName
            ? (holderName.isEmpty() ? nullptr : m_form.data())
            : FindStored<QWidget>(m_form, formName, holderName);
        if (!holder)
            continue;
        const QStringList f = reg.ReadString(HolderValueName(formName, holderName)).split(QLatin1Char(';'));
        int count = 0;
        if (!Number(f, 0, count) || count <= 0)
            continue;
        struct TPlace
        {
            QToolBar *Bar;
            QRect Rect;
        };
        QList<TPlace> places;
        for (int i = 0; i < count; ++i) {
            // Five fields per bar after the count: the second bar starts at field 6.
            const int at = 1 + i * 5;
            if (at >= f.size())
                break;
            // Only a bar still directly in this holder is placed; one that moved to another parent
            // is passed over.
            auto *bar = FindStored<QToolBar>(holder, formName, f.at(at).trimmed(), Qt::FindDirectChildrenOnly);
            if (!bar)
                continue;
            // Starts from the bar's present place, so a field that cannot be used leaves that part
            // unchanged.
            QRect r = bar->geometry();
            int v = 0;
            if (Number(f, at + 1, v) && v >= 0)
                r.moveLeft(v);
            if (Number(f, at + 2, v) && v >= 0)
                r.moveTop(v);
            if (Number(f, at + 3, v) && v > 0)
                r.setHeight(v);
            if (Number(f, at + 4, v) && v > 0)
                r.setWidth(v);
            places.append({bar, r});
        }
        auto *main = qobject_cast<QMainWindow *>(holder);
        if (!main) {
            // A holder without a layout of tool-bar areas: the bars go where they were.
            for (const TPlace &p : std::as_const(places))
                p.Bar->setGeometry(p.Rect);
            continue;
        }
        // In a main window a bar's place is its area, its line in the area and its order in
        // the line, all read from where it was.
        const QSize size = main->size();
        // A bar taller than wide stands at the left or right, any other at the top or bottom, by
        // the half its centre lies in. In an 800 x 600 window a bar at 0,30 of 200 x 24 has its
        // centre at y 41, which is the top area.
        auto areaOf = [&](const QRect &r) {
            if (r.height() > r.width())
                return r.center().x() < size.width() / 2 ? Qt::LeftToolBarArea : Qt::RightToolBarArea;
            return r.center().y() < size.height() / 2 ? Qt::TopToolBarArea : Qt::BottomToolBarArea;
        };
        // Orders by area, then line, then place along the line, because the loop below adds bars
        // one after another and each goes behind the last. Equal places keep their stored order.
        std::stable_sort(places.begin(), places.end(), [&](const TPlace &a, const TPlace &b) {
            const Qt::ToolBarArea aa = areaOf(a.Rect), ba = areaOf(b.Rect);
            if (aa != ba)
                return aa < ba;
            const bool horizontal = aa == Qt::TopToolBarArea || aa == Qt::BottomToolBarArea;
            const int al = horizontal ? a.Rect.top() : a.Rect.left(), bl = horizontal ? b.Rect.top() : b.Rect.left();
            if (al != bl)
                return al < bl;
            return horizontal ? a.Rect.left() < b.Rect.left() : a.Rect.top() < b.Rect.top();
        });
        // All bars leave first; one still in the window would keep its old place and mix into the
        // new order. removeToolBar() also hides a bar, hence the show() below.
        for (const TPlace &p : std::as_const(places))
            main->removeToolBar(p.Bar);
        Qt::ToolBarArea lastArea = Qt::NoToolBarArea;
        int lastLine = 0;
        for (const TPlace &p : std::as_const(places)) {
            const Qt::ToolBarArea area = areaOf(p.Rect);
            const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
            const int line = horizontal ? p.Rect.top() : p.Rect.left();
            // Another line in the same area needs a break: horizontal bars with tops 0, 0 and 26
            // make two lines, the third bar starting the second.
            if (area == lastArea && line != lastLine)
                main->addToolBarBreak(area);
            main->addToolBar(area, p.Bar);
            p.Bar->show();
            lastArea = area;
            lastLine = line;
        }
        // Settings written before the window's own state was kept have the list only.
        const QString state = reg.ReadString(HolderValueName(formName, holderName)
                                             + QString::fromLatin1(kToolBarStateSuffix));
        // Comes last, so the finer places refine the arrangement built from the list; if the state
        // is refused, that arrangement stands.
        if (!state.isEmpty())
            main->restoreState(QByteArray::fromBase64(state.toLatin1()), kToolBarStateVersion);
    }
}

void TrBackground::FirstShow()
{
    // Set first, so a second Show event does not start this again and the moves made below are
    // already recorded by eventFilter().
    m_created = true;
    WatchHost();
    QWidget *host = HostWindow();
    if (!host)
        return;
    if (ReadSetting()) {
        const bool pos = m_posSize.testFlag(rpsPosEnabled);
        const bool size = m_posSize.testFlag(rpsSizeEnabled);
        QRect r = host->geometry();
        if (size)
            r.setSize(QSize(m_setting.Width, m_setting.Height));
        if (pos)
            r.moveTopLeft(QPoint(m_setting.Left, m_setting.Top));
        host->setGeometry(r);
        // Recorded before the window is maximised, so that CurrentBounds() and a later save still
        // know the normal place.
        m_normalBounds = r;
        if (m_setting.State == 1) {
            host->setWindowState(host->windowState() | Qt::WindowMaximized);
            RestoreSplittersAndToolBars();
            m_layoutRestored = true;
            // Leaves early: the last line of this method would record the maximised geometry as
            // the normal one.
            return;
        }
        const QRect work = WorkRect();
        if (m_setting.State == 2) {
            // A window 800 wide in a work area of 1920 goes to 560; one larger than the area
            // starts at its edge, not at a negative offset.
            r.moveLeft(std::max(0, (work.width() - r.width()) / 2) + work.x());
            r.moveTop(std::max(0, (work.height() - r.height()) / 2) + work.y());
        }
        // A window reaching past the edge is made narrower, not moved. In a work area of 0 to
        // 1919, left 1500 and width 600 end at 2099, so the width becomes 420.
        if (r.right() > work.right())
            r.setWidth(std::max(1, work.right() - r.left() + 1));
        if (r.bottom() > work.bottom())
            r.setHeight(std::max(1, work.bottom() - r.top() + 1));
        host->setGeometry(r);
        m_normalBounds = r;
        RestoreSplittersAndToolBars();
    }
    // Set even when no setting was read; from here on a change of key may still move the window
    // but leaves splitters and tool bars alone.
    m_layoutRestored = true;
    m_normalBounds = host->geometry();
}

// Applies m_setting to a form that has already been shown, after a change of key or from the
// dialog. Unlike FirstShow() it may have to end a maximised state, and it does not trim the window
// to the work area.
void TrBackground::ApplyPlacement()
{
    QWidget *host = HostWindow();
    if (!host)
        return;
    const bool pos = m_posSize.testFlag(rpsPosEnabled);
    const bool size = m_posSize.testFlag(rpsSizeEnabled);
    QRect r = CurrentBounds();
    if (size)
        r.setSize(QSize(m_setting.Width, m_setting.Height));
    if (pos)
        r.moveTopLeft(QPoint(m_setting.Left, m_setting.Top));
    if (m_setting.State == 2) {
        const QRect work = WorkRect();
        r.moveLeft(std::max(0, (work.width() - r.width()) / 2) + work.x());
        r.moveTop(std::max(0, (work.height() - r.height()) / 2) + work.y());
    }
    // Kept even when the window is about to be maximised, so that leaving that state or saving
    // finds these bounds.
    m_normalBounds = r;
    if (m_setting.State == 1) {
        if (!IsMaximized())
            host->setWindowState(host->windowState() | Qt::WindowMaximized);
    } else {
        // The maximised state goes first, as the geometry below is meant for the normal window.
        if (IsMaximized())
            host->setWindowState(host->windowState() & ~Qt::WindowMaximized);
        host->setGeometry(r);
    }
    Repaint();
}

void TrBackground::Repaint()
{
    if (!m_form || !m_form->isVisible())
        return;
    // In an MDI frame the picture is drawn on the client area, which is a widget of its own and
    // needs its own update.
    if (QWidget *client = TrWindowHook::MdiClientOf(m_form))
        client->update();
    m_form->update();
}

void TrBackground::WatchHost()
{
    QWidget *host = HostWindow();
    if (host == m_host)
        return;
    // The form has had its filter since the constructor, so only a separate host gains or loses
    // one here; removing it from the form would stop the keeper from seeing the form's events.
    if (m_host && m_host != m_form)
        m_host->removeEventFilter(this);
    m_host = host;
    if (m_host && m_host != m_form)
        m_host->installEventFilter(this);
}

// Only observes: it returns false throughout, so the form and its host handle their events as
// usual.
bool TrBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form && watched != m_host)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_form && !m_created)
            Guarded([this] { FirstShow(); }, this);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Geometry is recorded in normal state only; CurrentBounds() later answers from it for a
        // maximised or minimised window.
        if (watched == m_host && m_created && !(m_host->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            m_normalBounds = m_host->geometry();
        break;
    case QEvent::Close:
    case QEvent::Hide:
        // Closing the form or its host saves, but hiding counts for the host alone: an MDI child
        // hidden inside its sub window does not trigger a save.
        if (m_created && m_autoSave && (event->type() == QEvent::Close || watched == m_host))
            Guarded([this] { Save(); }, this);
        break;
    case QEvent::ParentChange:
        // Putting the form into an MDI area, or taking it out, changes which window carries its
        // placement.
        if (watched == m_form)
            WatchHost();
        break;
    default:
        break;
    }
    return false;
}

void TrBackground::HookBefore(QEvent *event, bool &)
{
    if (event->type() == QEvent::Show) {
        // Draws ahead of the form's own painting and leaves the handled flag alone, so the form
        // still paints on top. An MDI frame is left to ClientBefore(), as its client area covers
        // it.
        m_shown = true;
    } else if (event->type() == QEvent::Paint && m_redraw && !IsMdiFrame() && m_form->isVisible()) {
        QPainter painter(m_form);
        PaintBackground(painter, m_form->size());
    }
}

void TrBackground::ClientBefore(QEvent *event, bool &handled)
{
    QWidget *client = TrWindowHook::MdiClientOf(m_form);
    if (!client || !m_redraw)
        return;
    if (event->type() == QEvent::Paint && m_form->isVisible()) {
        QPainter painter(client);
        PaintBackground(painter, client->size());
        // Marks the paint event as dealt with, so the client area does not lay its own background
        // over the picture.
        handled = true;
    } else if (event->type() == QEvent::Resize) {
        // Centred and stretched pictures depend on the whole area.
        client->update();
    }
}

// m_bitmap caches the picture already merged with the colour, which shows through transparent
// parts. It is rebuilt when the file name differs from m_bitmapFile, so code that changes the
// colour must clear that name.
void TrBackground::PaintBackground(QPainter &painter, const QSize &area)
{
    TrViewMode mode = m_setting.ViewMode;
    const QString file = m_setting.FileName;
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        if (file.compare(m_bitmapFile, Qt::CaseInsensitive) != 0 || m_bitmap.isNull()) {
            QImage picture(file);
            if (picture.isNull()) {
                qCWarning(lcComponents) << "background picture cannot be read:" << file;
                m_bitmap = QImage();
            } else {
                m_bitmap = QImage(picture.size(), QImage::Format_RGB32);
                m_bitmap.fill(rColors::ToQColor(m_setting.Color));
                QPainter p(&m_bitmap);
                p.drawImage(0, 0, picture);
            }
            m_bitmapFile = file;
        }
    } else {
        m_bitmap = QImage();
        m_bitmapFile.clear();
    }
    // With no file or an unreadable one the plain colour is drawn, whatever the mode; the tile
    // sizes below would otherwise divide by zero.
    if (m_bitmap.isNull())
        mode = rvmNone;
    const QRect rect(QPoint(0, 0), area);
    // Tiled and stretched pictures cover the whole area, so only the other two modes need the
    // colour underneath.
    if (mode == rvmNone || mode == rvmCenter)
        painter.fillRect(rect, rColors::ToQColor(m_setting.Color));
    switch (mode) {
    case rvmTile: {
        // The extra row covers the remainder: an area 500 high and a picture 200 high take three
        // rows, the last cut off by the edge.
        const int rows = area.height() / m_bitmap.height() + 1;
        const int cols = area.width() / m_bitmap.width() + 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                painter.drawImage(c * m_bitmap.width(), r * m_bitmap.height(), m_bitmap);
        break;
    }
    case rvmCenter: {
        // A picture larger than the area starts at 0, so its top left part is the one seen.
        const int x = area.width() >= m_bitmap.width() ? (area.width() - m_bitmap.width()) / 2 : 0;
        const int y = area.height() >= m_bitmap.height() ? (area.height() - m_bitmap.height()) / 2 : 0;
        painter.drawImage(x, y, m_bitmap);
        break;
    }
    case rvmStretch:
        painter.drawImage(rect, m_bitmap);
        break;
    case rvmNone:
        break;
    }
}

// Shows the setting dialog and applies the choice; false when it was not accepted.
bool TrBackground::Execute()
{
    if (!m_form)
        return false;
    ReadSetting();
    TrBackgroundDlg dialog(m_form);
    // Given the setting as it was read, before the window's present place is put into the copy
    // that the dialog shows.
    dialog.SetRestoreCopy(m_setting);
    dialog.AddFiles(m_knownFiles);
    // The dialog opens with the place the window has now, which may differ from the stored one.
    TrBackgroundStruct shown = m_setting;
    if (IsMaximized()) {
        shown.State = 1;
    } else {
        const QRect bounds = CurrentBounds();
        shown.Left = bounds.x();
        shown.Top = bounds.y();
        shown.Width = bounds.width();
        shown.Height = bounds.height();
        shown.State = IsCentred(bounds) ? 2 : 0;
    }
    dialog.SetWorkArea(WorkArea());
    dialog.SetSetting(shown);
    dialog.SetPosSizeEnabled(m_posSize);
    dialog.SetPaintingEnabled(m_redraw);
    dialog.SetSizeEnabled(!HasDialogBorder());
    if (TMessageService::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    const TrBackgroundStruct chosen = dialog.Setting();
    m_setting.FileName = chosen.FileName;
    AddKnownFile(chosen.FileName);
    m_setting.Color = chosen.Color;
    m_setting.ViewMode = chosen.ViewMode;
    m_setting.State = chosen.State;
    // A choice of maximised leaves the normal bounds as they were, so the window has a place to
    // return to.
    if (chosen.State != 1) {
        m_setting.Left = chosen.Left;
        m_setting.Top = chosen.Top;
        m_setting.Width = chosen.Width;
        m_setting.Height = chosen.Height;
    }
    m_bitmapFile.clear();
    // Must come before Save(), because Save() reads the placement back from the window through
    // TakeState(); in the other order the old place would overwrite the choice.
    ApplyPlacement();
    Save();
    Repaint();
    return true;
}
