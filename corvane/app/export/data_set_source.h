#pragma once
// A view's dataset as rows to export: the given fields in their order, each
// value as the grid shows it, numbers kept as numbers. Rows are read on from
// the dataset's cursor as the export goes.
#include "corvane/app/export/grid_export.h"
#include "corvane/app/views/data_set.h"
#include "corvane/app/views/field_def.h"

#include <vector>

namespace corvane {

class DataSetSource : public ExportSource {
public:
    DataSetSource(DataSet& ds, std::vector<const FieldDef*> fields);
    std::vector<std::string> titles() override;
    bool next(std::vector<ExportCell>& cells) override;

private:
    DataSet& ds_;
    std::vector<const FieldDef*> fields_;
    std::vector<int> columns_;
    int row_ = 0;
};

}  // namespace corvane
