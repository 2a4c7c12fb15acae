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

int CMultiDiffCheck::Check(float value)
{
    if (std::fabs(value) < kZeroValue) {
        if (m_bLog)
            GetMonitor()->LogFormat("Stopped due to val < limit = %.2e\n", static_cast<double>(kZeroValue));
        return 0;
    }
    // A check used without Init gets the default window.
    if (m_vValues.empty())
        m_vValues.assign(static_cast<size_t>(m_nWindow), 0.0f);
    if (m_nValues > 0) {
        const float previous = m_vValues[m_nLast];
        const float q = (previous - value) / value;
        if (m_bLog)
            GetMonitor()->LogFormat("Diffquot: %f\n", static_cast<double>(q));
        m_nBelow = q < m_fLimit ? m_nBelow + 1 : 0;
        m_nLast = (m_nLast + 1) % m_vValues.size();
    }
    m_vValues[m_nLast] = value;
    if (m_nValues < static_cast<int>(m_vValues.size()))
        ++m_nValues;
    return m_nBelow >= m_nWindow ? 0 : -1;
}
