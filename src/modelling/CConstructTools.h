#pragma once
// The construction tools that work in the views.
//
// CConstructPickPtsDlg (template 278, "&Finish"): every pick on the tool's
// objects appends the hit point to a scratch cloud drawn in red with its
// numbers; "&Finish" adds the points as a cloud "Partial" named after the
// object picked last (undo step "Partial Cloud"), nothing without points.
// CConstructSphereCenterCldDlg: the same with the centres of picked spheres
// ("Sphere Centers", undo step "Sphere Center Cloud"); other picks are
// ignored.
//
// CConstructPlaneDlg (template 341, "Construct Plane"): the plane's centre
// is typed or picked on a visible cloud or mesh; its normal is an axis, typed,
// or the direction of a visible line, cylinder or plane chosen in the list
// ("Select >>") or by picking it. OK builds the plane through
// CORVAConstruct::ConstructPlane. The two lists are taken when the dialog
// opens. A field that is not a number gets "Please enter only numeric
// values!", a normal of length 0 "Illegal Normal Vector"; the dialog stays
// open with its values either way.
//
//   auto* tool = new CConstructPlaneDlg;
//   tool->Create(CConstructPlaneDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <memory>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjPtCloud;

class CConstructPickPtsDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 278;
    static constexpr int IDC_FINISH = 1;
    static constexpr int HintString = 129;
    static constexpr const char* HintText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
    static constexpr const char* BannerFormat = "Object name: %s,  X: %f  Y: %f  Z: %f";

    CConstructPickPtsDlg();
    ~CConstructPickPtsDlg() override;

    bool OnInitDialog() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    const CObjPtCloud& GetPicked() const { return *m_pPicked; }
    const std::string& GetBanner() const { return m_strBanner; }

protected:
    // Adds the collected points as a cloud (when there are any), redraws and
    // ends the tool.
    void Finish(const std::string& label, const std::string& name, const std::string& status);
    void DrawPoints();

    std::unique_ptr<CObjPtCloud> m_pPicked;
    std::string m_strName;
    std::string m_strBanner;
};

class CConstructSphereCenterCldDlg : public CConstructPickPtsDlg {
public:
    CConstructSphereCenterCldDlg() = default;

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;

private:
    // The sphere picked last, looked up by id when drawn (-1: none).
    int m_nSphereId = -1;
};

class CConstructPlaneDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 341;
    static constexpr int IDC_CENTER_X = 1335, IDC_CENTER_Y = 1336, IDC_CENTER_Z = 1337;
    static constexpr int IDC_PICK = 1338;
    static constexpr int IDC_RADIO_X = 1033, IDC_RADIO_Y = 1034, IDC_RADIO_Z = 1035, IDC_RADIO_OTHER = 1036;
    static constexpr int IDC_NORMAL_X = 1339, IDC_NORMAL_Y = 1340, IDC_NORMAL_Z = 1341;
    static constexpr int IDC_SELECT = 1342;
    static constexpr int IDC_SELECT_GROUP = 1343;
    static constexpr int IDC_OBJECT_LIST = 1138;
    static constexpr const char* IllegalNormalMessage = "Illegal Normal Vector";

    enum PickState : int { PickNothing = 0, PickCentre = 1, PickNormalSource = 2 };

    CConstructPlaneDlg();
    ~CConstructPlaneDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnPick();
    void OnSelect();
    void OnNormalAxis(int axis);
    void OnNormalOther();
    void OnSelchangeObjectList();
    void CollapseSelection();
    void ExpandSelection();

    int GetPickState() const { return m_nPickState; }
    bool IsExpanded() const { return m_bExpanded; }
    bool IsMarkerShown() const { return m_bMarker; }
    const std::vector<CORVAObject*>& GetPickList() const { return m_PickList; }
    const std::vector<CORVAObject*>& GetNormalSources() const { return m_NormalSources; }

private:
    void SetStatusHint(const std::string& text);
    void ClearHighlight();

    std::vector<CORVAObject*> m_PickList;
    std::vector<CORVAObject*> m_NormalSources;
    int m_nPickState = PickNothing;
    bool m_bExpanded = false;
    int m_nFullHeight = 0;
    int m_nCollapsedHeight = 0;
    bool m_bMarker = false;
    float m_fMarker[3] = {0.0f, 0.0f, 0.0f};
};
