#pragma once
// The single-pick registration tool: the user picks one point on a measured
// object, then one on a nominal object; the two picks with the surface
// normals estimated there (PickNormals.h) pre-register the measured objects
// on the nominals by angle tests about the normals
// (CORVARegiMatching::PreRegisterSinglePick), and the tool closes. A pick
// where a cloud's normal cannot be estimated is ignored. The tool has no
// visible window (template 357); Escape in the view ends it.
//
//   auto* tool = new CRegSinglePickDlg;
//   tool->SetObjectList(measured);
//   tool->Create(CInteractionDlg::EmptyTemplate);
//   tool->SetObjectLists(nominals, measured);
//
// User-interface thread only.

#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjPointCloud;
class CObjPtCloud;
class CObjTriMesh;

class CRegSinglePickDlg : public CInteractionDlg {
public:
    static constexpr int kMeasuredHintString = 142;
    static constexpr int kNominalHintString = 138;
    static constexpr const char* kFailedMessage = "Pre-registration failed";

    enum Step { StepMeasured = 0, StepNominal = 1, StepRunning = 2, StepGone = -1 };

    // Pick mode 1, step 0, every point and normal zero.
    CRegSinglePickDlg();
    ~CRegSinglePickDlg() override;

    void SetObjectLists(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured)
    {
        m_Nominals = nominals;
        m_Measured = measured;
    }

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // The step's key hint, and the picks made so far as points.
    void Draw() override;
    void PostNcDestroy() override;

    static void GetPickedPoint(const CObjPointCloud& cloud, int index, float& x, float& y, float& z);
    // The pick normal estimates, turned toward the current view (PickNormals.h).
    int EstimatePointCloudPickNormal(CObjPointCloud& cloud, const float position[3], float normal[3]) const;
    int EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], float normal[3]) const;
    int EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3], float normal[3]) const;
    // PreRegisterSinglePick on the stored picks, then all views redrawn: 0 or -1.
    int RunStoredPicks();

    int GetStep() const { return m_nStep; }
    const float* GetNominalPoint() const { return m_NominalPoint; }
    const float* GetMeasuredPoint() const { return m_MeasuredPoint; }
    const float* GetNominalNormal() const { return m_NominalNormal; }
    const float* GetMeasuredNormal() const { return m_MeasuredNormal; }

private:
    // Position and normal of a pick; false when the pick is to be ignored.
    bool TakePick(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3], const char* side,
                  float point[3], float normal[3]);
    const float* ViewDirection(float direction[3]) const;
    int RunStoredPicksWithoutRedraw();
    void RedrawAll();

    int m_nStep = StepMeasured;
    float m_NominalPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_MeasuredPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_NominalNormal[3] = {0.0f, 0.0f, 0.0f};
    float m_MeasuredNormal[3] = {0.0f, 0.0f, 0.0f};
    std::vector<CORVAObject*> m_Nominals;
    std::vector<CORVAObject*> m_Measured;
};
