/*
 * Tells an iteration when to stop by counting successive changes that stay small. A stop clears
 * the counters and the reference but keeps the settings, so one object can serve several runs
 * after a single Init.
 */
#include "fitting/CConvCheck.h"

#include <cmath>

#include "core/CORVAMonitor.h"

CConvCheck::CConvCheck() {}

CConvCheck::~CConvCheck() {}

void CConvCheck::Init(int minIter, int maxIter, int inRow, float tolerance, bool log, bool absolute)
{
    m_nMinIter = minIter;
    m_nMaxIter = maxIter;
    m_nInRow = inRow;
    m_fTolerance = tolerance;
    m_bLog = log;
    m_bAbsolute = absolute;
    m_nIter = 0;
    m_nSmall = 0;
    m_bStarted = false;
}

int CConvCheck::Check(float value)
{
    ++m_nIter;
    if (!m_bStarted) {
        m_fReference = value;
        m_bStarted = true;
        return -1;
    }
    float difference = m_fReference - value;
    if (m_bAbsolute)
        difference = std::fabs(difference);
    if (m_bLog && m_pMonitor)
        m_pMonitor->LogFormat("Diff: %f\n", static_cast<double>(difference));
    // A difference that is not a number counts as a large change.
    if (difference < m_fTolerance) {
        // The reference stays, so slow drift adds up: with tolerance 0.02, values 1.00, 0.99, 0.97
        // differ by 0.01, then 0.03.
        ++m_nSmall;
    } else {
        m_fReference = value;
        m_nSmall = 0;
    }
    if ((m_nSmall >= m_nInRow && m_nIter > m_nMinIter) || m_nIter >= m_nMaxIter) {
        m_nIter = 0;
        m_nSmall = 0;
        m_bStarted = false;
        return 0;
    }
    return -1;
}
