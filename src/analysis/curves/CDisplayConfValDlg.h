#pragma once
// The per-point value display (template 367, "Display Confidence Values"):
// one float per point of the listed clouds (kind 1) and meshes (kind 2),
// drawn in colour over the views, with a colour legend at the right edge of
// the view and a pick read-out. Other subsystems open it:
//
//   auto* display = new CDisplayConfValDlg;
//   display->SetObjectList(objects);
//   display->Title = "Show Undercuts";
//   display->ZeroAsWhite = true;            // where wanted
//   display->HideOthers = true;             // where wanted
//   display->SetValues(values);             // one per point, list order
//   display->Create(CDisplayConfValDlg::IDD);
//   display->ShowWindow();                  // callers that want the panel
//
// Without values it takes each point's tag / 1000. While it lives the listed
// objects are hidden from the views' own drawing (the display draws them),
// every document object carries a temporary mark in its scan-grid word (0,
// and -1 for the listed ones), and with HideOthers the other objects are
// hidden; Enter toggles that. Closing ("Close", the close box, Escape or the
// view's close request) gives every object its visibility and mark back.
//
// Colours: with values of both signs blue (minimum) - cyan - green (0) -
// yellow - red (maximum); with values of one sign red (minimum) - yellow -
// green (maximum); ZeroAsWhite draws exactly 0.0 white. A value above the
// maximum, or a NaN, takes the colour of the point before it in list order
// (grey for the first); points without a value (a short vector) are grey.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/curves/ValueLegend.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CDisplayConfValDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 367;
    static constexpr int TemplateId = IDD;
    static constexpr int IDC_SLIDER = 1068;
    static constexpr int IDC_POINT_SIZE = 1140;
    static constexpr int IDC_HIDDEN_LINE = 1312;
    static constexpr int IDC_SHADING = 1375;
    static constexpr int MinPointSize = 1;
    static constexpr int MaxPointSize = 10;
    static constexpr int InitialPointSize = 4;
    static constexpr int VirtualKeyReturn = 13;
    static constexpr const char* Caption = "Display Confidence Values";
    static constexpr const char* Hint = "LMB to move/rotate/zoom, RMB to pick, ENTER to toggle others, ESC to abort";
    static constexpr const char* PointSizeMessage = "Please enter a number between 1 and 10";
    static constexpr orvena::analysis::Rgb NoValueColour{0.75f, 0.75f, 0.75f};

    struct Range {
        float minimum = 0.0f;
        float maximum = 0.0f;
        // Values of both signs: minimum * maximum is not >= 0.
        bool mixed = false;
    };

    CDisplayConfValDlg();
    ~CDisplayConfValDlg() override;

    // Set by the caller before Create.
    std::string Title;
    bool ZeroAsWhite = false;
    bool HideOthers = false;
    // Copied; before Create.
    void SetValues(const std::vector<float>& values);

    // Docks at the top-left corner of the main view.
    bool OnInitDialog() override;
    void Redock() override;
    // "Close" (id 1).
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;
    // Enter toggles the other objects, Escape closes.
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;

    // Enter: the document's other objects hidden or given back.
    void ToggleOthers();

    // ---- the colour scale ----
    // Minimum and maximum of the values (NaNs left out; 0 and 0 without any).
    static Range ComputeRange(const std::vector<float>& values);
    // The colour of v; false when v sets none (above the maximum, NaN).
    static bool ValueColour(float v, const Range& range, bool zeroAsWhite, orvena::analysis::Rgb& colour);
    // RGB triples for `count` points: value i's colour, the previous point's
    // where it sets none, NoValueColour past the end of the values.
    static void ComputeColours(const std::vector<float>& values, const Range& range, bool zeroAsWhite, size_t count,
                               std::vector<float>& rgb);
    // The legend of the range: stops and the nine labels, bottom up.
    static orvena::analysis::LegendSpec Legend(const Range& range);

    // ---- state ----
    const std::vector<float>& GetValues() const { return m_vValues; }
    const Range& GetRange() const { return m_Range; }
    const std::vector<float>& GetColours() const { return m_vColours; }
    // Position of a listed object's first value (-1 for a kind without values).
    int GetValueOffset(const CORVAObject* object) const;
    int GetPointSize() const { return m_nPointSize; }
    bool GetHiddenLine() const { return m_bHiddenLine; }
    bool GetShading() const { return m_bShading; }
    bool IsActive() const { return m_bActive; }
    const std::string& GetReadout() const { return m_strReadout; }
    bool IsMarkerShown() const { return m_bMarker; }
    const float* GetMarker() const { return m_fMarker; }

private:
    void HideObjects();
    void RestoreObjects();
    void HideOtherObjects();
    void ShowOtherObjects();
    void RedrawViews();
    void ShowPointSize();
    void OnSliderMoved();
    void OnPointSizeLeft();
    void DrawObjects();

    std::vector<float> m_vValues;
    Range m_Range;
    std::vector<float> m_vColours;
    // Per listed object: first value, and for meshes the valid corners.
    std::vector<int64_t> m_vOffsets;
    std::vector<std::vector<uint32_t>> m_vCorners;
    int m_nPointSize = InitialPointSize;
    bool m_bHiddenLine = true;
    bool m_bShading = false;
    std::string m_strReadout;
    float m_fMarker[3] = {0.0f, 0.0f, 0.0f};
    bool m_bMarker = false;
    std::vector<int> m_vListVisible;
    // The document's objects as found when the listed ones were hidden, in document order.
    std::vector<CORVAObject*> m_vDocObjects;
    std::vector<std::pair<CORVAObject*, int>> m_vOthersVisible;
    bool m_bObjectsHidden = false;
    bool m_bActive = false;
};
