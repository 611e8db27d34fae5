#pragma once
// The block's side of dataset export: an open query (SELECT ... EXPORT) or a block dataset
// (uvac_ds_Export) read as the export's row source and written by the named format.
#include <string>

namespace tarnwick::block::data {

class ConnectionQuery;
class BlockDataset;

// The query is open and stands on its first row; its rows are read once, forward.
void ExportQueryToFile(ConnectionQuery& query, const std::string& fileName, const std::string& type,
                       const std::string& options);
// Every row of the dataset's table in its current order; the table ends after its last row.
void ExportDatasetToFile(BlockDataset& dataset, const std::string& fileName, const std::string& type,
                         const std::string& options);

}  // namespace tarnwick::block::data
