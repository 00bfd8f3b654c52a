// A test library whose entry points fail: piInit when given the window handle 1, piExport
// always, with an exception class that lives in this library only.
#include "components/LibraryVersion.h"

#include <stdexcept>

KV_LIBRARY_VERSION(KV_VERSION_ENTRY("FileVersion", "2.1"))

namespace {
class TPluginFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
int g_dones = 0;
}

extern "C" {
__attribute__((visibility("default"))) void piInit(void *window, void *)
{
    if (window == reinterpret_cast<void *>(1))
        throw TPluginFault("init failed");
}
__attribute__((visibility("default"))) void piExport()
{
    throw TPluginFault("export failed");
}
__attribute__((visibility("default"))) void piImport() { }
__attribute__((visibility("default"))) void piDone()
{
    ++g_dones;
}
}
