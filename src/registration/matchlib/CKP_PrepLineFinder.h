#pragma once
// The preparation-line finder: finds the margin line of a scanned tooth stump
// whose axis points along +z. It finds the axis position from a horizontal
// cut, moves the cloud so that the axis becomes the z axis, runs the slice
// pipeline of CKP_SliceData (slice, sort, orient, up to three analyses and
// trackers) and returns one prep-line point per slice and, on request, the
// part of the cloud above the line or every slice as a cloud of its own.
//
// Created on the stack for one run; the clouds passed in belong to the
// caller. During a run the input is moved into the centred frame; after a
// successful FindPrepLine it is moved back, after a failure it stays centred.
// Log lines go to the monitor, status texts to the application's status bar,
// the axis marker to the view (each when set).

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_SliceData.h"

class CKP_PointCloud;

class CKP_PrepLineFinder : public CORVABase {
public:
    CKP_PrepLineFinder();
    ~CKP_PrepLineFinder() override;
    CKP_PrepLineFinder(const CKP_PrepLineFinder&) = delete;
    CKP_PrepLineFinder& operator=(const CKP_PrepLineFinder&) = delete;

    // Finds the prep line of `cloud` (owning its points). On success the cut
    // cloud receives the stump above the line and the prep-line cloud one
    // point per slice, both in the input frame; `tracked` the tracker's count.
    // The length parameters except zCutHeight are multiples of the cloud's
    // average spacing; zCutHeight is a fraction of its z extent.
    bool FindPrepLine(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, CKP_PointCloud* prepLineCloud, float boxAverage,
                      float neighbourhood, int sections, float minSeparation, float boxApprox, float zCutHeight,
                      int& tracked);
    // The slices instead of the cut: one prep-line index per slice appended,
    // new owning clouds (the caller deletes them) appended to `slices` in
    // slice order, each holding its profile moved back to the input frame.
    // The cloud stays in the centred frame.
    bool FindPrepLineAndSlices(CKP_PointCloud* cloud, std::vector<int>& prepLineIndices, float centre[3], float axis[3],
                               float boxAverage, float neighbourhood, int sections, float minSeparation,
                               float boxApprox, float zCutHeight, std::vector<CKP_PointCloud*>& slices);

    // The steps.
    void FindAxisAndCentre(CKP_PointCloud* cloud, float halfWidth, float cellSize, float zCutHeight, float centre[3],
                           float axis[3]);
    void SubtractCentre(CKP_PointCloud* cloud, const float centre[3]);
    void AddCentre(CKP_PointCloud* cloud, const float centre[3]);
    bool RunSlicePipeline(CKP_PointCloud* cloud, CKP_PointCloud* prepLineCloud, float halfWidth, int sections,
                          float minSeparation, float boxApprox, int& tracked);
    // Points above the prep line into `cutCloud`; the indices of the others
    // into `indices` (room for the cloud's size) in increasing order.
    void SplitAtCutPlanes(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, int32_t* indices, int& count);
    bool FindCutPlane(int slice, float normal[3], bool& down, int& angleIndex);
    bool IsSeparatingPlane(const CKP_PointCloud* profile, int index, const float planePoint[3], const float normal[3]);

    // The array interface.
    void SetInputArrays(int count, const float* x, const float* y, const float* z, const float* x2, const float* y2,
                        const float* z2);
    bool FindPrepLineInInput(int sections, float boxAverage, float neighbourhood, float minSeparation, float boxApprox,
                             float zCutHeight, int& cutCount, int& tracked);
    void GetResultArrays(float* cutX, float* cutY, float* cutZ, float* compX, float* compY, float* compZ, float* lineX,
                         float* lineY, float* lineZ);
    bool FindPrepLineWithIndices(CKP_PointCloud* cloud, CKP_PointCloud* cutCloud, int32_t* indices, int& count,
                                 CKP_PointCloud* prepLineCloud, float boxAverage, float neighbourhood, int sections,
                                 float minSeparation, float boxApprox, float zCutHeight, int& tracked);

    // Helpers.
    void SetDiscardFlags();
    bool CheckPlanePosition(const CKP_PointCloud* profile, int index, const float point[3], const float normal[3]);
    // The cut plane of slice i at the angle index between a and b (the
    // correction of refused slices).
    void CutPlaneFromAngle(int a, int b, int slice, float normal[3], bool& down);
    // The slice whose sector holds p (clockwise from +x seen from +z).
    int SliceOfPoint(const float p[3]) const;

    CKP_SliceData m_SliceData;
    CKP_MathCore m_KPMath;
    CKP_PointCloud* m_pInputCloud = nullptr;
    CKP_PointCloud* m_pCompanionCloud = nullptr;
    CKP_PointCloud* m_pCutCloud = nullptr;
    CKP_PointCloud* m_pPrepLineCloud = nullptr;
    int32_t* m_pExcludedIndices = nullptr;
    int32_t m_iNumExcluded = 0;

private:
    // The slice data logs and reports through this finder's services.
    void ShareServices();
    // The plane of slice i at angle index g (2g degrees from the radial
    // plane through the line to the next slice's prep-line point).
    void PlaneAtAngle(int slice, int angleIndex, float normal[3]) const;
    // Slice i's prep-line point P, D = P - the next slice's, V0 = (P.x, P.y,
    // 0) and the horizontal tangent T = (0, 0, 1) x V0.
    void PlaneFrame(int slice, float P[3], float D[3], float V0[3], float T[3]) const;
    // (V0 turned by 2g degrees about T) x D.
    void PlaneNormal(const float D[3], const float V0[3], const float T[3], int angleIndex, float normal[3]) const;
};
