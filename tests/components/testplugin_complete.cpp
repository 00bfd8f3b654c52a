// A test library with every entry point of the plug-in interface, counting the calls.
#include "components/LibraryVersion.h"

// Embeds version strings and exports the four entry points, each of which only adds one to its own
// counter; kvTestCalls hands a counter back to the test.
KV_LIBRARY_VERSION(KV_VERSION_ENTRY("FileVersion", "2.1") KV_VERSION_ENTRY(
    "ProductVersion", "2.1.0.7") KV_VERSION_ENTRY("ProductName", "Тестовый модуль")
        KV_VERSION_ENTRY("E-Mail", "test@example.org"))

namespace {
// Slots 0 to 3 belong to piInit, piExport, piImport and piDone, and kvTestCalls takes the same
// numbers.
int g_calls[4] = { 0, 0, 0, 0 };
}

extern "C" {
__attribute__((visibility("default"))) void piInit(void *, void *)
{
    ++g_calls[0];
}
__attribute__((visibility("default"))) void piExport()
{
    ++g_calls[1];
}
__attribute__((visibility("default"))) void piImport()
{
    ++g_calls[2];
}
__attribute__((visibility("default"))) void piDone()
{
    ++g_calls[3];
}
__attribute__((visibility("default"))) int kvTestCalls(int which)
{
    return g_calls[which];
}
}
