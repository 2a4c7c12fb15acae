// Stand-ins for the diagram members that backward steps and refills use,
// until their own bodies land in the cam library.
#include "cam/CCAMDataDiagram.h"

void CCAMDataDiagram::RemoveValue(float value, int point)
{
    m_nLastPoint = point;
    if (!m_dqValuesA.empty())
        m_dqValuesA.pop_back();
    // For 5 values ending at point 9 and a call with point 8, the pop leaves 4, so the window now
    // begins at 8 - 4 = 4 and takes `value` there. A negative result means there is no older
    // point, and the window just gets shorter.
    m_nFirstPoint = point - static_cast<int>(m_dqValuesA.size());
    if (m_nFirstPoint < 0)
        m_nFirstPoint = 0;
    else
        m_dqValuesA.push_front(value);
}

void CCAMDataDiagram::RemoveValues(float valueA, float valueB, int point)
{
    if (!m_dqValuesB.empty())
        m_dqValuesB.pop_back();
    // Has to run before RemoveValue pops the A window, hence the + 1: 8 - 5 + 1 = 4.
    const int first = point - static_cast<int>(m_dqValuesA.size()) + 1;
    if (first >= 0 && !m_dqValuesA.empty())
        m_dqValuesB.push_front(valueB);
    RemoveValue(valueA, point);
}

void CCAMDataDiagram::SetValues(const std::vector<float>& values, int point)
{
    m_dqValuesA.assign(values.begin(), values.end());
    m_nLastPoint = point;
    m_nFirstPoint = point - static_cast<int>(values.size());
}

void CCAMDataDiagram::SetValues2(const std::vector<float>& valuesA, const std::vector<float>& valuesB, int point)
{
    m_dqValuesB.assign(valuesB.begin(), valuesB.end());
    SetValues(valuesA, point);
}
