#pragma once
// A small line diagram of the milling simulation: the last values of one or
// two quantities with the path points they were taken at, drawn over the
// bottom of the 3D view. Forward steps append values, backward steps drop the
// newest and put older ones back in front; snapshots set whole windows.
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CCAMDataDiagram : public CORVABase {
public:
    void Init(const std::string& title, int seriesCount, int capacity, float minimum, float maximum,
              uint8_t automaticMaximum);
    void AddValue(float value, int point);
    void AddValues(float valueA, float valueB, int point);
    void RemoveValue(float value, int point);
    void RemoveValues(float valueA, float valueB, int point);
    void SetValues(const std::vector<float>& values, int point);
    void SetValues2(const std::vector<float>& valuesA, const std::vector<float>& valuesB, int point);
    void Clear();
    // Left and width in percent of the view.
    void Draw(float left, float width);
    void SetShown(int shown);

    std::string m_strTitle = "Untitled";
    int32_t m_nSeries = 1;
    int32_t m_nFirstPoint = 0;
    int32_t m_nLastPoint = 0;
    int32_t m_nCapacity = 1000;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 0.0f;
    uint8_t m_bAutoMaximum = 0;
    int32_t m_nShown = 0;
    std::deque<float> m_dqValuesA;   // oldest first
    std::deque<float> m_dqValuesB;
};
