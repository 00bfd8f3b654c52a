// A test library that lacks piImport, with an older version embedded through CMake.
extern "C" {
__attribute__((visibility("default"))) void piInit(void *, void *) { }
__attribute__((visibility("default"))) void piExport() { }
__attribute__((visibility("default"))) void piDone() { }
}
