#pragma once

// What a data module (TDM1, TDictDM) owns besides its database: its data sets and data sources,
// kept in creation order. The module's destructor calls ReleaseComponents() with its database:
// the database is closed without throwing (a connection that is already gone has nothing left
// to close), then the sources go, then the data sets in the reverse order of their creation
// (a clone goes before the table it shares), then the database. GUI thread only.

#include "components/db/DataSet.h"
#include "components/db/DataSource.h"
#include "components/db/Database.h"

#include <memory>
#include <type_traits>
#include <vector>

class TDataModuleComponents
{
protected:
    // Takes a data set or data source; returns it for the module's own pointer.
    template<typename T>
    T *own(std::unique_ptr<T> component)
    {
        T *raw = component.get();
        if constexpr (std::is_base_of_v<TDataSet, T>)
            m_dataSets.push_back(std::move(component));
        else
            m_sources.push_back(std::move(component));
        return raw;
    }

    void ReleaseComponents(std::unique_ptr<TDatabase> &database);

private:
    std::vector<std::unique_ptr<TDataSource>> m_sources;
    std::vector<std::unique_ptr<TDataSet>> m_dataSets;
};
