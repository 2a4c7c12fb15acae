#pragma once
// "Detect Cylinder Using Nominal Cylinder" (template 286): every point of an
// indexed cloud goes to the nearest nominal cylinder beside whose axis
// segment it lies; the slider sets a threshold in percent of the largest
// radial deviation, the points within it are drawn red and the others grey
// in place of the cloud (hidden in the views meanwhile), and OK fits one
// cylinder to the points within the threshold of each nominal cylinder.
//
//   auto* tool = new CFitDetectCylNominalDlg;
//   tool->SetObjectList({cloud});
//   tool->SetNominalCylinders(nominals);
//   tool->Create(CFitDetectCylNominalDlg::IDD);
//   tool->ShowWindow();
//
// Each fitted cylinder comes with a hidden "Region Cloud %d" holding copies
// of the points it was fitted to; a nominal cylinder whose fit fails adds
// nothing and the numbering goes on without a gap. The deviations and
// nominal indices are the tool's own: the cloud's points stay unchanged.
// The cylinders are fitted by the cylinder detection's fitting step, or by
// the fit installed with SetCylinderFit.
//
// User-interface thread only.

#include <functional>
#include <vector>

#include "core/CFitMath.h"
#include "objects/document/CInteractionDlg.h"

class CObjCylinder;
class CObjPointCloud;

class CFitDetectCylNominalDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 286;
    static constexpr int IDC_VALUE = 1239;
    static constexpr int IDC_SEARCH_RADIUS = 1214;
    static constexpr int IDC_SLIDER = 1067;
    static constexpr const char* Title = "Detect Cylinder Using Nominal Cylinder";
    static constexpr const char* UndoLabel = "Detect Cylinder Using Nominal";

    // Fits the cylinder to the points; 0 on success.
    using CylinderFit = std::function<int(CObjPointCloud& points, CObjCylinder& cylinder)>;
    // Installs the fit of every tool (none: the cylinder detection's fitting
    // step); returns the one it replaces.
    static CylinderFit SetCylinderFit(CylinderFit fit);

    CFitDetectCylNominalDlg();
    ~CFitDetectCylNominalDlg() override;

    // The nominal cylinders (not owned), in the order that settles ties.
    void SetNominalCylinders(const std::vector<CObjCylinder*>& nominals) { m_Nominals = nominals; }

    // Fields and slider at their start, the deviations of the first object
    // (an indexed cloud), the first object hidden in the views.
    bool OnInitDialog() override;
    // The slider's moves.
    void OnCommand(int id, int notifyCode) override;
    void OnHScroll();
    void Draw() override;
    // One undo step with the fitted cylinders; a search radius that is no
    // number refuses OK with the numeric message.
    void OnOK() override;
    // The first object drawn again; the overlay draws nothing from here on.
    void PostNcDestroy() override;

    // Deviation from the nearest applicable nominal cylinder and its
    // position for every point (-1 and -1 where none applies); returns the
    // largest deviation of any point from any applicable nominal cylinder.
    float AssignPointsToNominals(CObjPointCloud& cloud);
    // The work of OK: the number of cylinders added.
    int DetectCylinders(CObjPointCloud& cloud);
    // The points of the cloud as GL points, red within the threshold.
    void DrawColouredPoints(CObjPointCloud& cloud);

    // slider position x 0.01 x largest deviation, in double precision.
    double GetThreshold() const;
    // The point's deviation is 0 or more and strictly below the threshold.
    bool IsWithinThreshold(int index) const;
    float GetLargestDeviation() const { return m_fLargestDeviation; }
    int GetSliderPosition() const { return m_nSliderPos; }
    int GetCloudKind() const { return m_nCloudKind; }
    float GetDeviation(int index) const { return m_Deviation[static_cast<size_t>(index)]; }
    int GetNominalIndex(int index) const { return m_NominalIndex[static_cast<size_t>(index)]; }

private:
    std::vector<CObjCylinder*> m_Nominals;
    CFitMath m_Projection;
    float m_fLargestDeviation = 0.0f;
    int m_nSliderPos = 0;
    bool m_bClosing = false;
    int m_nCloudKind = 0;
    std::vector<float> m_Deviation;
    std::vector<int> m_NominalIndex;
};
