/*
 * Finishes the teardown even when closing the database throws.
 */
#include "model/DataModuleComponents.h"

#include <QtGlobal>

void TDataModuleComponents::ReleaseComponents(std::unique_ptr<TDatabase> &database)
{
    if (database) {
        try {
            database->Close();
        } catch (const std::exception &e) {
            qWarning("closing the database: %s", e.what());
        } catch (...) {
        }
    }
    m_sources.clear();
    // A vector's clear() leaves the destruction order unspecified; popping from the back fixes it.
    while (!m_dataSets.empty())
        m_dataSets.pop_back();
    database.reset();
}
