# cpack -G DEB: one Debian package of the installed layout. Its dependencies are computed from
# the programs' shared libraries (dpkg-shlibdeps); what the programs load at run time without
# linking it is named here: the embedded database engine, Qt's platform plug-ins, Qt's Russian
# catalogues and the fonts the print forms are laid out with.

set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VENDOR "Vesk")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Financial reporting: templates, branches' reports, checks, consolidation")
set(CPACK_PACKAGE_DESCRIPTION "Financial reporting module of an accounting suite: report templates with
numbered rows, columns and chapters, a register of filled reports, figure entry,
recalculation and control conditions on the database server, consolidation over
branches and printing of statutory forms. Firebird 3 (embedded or server).")
set(CPACK_PACKAGE_CONTACT "Kestrum developers <kestrum@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-utils")

set(CPACK_GENERATOR DEB)
include(CPack)
