/*
 * Each Check compares the new error with the newest one in the ring, and only a near-zero error or
 * an unbroken run of m_nWindow small quotients returns 0.
 */
#include "fitting/CMultiDiffCheck.h"

#include <cmath>

#include "core/CORVAMonitor.h"

namespace {
// Below this magnitude an error counts as zero and the iteration stops at once.
constexpr float kZeroValue = 1e-6f;
}   // namespace

CMultiDiffCheck::CMultiDiffCheck() {}

CMultiDiffCheck::~CMultiDiffCheck() {}

void CMultiDiffCheck::Init(int window, float limit, bool log)
{
    m_nWindow = window < 1 ? 1 : window;
    m_fLimit = limit;
    m_bLog = log;
    m_vValues.assign(static_cast<size_t>(m_nWindow), 0.0f);
    m_nValues = 0;
    m_nLast = 0;
    m_nBelow = 0;
}

void CMultiDiffCheck::AddValue(float value)
{
    if (m_vValues.empty())
        return;
    // The first value goes into slot 0, where m_nLast already points.
    if (m_nValues > 0)
        m_nLast = (m_nLast + 1) % m_vValues.size();
    m_vValues[m_nLast] = value;
    if (m_nValues < static_cast<int>(m_vValues.size()))
        ++m_nValues;
}

int CMultiDiffCheck::Check(float value)
{
    if (m_vValues.empty())
        return -1;
    if (std::fabs(value) < kZeroValue) {
        if (m_bLog)
            GetMonitor()->LogFormat("Stopped due to val < limit = %.2e\n", static_cast<double>(kZeroValue));
        return 0;
    }
    const bool first = m_nValues == 0;
    const float previous = first ? 0.0f : m_vValues[m_nLast];
    AddValue(value);
    if (first)
        return -1;
    // With limit 0.02, a step from 1.01 to 1.00 gives 0.01 and extends the run; 1.10 to 1.00 gives
    // 0.1 and ends it.
    const float q = (previous - value) / value;
    if (m_bLog)
        GetMonitor()->LogFormat("Diffquot: %f\n", static_cast<double>(q));
    // A quotient that is not a number is no small change.
    if (!(q < m_fLimit)) {
        m_nBelow = 0;
        return -1;
    }
    if (++m_nBelow < m_nWindow)
        return -1;
    // The buffer keeps its size, so the next Check stores its value as a first one, without a
    // quotient.
    m_nValues = 0;
    m_nLast = 0;
    m_nBelow = 0;
    return 0;
}
