#pragma once
// Rigid registration of measured objects (point clouds, meshes) onto a
// nominal object: an iterative closest-point fit on random samples of each
// measured object (CRegiMatchingData), the transforms of all measured
// objects adjusted together by least squares in every iteration, stopped by
// the relative change of the average point distance (CMultiDiffCheck). The
// two-level run narrows the search radius to one point spacing once the
// first level has settled. Before it, a pre-registration from one picked
// point and normal on each side tests n turns about the nominal normal and
// keeps the one whose last iteration found the most pairs.
//
// Transforms map measured into nominal coordinates, x' = R·x + t. Arrays of
// 12 floats per measured object hold the columns of R, then t; rotations of
// 9 floats are row by row. Results: 0, or -3 (no pairs, no successful angle,
// incompatible kinds).
//
// Registration, PreRegisterSinglePick and PreRegisterByPrincipalAxes edit
// the document: each measured object is replaced by a moved copy
// ("Registrated", "Pre-Registrated") inside the undo step they begin. The
// other operations only hand out transforms; those named ...InPlace move the
// measured objects themselves. No operation writes the nominal's points,
// normals or tags.
//
// Stack object per call; user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "registration/matching/CORVAMultiMatching.h"

class CMathFloatMatrix;
class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CRegiMatchingData;

class CORVARegiMatching : public CORVAMultiMatching {
public:
    static constexpr int NoPairs = -3;

    // Show off, log on.
    CORVARegiMatching();
    ~CORVARegiMatching() override;

    // ---- best fit ---------------------------------------------------------------------------

    // Mode 1: BestFitRegistration; any other: BestFitRegistrationTwoLevels.
    int Registration(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured,
                     const std::vector<CORVAObject*>& further, float factor, int samples, int maxIterations,
                     int minimumPairs, int mode);
    // Transform of the last measured object of the list; nothing changes.
    int RegisterClouds(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor, int samples,
                       int maxIterations, int minimumPairs, int mode, float& averageDistance, int& pairs,
                       float* rotation, float* translation);
    // RegisterClouds that moves the measured objects (positions and normals).
    int RegisterCloudsInPlace(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor,
                              int samples, int maxIterations, int minimumPairs, int mode);
    // transforms: 12 floats per measured object, written on success only;
    // averageDistance and pairs are written by each iteration.
    int BestFitRegistration(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor, int samples,
                            int maxIterations, int minimumPairs, bool show, bool log, float* transforms,
                            float& averageDistance, int& pairs);
    int BestFitRegistrationTwoLevels(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor,
                                     int samples, int maxIterations, int minimumPairs, bool show, bool log,
                                     float* transforms, float& averageDistance, int& pairs);
    // One least-squares step on the data's pair matrix; always 0.
    int AdjustAndApply(CRegiMatchingData& data, float& averageDistance);

    // ---- pre-registration by angle tests -----------------------------------------------------

    int PreRegisterByAngles(CORVAObject* nominal, CORVAObject* measured, const float* nominalPoint,
                            const float* measuredPoint, const float* nominalNormal, const float* measuredNormal,
                            int angles, float factor, int samples, int iterationsPerAngle, int minimumPairs, bool show,
                            bool log, float* rotation, float* translation);
    int PreRegisterSinglePick(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured,
                              const float* nominalPoint, const float* measuredPoint, const float* nominalNormal,
                              const float* measuredNormal);
    int RegisterMultipleMeasured(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                 const float* nominalPoint, const float* measuredPoint, const float* nominalNormal,
                                 const float* measuredNormal, float* rotation, float* translation);
    int PreRegisterMultipleInPlace(CORVAObject* nominal, const std::vector<CORVAObject*>& measured,
                                   const float* nominalPoint, const float* measuredPoint, const float* nominalNormal,
                                   const float* measuredNormal);
    int RunAngleTest(CRegiMatchingData& data, const CObjPtCloud& sample, int iterations, bool show,
                     float& averageDistance, int& pairs, float* rotation, float* translation);
    // Positions only: p -> R·p + t (R row by row); normals stay.
    void TransformCloudPositions(CObjPtCloud& cloud, const float* rotation, const float* translation) const;

    // ---- principal axes ---------------------------------------------------------------------

    // Centre and three axes of a mesh (see CORVARegiMatching_PrincipalAxes.cpp);
    // -1 below 2 vertices or when the decomposition fails. Logs the singular
    // values, the axes' dot products with the mean normal and the area split,
    // and marks the axes and the normal in the view.
    int ComputePrincipalFrame(CObjTriMesh& mesh, float* centre, float* axis1, float* axis2, float* axis3);
    // The transform laying the measured mesh's frame onto the nominal's
    // (R row by row); -1 when a frame fails.
    int ComputePrincipalAxesTransform(CObjTriMesh& nominal, CObjTriMesh& measured, float* rotation, float* translation);
    // Meshes only (else -3, nothing changed): each measured mesh replaced by
    // its "Pre-Registrated" copy; -1 when a frame fails.
    int PreRegisterByPrincipalAxes(const std::vector<CORVAObject*>& nominals,
                                   const std::vector<CORVAObject*>& measured);

private:
    // Replaces a cloud, mesh or indexed cloud by its moved copy (R row by row).
    void ReplaceByTransformed(CORVAObject* object, const float* rotation, const float* translation,
                              const std::string& status);
    // Clouds (positions and normals) and meshes moved themselves.
    void MoveInPlace(const std::vector<CORVAObject*>& objects, const float* rotation, const float* translation);
    // Row-major rotation and the translation from 12 floats (columns, then t).
    static void RowMajorRotation(const float* columns, float* rotation, float* translation);
    // Mode 1: one level, any other: two; with the matcher's show and log flags.
    int RunBestFitOfMode(int mode, CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor,
                         int samples, int maxIterations, int minimumPairs, float* transforms, float& averageDistance,
                         int& pairs);
    // Status text of pane 0.
    void SetStatus(const std::string& text);
    int RunBestFit(CORVAObject* nominal, const std::vector<CORVAObject*>& measured, float factor, int samples,
                   int maxIterations, int minimumPairs, bool show, bool log, bool twoLevels, float* transforms,
                   float& averageDistance, int& pairs);
};
