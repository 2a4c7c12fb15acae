#pragma once
// "Principal Curvatures" (template 291): a click on a point of an indexed
// point cloud (kind 17) or a triangle cloud (kind 15) computes the principal
// curvatures there from the points within the search radius (the factor in
// edit 1245 times the cloud's average point distance) and shows them in
// status pane 0, with the point, the neighbourhood used and the three
// directions in the views. Ends with Cancel or Escape.
//
// The curvature computer belongs to the curvature subsystem and plugs in
// through SetCurvatureFunction; until one is installed every computation
// fails and the tool says so. No command opens the tool before that.

#include <functional>
#include <memory>

#include "objects/document/CInteractionDlg.h"

class CObjPointCloud;

class CPrincCurvDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 291;
    static constexpr int IDC_SEARCH_FACTOR = 1245;
    static constexpr const char* DefaultSearchFactor = "3.5";

    // Principal curvatures at point `pointIndex` of the cloud (kind 15 or 17)
    // from the points within `radius`: fills the neighbourhood with the
    // points it used, values with kmax, kmin, kavg and directions with three
    // unit vectors (nine floats). 0 on success.
    using CurvatureFunction = std::function<int(CORVAObject& cloud, int pointIndex, float radius,
                                                CObjPointCloud& neighbourhood, float values[3], float directions[9])>;
    static CurvatureFunction SetCurvatureFunction(CurvatureFunction function);

    CPrincCurvDlg();
    ~CPrincCurvDlg() override;

    bool OnInitDialog() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void PostNcDestroy() override;

    // -1 until a pick.
    int pickedIndex = -1;
    float pickedPoint[3] = {0.0f, 0.0f, 0.0f};
    bool succeeded = false;
    float kmax = 0.0f, kmin = 0.0f, kavg = 0.0f;
    float direction1[3] = {0.0f, 0.0f, 0.0f};
    float direction2[3] = {0.0f, 0.0f, 0.0f};
    float direction3[3] = {0.0f, 0.0f, 0.0f};
    // The points the computer used (owned).
    std::unique_ptr<CObjPointCloud> neighbourhood;

private:
    float ReadSearchFactor() const;
    bool m_bPicked = false;
};
