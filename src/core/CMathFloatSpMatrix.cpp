/*
 * Sets up one empty map per row and writes stored entries to the monitor as 0-based row/column
 * pairs.
 */
#include "core/CMathFloatSpMatrix.h"

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"

// Clamped before the cast, since -1 as size_t would request a huge vector.
CMathFloatSpMatrix::CMathFloatSpMatrix(int rows) : CORVABase(), rows(rows > 0 ? static_cast<size_t>(rows) : 0) {}

CMathFloatSpMatrix::~CMathFloatSpMatrix() {}

void CMathFloatSpMatrix::Dump(const std::string& name) const
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log(StrPrintf("\nElements of Matrix %s:\n", name.c_str()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (const auto& [column, value] : rows[i])
            m_pMonitor->Log(StrPrintf("%d/%d: %8.8f\n", static_cast<int>(i), column, static_cast<double>(value)));
}
