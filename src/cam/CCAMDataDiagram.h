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
    // Where one diagram goes (percent of the view, the plot coordinates).
    struct Frame {
        float pixelX = 0.0f;   // 100 / view width
        float pixelY = 0.0f;   // 100 / view height
        float left = 0.0f;     // L + 1
        float right = 0.0f;    // R = L + W - 1
        float bottom = 0.0f;   // b = 10 pixels + 1
        float top = 19.0f;
        float plotLeft = 0.0f;   // x0, right of the value labels
        float middleX = 0.0f;    // c
        float middleY = 0.0f;    // m
        float maximum = 0.0f;    // the top value drawn
    };
    // A text of the diagram at a point of the plot coordinates.
    struct Label {
        std::string text;
        float x = 0.0f;
        float y = 0.0f;
        int align = 0;   // -1 right-aligned to x, 0 centred on x, 1 starting at x
        int font = 0;
    };
    static constexpr int CharacterPixels = 8;
    // Dark texts over a light background: the inverted display, or the
    // program's light gradient background; light texts over the grey one.
    static bool DarkText(const CORVAApp* app);
    static void SetTextColour(const CORVAApp* app);
    // The vertical position of a value between the frame's bottom and top.
    float ValueY(const Frame& frame, float value) const;
    Frame ComputeFrame(float left, float width, int viewWidth, int viewHeight) const;
    // Title, value and point labels of a frame.
    std::vector<Label> Labels(const Frame& frame) const;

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

// The shown diagrams side by side for a diagram layout (bit 1 Z-Height, 2
// Material Removal, 4 Tool Load): which (0, 1, 2 in that order), left and
// width in percent of the view.
struct CCAMDiagramPlace {
    int diagram;
    float left;
    float width;
};
std::vector<CCAMDiagramPlace> CCAMDiagramLayout(int layout);

// The overlay's frame for the diagrams and the colour scale: enable bits,
// line width and colour saved, depth testing and lighting off, an
// orthographic projection 0..width x 0..height (depth -depth..depth) and an
// identity model view; all restored when it goes.
class CCAMOverlayProjection {
public:
    CCAMOverlayProjection(double width, double height, double depth);
    ~CCAMOverlayProjection();
    CCAMOverlayProjection(const CCAMOverlayProjection&) = delete;
    CCAMOverlayProjection& operator=(const CCAMOverlayProjection&) = delete;
};
