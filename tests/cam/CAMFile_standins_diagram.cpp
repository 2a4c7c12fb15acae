// Stand-ins for the value diagrams until their own bodies land in the cam
// library; the path object tests only need the windows to fill.
#include "cam/CCAMDataDiagram.h"
#include "cam/CCAMObj3AxMilling.h"

void CCAMDataDiagram::Init(const std::string& title, int seriesCount, int capacity, float minimum, float maximum,
                           uint8_t automaticMaximum)
{
    m_strTitle = title;
    m_nSeries = seriesCount;
    m_nCapacity = capacity;
    m_fMinimum = minimum;
    m_fMaximum = maximum;
    m_bAutoMaximum = automaticMaximum;
    Clear();
}

void CCAMDataDiagram::AddValue(float value, int point)
{
    m_nLastPoint = point;
    if (static_cast<int>(m_dqValuesA.size()) >= m_nCapacity)
        m_dqValuesA.pop_front();
    m_nFirstPoint = point - static_cast<int>(m_dqValuesA.size());
    m_dqValuesA.push_back(value);
}

void CCAMDataDiagram::AddValues(float valueA, float valueB, int point)
{
    if (static_cast<int>(m_dqValuesB.size()) >= m_nCapacity)
        m_dqValuesB.pop_front();
    m_dqValuesB.push_back(valueB);
    AddValue(valueA, point);
}

void CCAMDataDiagram::Clear()
{
    m_dqValuesA.clear();
    m_dqValuesB.clear();
    m_nFirstPoint = m_nLastPoint = 0;
}

void CCAMObj3AxMilling::DrawDiagrams() {}
