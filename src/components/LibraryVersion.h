#pragma once

// Version strings of a shared library, kept in the library file where TrDLLloader reads them
// without loading the library.
//
// Format: an ELF section named ".kvversion" holding the bytes
//     "KVVERSION1" 0  ( name "=" value 0 )*  0
// that is the magic text and a zero byte, then one "name=value" string per version string, each
// followed by a zero byte, and one more zero byte at the end. Names are those of a version
// resource: "Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
// "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion",
// "E-Mail", "HomePage". Versions are one to four decimal numbers separated by ".".
// A file that is not ELF is searched for the same bytes.
//
// In a library's sources (once, in one .cpp file):
//     #include "components/LibraryVersion.h"
//     KV_LIBRARY_VERSION(KV_VERSION_ENTRY("FileVersion", "2.1.0.0")
//                        KV_VERSION_ENTRY("ProductName", "Export and import"))
// or, in CMake, kv_library_version(<target> FILE_VERSION 2.1.0.0 PRODUCT_NAME "...") from
// src/components/LibraryVersion.cmake, which generates that file.

#define KV_VERSION_MAGIC "KVVERSION1"
#define KV_VERSION_SECTION ".kvversion"

#define KV_VERSION_ENTRY(name, value) name "=" value "\0"

// "retain" keeps the section when the library is linked with --gc-sections.
#if defined(__has_attribute)
#if __has_attribute(retain)
#define KV_VERSION_RETAIN retain,
#endif
#endif
#ifndef KV_VERSION_RETAIN
#define KV_VERSION_RETAIN
#endif

#define KV_LIBRARY_VERSION(entries)                                                                \
    extern "C" __attribute__((section(KV_VERSION_SECTION), KV_VERSION_RETAIN used,                  \
                              visibility("default"))) const char kv_library_version_info[]          \
        = KV_VERSION_MAGIC "\0" entries "\0";
