#include "app/Startup.h"
#include "catalogue/CatalogueWindows.h"
#include "reports/RepDataCommands.h"

int main(int argc, char *argv[])
{
    // Each window folder registers its windows, commands and record dialogs with the shell
    // before the main window exists, so the commands are enabled from the start.
    RegisterCatalogueWindows();
    RegisterReportWindows();
    return RunProgram(argc, argv);
}
