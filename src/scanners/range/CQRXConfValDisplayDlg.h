#pragma once
// "Display Confidence Values" (template 353, command 33155): one point cloud
// drawn in the colour of each point's integer tag, read as its confidence
// value. The tool draws the cloud itself (the views leave that object out
// while it runs), with a point size of "DefaultPtSize" + the size addition
// (slider 1068 and edit 1140, 1 to 10), a colour scale between a minimum
// (edit 1374) and a maximum (edit 1375) that start as the cloud's tag range,
// and five scale labels (1203, 1206, 1207, 1208, 1209: maximum on the left
// to minimum on the right). A pick on a cloud shows the point's value in
// status pane 0; with Ctrl the normals of the tool cloud's points within 15
// average point distances of the pick are drawn too.
//
// Colours, with mid = (min + max) / 2 and half = (max - min) / 2 in integers:
// below the minimum grey, above the maximum dark green, from the minimum to
// below mid red to yellow, from mid to the maximum yellow to green. A range
// narrower than 2 would make half 0; half is then taken as 1, so values in
// the range stay inside the red-yellow-green scale. Past mid + half (the
// top of an odd range) the ramp stays pure green.
//
// The tool shows the first object of its list when that is a point cloud;
// without one (an empty list, another kind) it starts, draws nothing, has no
// extent and ignores picks. A cloud without points keeps the range 0 to 0.
//
//   auto* tool = new CQRXConfValDisplayDlg;
//   tool->SetObjectList({cloud});
//   tool->Create(CQRXConfValDisplayDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
struct CORVAPt;

class CQRXConfValDisplayDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 353;
    static constexpr int IDC_SLIDER = 1068;
    static constexpr int IDC_SIZE = 1140;
    static constexpr int IDC_MIN = 1374;
    static constexpr int IDC_MAX = 1375;
    // The five scale labels from left (maximum) to right (minimum).
    static constexpr int IDC_LABEL_MAX = 1203;
    static constexpr int IDC_LABEL_UPPER = 1206;
    static constexpr int IDC_LABEL_MID = 1207;
    static constexpr int IDC_LABEL_LOWER = 1208;
    static constexpr int IDC_LABEL_MIN = 1209;
    static constexpr std::array<int, 5> LabelIds{IDC_LABEL_MAX, IDC_LABEL_UPPER, IDC_LABEL_MID, IDC_LABEL_LOWER,
                                                 IDC_LABEL_MIN};
    static constexpr int ScaleBitmap = 227;
    static constexpr int MinSizeAddition = 1;
    static constexpr int MaxSizeAddition = 10;
    static constexpr int DefaultSizeAddition = 2;
    // The picked point is drawn at least this much above "DefaultPtSize".
    static constexpr int PickedSizeAddition = 4;
    // Neighbours of a Ctrl pick lie within this many average point
    // distances; their normals are drawn this many long.
    static constexpr float NeighbourRadiusFactor = 15.0f;
    static constexpr float NormalLengthFactor = 20.0f;
    // The cloud's search grid has cells of this many average point distances.
    static constexpr float GridCellFactor = 3.0f;
    static constexpr const char* Caption = "Display Confidence Values";
    static constexpr const char* SizeMessage = "Please enter a number between 1 and 10";

    using Rgb = std::array<float, 3>;
    static constexpr Rgb BelowColour{0.5f, 0.5f, 0.5f};
    static constexpr Rgb AboveColour{0.0f, 0.3f, 0.0f};
    static constexpr Rgb NormalColour{0.0f, 1.0f, 1.0f};
    static constexpr Rgb PickColour{1.0f, 0.1f, 0.7f};

    CQRXConfValDisplayDlg();
    ~CQRXConfValDisplayDlg() override;

    // ---- the colour scale (no GL) ----
    // The colour of value h for the range [minimum, maximum].
    static Rgb ConfidenceColour(int h, int minimum, int maximum);
    // The five label texts, left to right ("%d").
    static std::array<std::string, 5> ScaleLabels(int minimum, int maximum);
    // `width` colours of the scale bar from left (the maximum) to right (the
    // minimum) for a range `width` values wide; what the panel paints.
    static std::vector<Rgb> ScaleBarColours(int width);
    // Sets the GL colour of one value by the current range.
    void SetConfidenceColor(int value) const;

    // ---- the dialog ----
    bool OnInitDialog() override;
    // false: the size addition and the range into the edits; the control
    // variables only (the edits are read by their kill-focus handlers).
    void DoDataExchange(bool saveAndValidate);
    void OnCommand(int id, int notifyCode) override;
    // The slider moved.
    void OnHScroll();
    void OnKillFocusSize();
    void OnKillFocusMax();
    void OnKillFocusMin();
    void PostNcDestroy() override;

    // ---- the views ----
    // Picks on point clouds only.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The cloud, the picked point and the Ctrl-pick normals; the labels are
    // rewritten first.
    void Draw() override;
    // The cloud's box while ready.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // ---- state ----
    bool IsReady() const { return m_nReady == 1; }
    CObjPtCloud* GetCloud() const { return m_pCloud; }
    int GetSizeAddition() const { return m_nSizeAddition; }
    int GetMinimum() const { return m_nMinimum; }
    int GetMaximum() const { return m_nMaximum; }
    bool IsPicked() const { return m_bPicked; }
    const float* GetPickedPosition() const { return m_fPicked; }
    const std::vector<CORVAPt*>& GetNeighbours() const { return m_vNeighbours; }
    // GL point sizes of the cloud and of the picked point.
    float CloudPointSize() const;
    float PickedPointSize() const;
    // The labels as Draw writes them.
    void UpdateLabels();
    // One RGB triple per point of the cloud by the current range (none
    // without a cloud).
    void ComputeColours(std::vector<float>& rgb) const;

private:
    void RedrawViews();
    void ShowSize();
    void SetHidden(int id);

    int32_t m_nReady = 0;
    int32_t m_nSizeAddition = DefaultSizeAddition;
    int32_t m_nMaximum = 0;
    int32_t m_nMinimum = 0;
    CObjPtCloud* m_pCloud = nullptr;
    bool m_bPicked = false;
    float m_fPicked[3] = {0.0f, 0.0f, 0.0f};
    std::vector<CORVAPt*> m_vNeighbours;
    std::vector<float> m_vColours;
};
