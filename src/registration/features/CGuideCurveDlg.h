#pragma once
// What the tools that guide the edge and curvature analysis kernel
// (CFeatureCore) along a picked chain of points share: the object list
// (indexed point clouds and triangle clouds of the document), the points of
// the chosen object loaded into the kernel, the chosen object hidden in the
// views while the tool draws its points, and the guide curve picked on it.
//
// Guide picks arrive through the views' picking mode (2) on the chosen
// object: each pick appends the hit point to the guide cloud, and the guide
// is shown as marker lines (width 1, palette colour 12) between consecutive
// points. Ending the view's picking hands the guide to the tool
// (GuideFinished), when it has at least two points.
//
// Stages: 0 nothing loaded, 1 points loaded (guide being picked), then the
// tool's own. User-interface thread only.

#include <array>
#include <memory>
#include <vector>

#include "fitting/CFeatureCore.h"
#include "objects/document/CInteractionDlg.h"

class CObjPointCloud;

class CGuideCurveDlg : public CInteractionDlg {
public:
    static constexpr int IDC_OBJECT = 1049;
    // The region and section sliders with their fields, of the tools that
    // section along the guide.
    static constexpr int IDC_REGION_SLIDER = 1074;
    static constexpr int IDC_REGION = 1060;
    static constexpr int IDC_SECTIONS_SLIDER = 1073;
    static constexpr int IDC_SECTIONS = 1075;
    static constexpr int GuideLinePalette = 12;
    static constexpr int GuidePickMode = 2;
    static constexpr int PolylineDisplayMode = 5;

    using Point = std::array<float, 3>;
    using Rgb = std::array<float, 3>;
    // What the overlay draws: loaded points with colours, line strips with
    // theirs, and the guide's sample points (GL points of sampleSize).
    struct Strip {
        Rgb rgb;
        std::vector<Point> points;
    };
    struct Overlay {
        std::vector<std::array<float, 6>> points;   // x, y, z, r, g, b
        std::vector<Strip> strips;
        std::vector<Point> samples;
        float sampleSize = 0.0f;
        float pointSize = 0.0f;
    };

    explicit CGuideCurveDlg(int templateId);
    ~CGuideCurveDlg() override;

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnEnd(bool redraw) override;
    void Draw() override;

    int GetStage() const { return m_nStage; }
    double GetSpacing() const { return m_dSpacing; }
    CFeatureCore& Kernel() { return m_Core; }
    const CObjPointCloud& GetGuide() const { return *m_pGuide; }
    virtual Overlay BuildOverlay() = 0;

protected:
    // The combo gets every indexed cloud and triangle cloud; stage 0.
    void FillObjectList();
    // A selection change: loads the object's points into a fresh context,
    // hides the object and makes it the tool's pick target. False when
    // nothing was loaded (stage 0 then).
    bool LoadObject(int index);
    // Starts picking a new guide: stage 1 (an old guide is dropped) and the
    // main view in picking mode.
    void BeginGuide();
    // Picks the tool takes for its guide; the base takes every pick.
    virtual bool TakesPick(const CORVAObject& object) const;
    virtual void OnGuidePicked() {}
    // The view's picking ended with a guide of at least two points.
    virtual void GuideFinished() = 0;
    // Slider, field and kernel to a region of `percent` or `count` sections
    // along the guide, then a redraw.
    void SetRegion(int percent);
    void SetSections(int count);
    // The guide as floats, three per point.
    std::vector<float> GuidePositions() const;
    void ClearGuide();
    void RedrawGuideMarkers();
    void ClearMarkers();
    CORVAObject* ChosenObject() const;
    void SetHidden(int id);
    // The loaded points, each coloured by the function of its index.
    template <typename Colour>
    void AddLoadedPoints(Overlay& overlay, Colour colour) const;
    // The guide, the sample points and the point sizes of stage 2.
    void AddGuideAndSamples(Overlay& overlay) const;
    // The parts of PostNcDestroy the tools share: no hidden object, markers
    // cleared, context freed, guide emptied.
    void ReleaseWork();

    CFeatureCore m_Core;
    std::unique_ptr<CObjPointCloud> m_pGuide;
    int m_nIndex = -1;
    int m_nObjectId = -1;
    double m_dSpacing = 0.0;
    int m_nStage = 0;
    bool m_bPicking = false;
};

template <typename Colour>
void CGuideCurveDlg::AddLoadedPoints(Overlay& overlay, Colour colour) const
{
    const int n = m_Core.GetPointCount();
    overlay.points.reserve(overlay.points.size() + static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0, z = 0, c = 0;
        m_Core.GetPointCurvature(i, x, y, z, c);
        const Rgb rgb = colour(i);
        overlay.points.push_back(
            {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), rgb[0], rgb[1], rgb[2]});
    }
}
