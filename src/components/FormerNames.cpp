#include "components/FormerNames.h"

#include <QObject>

namespace {
struct TFormerName
{
    const char *Form; // "" for a control every child window has
    const char *Former;
    const char *Current;
};

// The controls whose names reach stored settings: grids (their columns), splitter panes
// (their sizes), tool bars and the widgets that hold them (their places).
constexpr TFormerName Table[] = {
    {"", "DBGrid1", "mainGrid"},
    {"", "Panel1", "mainPanel"},
    {"FormRep", "DBGrid2", "rowsGrid"},
    {"FormRep", "DBGrid3", "chaptersGrid"},
    {"FormRep", "DBGrid4", "columnsGrid"},
    {"FormRep", "RxDBGrid1", "conditionsGrid"},
    {"FormRep", "RxDBGrid2", "secondElementsGrid"},
    {"FormRep", "PageControl1", "pages"},
    {"FormRep", "TabSheet1", "structurePage"},
    {"FormRep", "TabSheet2", "conditionsPage"},
    {"FormRep", "Splitter1", "splitter"},
    {"FormRep", "Splitter2", "structureSplitter"},
    {"FormRep", "Splitter3", "checksSplitter"},
    {"FormCompanies", "DBGrid2", "accountsGrid"},
    {"FormCompanies", "TreeView1", "companiesTree"},
    {"FormCompanies", "ToolBar1", "toolBar"},
    {"FormCompanies", "Splitter1", "splitter"},
    {"FormCompanies", "Splitter2", "accountsSplitter"},
    {"FormPeriods", "ToolBar1", "toolBar"},
    {"FormPeriods", "Splitter1", "splitter"},
    {"FormUnits", "Splitter1", "splitter"},
};

bool Applies(const TFormerName &entry, const QString &form)
{
    return !*entry.Form || form.compare(QLatin1String(entry.Form), Qt::CaseInsensitive) == 0;
}
} // namespace

QString FormerNames::Current(const QString &form, const QString &stored)
{
    for (const TFormerName &entry : Table)
        if (Applies(entry, form) && stored == QLatin1String(entry.Former))
            return QLatin1String(entry.Current);
    return stored;
}

QString FormerNames::Former(const QString &form, const QString &current)
{
    // A window's own entry before the one every window has.
    QString general;
    for (const TFormerName &entry : Table) {
        if (current != QLatin1String(entry.Current) || !Applies(entry, form))
            continue;
        if (*entry.Form)
            return QLatin1String(entry.Former);
        general = QLatin1String(entry.Former);
    }
    return general;
}

QString FormerNames::FormOf(const QObject *control)
{
    QString named;
    for (const QObject *o = control; o; o = o->parent()) {
        const QString name = o->objectName();
        if (name.isEmpty())
            continue;
        for (const TFormerName &entry : Table)
            if (*entry.Form && name.compare(QLatin1String(entry.Form), Qt::CaseInsensitive) == 0)
                return name;
        if (named.isEmpty() && o != control)
            named = name;
    }
    return named;
}
