#pragma once
// The inspection tool (template 379, "Inspection"): measured objects are
// pre-registered on nominal objects from point pairs picked in the view, then
// registered by a best fit; each step works on the copies the step before
// put in place of the measured objects.
//
// "Pre-Registration" starts picking on the measured objects (Enter moves on
// to the nominal objects, Escape stops picking); once as many nominal as
// measured points are picked, one or two pairs pre-register by the first
// pair's points and normals (CORVARegiMatching::PreRegisterSinglePick),
// three or more by the pairs themselves (PreRegisterFixedPoints).
// "Best-Fit Registration" runs CORVARegiMatching::Registration with a fixed
// search radius. "Compare with Nominal" closes the tool and opens the
// compare-with-nominal tool (CCompareNewDlg, search radius 5) on the nominal
// objects and the measured objects as they then stand.
//
// Enter and Escape act on the picking only and never close the tool; its
// window's close box ends it without a comparison.
//
//   auto* tool = new CInspectionMetaDlg;
//   tool->Create(CInspectionMetaDlg::IDD);
//   tool->SetObjectLists(nominals, measured);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjTriMesh;

class CInspectionMetaDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 379;
    static constexpr int IDC_BEST_FIT = 1389;
    static constexpr int IDC_PRE_REGISTRATION = 1388;
    static constexpr int IDC_COMPARE = 1390;
    static constexpr int kMeasuredHintString = 137;
    static constexpr int kNominalHintString = 138;

    enum PickState { NotPicking = 0, PickingMeasured = 1, PickingNominal = 2 };

    // The view delivers no picks (pick mode -1), state 0.
    CInspectionMetaDlg();
    ~CInspectionMetaDlg() override;

    void SetObjectLists(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured)
    {
        m_Nominals = nominals;
        m_Measured = measured;
    }
    const std::vector<CORVAObject*>& GetNominals() const { return m_Nominals; }
    const std::vector<CORVAObject*>& GetMeasured() const { return m_Measured; }

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Enter and Escape of the window never close it; its close box does.
    void OnOK() override;
    void OnCancel() override;

    void OnPreRegistration();
    void OnBestFitRegistration();
    // Marks the comparison as asked for and destroys the window.
    void OnCompare();
    // Detached, then with the comparison asked for the compare tool opens.
    void PostNcDestroy() override;
    bool IsCompareRequested() const { return m_bCompare; }
    // The compare tool's search radius (mm).
    static constexpr float kCompareSearchRadius = 5.0f;
    // Enter while picking on the measured objects.
    void FinishMeasuredPicks();

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // Escape while picking: picking stops, the picks stay but are not drawn.
    void Cancel() override;
    // 13: FinishMeasuredPicks; 27: Cancel.
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // The picks with their numbers while picking.
    void Draw() override;

    void RunPreRegistration();
    // 0, or the pre-registration's failure code.
    int PreRegisterFixedPoints();

    // Meshes only on both sides (else nothing happens): a pre-registration by
    // the principal axes, its copies as the measured objects, each moved on
    // by 15 mm along the view's right vector. No control reaches it.
    void AlignByPrincipalAxes();

    int EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], float normal[3]) const;
    int EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3], float normal[3]) const;

    int GetPickState() const { return m_nPickState; }
    const CObjPtCloud& GetMeasuredPicks() const { return m_MeasuredPicks; }
    const CObjPtCloud& GetNominalPicks() const { return m_NominalPicks; }

private:
    void EnableButtons(bool enable);
    void StopPicking(bool redraw);
    void RedrawAll();

    std::vector<CORVAObject*> m_Nominals;
    std::vector<CORVAObject*> m_Measured;
    int32_t m_nPickState = NotPicking;
    CObjPtCloud m_MeasuredPicks;
    CObjPtCloud m_NominalPicks;
    bool m_bCompare = false;
};
