#pragma once
// "Detect Smooth Edges" (template 145): the kernel finds the boundaries of a
// rounded area along a start line picked on an indexed cloud, with a
// calculation radius that the user types or picks as the distance of two
// points. Stages: points loaded (1), start line set (2), boundaries found
// (3). OK adds every boundary as a polyline cloud "Smooth Edge" (0x40FFFF)
// beside the chosen object. Picks on other objects than indexed clouds are
// ignored. A radius that does not parse runs nothing. User-interface thread
// only.

#include "registration/features/CGuideCurveDlg.h"

class CRadBoundDlg : public CGuideCurveDlg {
public:
    static constexpr int IDD = 145;
    static constexpr int IDC_PICK_START = 1059;
    static constexpr int IDC_RADIUS = 1056;
    static constexpr int IDC_PICK_RADIUS = 1057;
    static constexpr int IDC_CALCULATE = 1058;
    static constexpr const char* Caption = "Detect Smooth Edges";
    static constexpr uint32_t EdgeColour = 0x40FFFF;
    static constexpr int RadiusLinePalette = 12;

    enum PickTarget { TargetStartLine = 0, TargetRadius = 1 };

    CRadBoundDlg();
    ~CRadBoundDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnEnd(bool redraw) override;
    Overlay BuildOverlay() override;

    int GetPickTarget() const { return m_nTarget; }
    int GetRadiusPointCount() const { return m_nRadiusPoints; }

private:
    void SelectObject(int index);
    void PickStartLine();
    void PickRadius();
    void Calculate();
    bool TakesPick(const CORVAObject& object) const override;
    void GuideFinished() override;
    std::vector<std::vector<Point>> ResultLines() const;

    int m_nTarget = TargetStartLine;
    Point m_Radius[2] = {};
    int m_nRadiusPoints = 0;
    bool m_bPickingRadius = false;
};
