#include "app/Startup.h"
#include "catalogue/CatalogueWindows.h"
#include "catalogue/SetupWindows.h"
#include "reports/FormSheetImport.h"
#include "reports/PrintWindows.h"
#include "reports/RepDataCommands.h"
#include "reports/SummaryWindows.h"

int main(int argc, char *argv[])
{
    // Each window folder registers its windows, commands and record dialogs with the shell
    // before the main window exists, so the commands are enabled from the start.
    RegisterCatalogueWindows();
    RegisterSetupWindows();
    RegisterReportWindows();
    RegisterSummaryWindows();
    RegisterPrintWindows();
    RegisterSheetImport();
    return RunProgram(argc, argv);
}
