#pragma once

#include "DatasetModel.h"

#include <QString>
#include <optional>

namespace controls
{

using GridColumns = QVector<dataset::DatasetModel::GridColumn>;

// A grid's column list as a text file, one column a line in display order: "NOMINATIVO=WIDTH=236"
// or just "NOMINATIVO". A missing, unreadable or malformed file gives nothing.
std::optional<GridColumns> readGridLayout(const QString &path);
bool writeGridLayout(const QString &path, const GridColumns &columns);

} // namespace controls
