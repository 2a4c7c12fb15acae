#pragma once
// General sparse single-precision matrix as the assembly code builds it: one
// ordered map per row from the 0-based column index to the value, so entries
// can be set or accumulated in any order (rows[i][j] = v, rows[i][j] += v).
// An entry that holds 0 is still a stored entry. Solved through
// CMathFloatVector::SolveSparse, which converts it to compressed rows once per
// solve.

#include <map>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CMathFloatSpMatrix : public CORVABase {
public:
    // `rows` empty rows (0 or less gives none).
    explicit CMathFloatSpMatrix(int rows);
    ~CMathFloatSpMatrix() override;

    // Logs every stored entry, row by row and by ascending column.
    void Dump(const std::string& name) const;

    std::vector<std::map<int, float>> rows;
};
