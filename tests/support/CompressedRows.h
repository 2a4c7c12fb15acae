#pragma once
// A system's rows, each a map from column to value, in compressed rows: the
// start of each row in columnIndex and value (rowStart has one entry more
// than there are rows), the columns of a row in ascending order.

#include <map>
#include <vector>

namespace orvena::test {

inline void CompressRows(const std::vector<std::map<int, double>>& rows, std::vector<int>& rowStart,
                         std::vector<int>& columnIndex, std::vector<double>& value)
{
    rowStart.assign(1, 0);
    columnIndex.clear();
    value.clear();
    for (const auto& row : rows) {
        for (const auto& [c, v] : row) {
            columnIndex.push_back(c);
            value.push_back(v);
        }
        rowStart.push_back(static_cast<int>(columnIndex.size()));
    }
}

}   // namespace orvena::test
