#pragma once
// Bounding elements of an indexed point cloud: the smallest enclosing and the
// largest inscribed circle of the points in their least-squares plane, and
// the smallest enclosing box in space. Each is found by at most ten linear
// programs that linearise the distances about the current estimate, solved
// by the dense tableau simplex (CSimplex). Arithmetic in floats throughout.
//
// The circle fits keep the best circle of the start and of every round; the
// box fit keeps the box of the last round whose program was solved and then
// sets its centre and side lengths to the tightest box of that orientation,
// so that every point lies inside. A round whose program is not solved
// (any nonzero result of CSimplex::Solve: bad input, unbounded, infeasible,
// cycling, a failed elimination) ends the rounds.
//
// Progress goes to the monitor's log only. One object serves any number of
// clouds; each fit sets the tolerance anew. User-interface thread only.

#include "core/CFitMath.h"
#include "core/CORVABase.h"
#include "fitting/CSimplex.h"

class CObjPointCloud;
class CMathFloatMatrix;
class CMathFloatVector;

class CBoundingElements : public CORVABase {
public:
    CBoundingElements();
    ~CBoundingElements() override;

    // Smallest enclosing circle in the cloud's least-squares plane: the
    // plane's unit normal, the circle's centre in space and its radius.
    // 0 on success, 1 (nothing written) below 3 points.
    int FitOuterCircle(CObjPointCloud& cloud, float* normal, float* centre, float* radius);
    // Largest inscribed circle (largest empty circle about the points'
    // middle): the same arguments and results.
    int FitInnerCircle(CObjPointCloud& cloud, float* normal, float* centre, float* radius);
    // Smallest enclosing box: centre, angles (radians; the box axes are the
    // rows of the transpose of Rz(phi_z) Ry(phi_y) Rx(phi_x)) and side lengths.
    // Starts from the cloud's cached bounding box. 0 on success, 1 (nothing
    // written) below 3 points.
    int FitEnclosingBox(CObjPointCloud& cloud, float* centre, float* angles, float* lengths);

    // Other linear programs for the circles, with the same arguments and
    // results as the fits above. Their programs drop the square of the step
    // from the squared distances, |p - c - dc|^2 ~ d^2 - 2 (p - c).dc; the
    // radius is then the largest (smallest) distance from the new centre.
    // One program about the middle of the points, the step split into
    // non-negative parts per coordinate; the middle stays when it fails.
    int FitOuterCircleSingle(CObjPointCloud& cloud, float* normal, float* centre, float* radius);
    int FitInnerCircleSingle(CObjPointCloud& cloud, float* normal, float* centre, float* radius);
    // Up to 30 programs; ends when the radius no longer shrinks (that step is
    // not taken) or a program fails.
    int FitOuterCircleShrinking(CObjPointCloud& cloud, float* normal, float* centre, float* radius);
    // Ten rounds, best of the start and the rounds as FitOuterCircle.
    int FitOuterCircleSquared(CObjPointCloud& cloud, float* normal, float* centre, float* radius);

    // The box programs take the rows of the points' hull vertices only (on,
    // the default) or of every point; both programs have the same feasible
    // steps, the hull's are far smaller. The final box is fitted to every
    // point either way.
    void SetBoxProgramOnHull(bool on) { m_bBoxProgramOnHull = on; }
    // The circle programs of FitOuterCircle and FitInnerCircle on more than
    // 256 points start from the 256 points farthest from (nearest to) the
    // centre and add the rows their solution breaks until it breaks none
    // (on, the default), or take every point's row at once. Both solve the
    // same programs.
    void SetCircleProgramsOnActiveRows(bool on) { m_bCircleProgramsOnActiveRows = on; }
    // The box programs on more than 256 points (of the hull, or all) start
    // from the rows of the 256 points nearest to the box's faces and add the
    // points whose rows their solution breaks until it breaks none (on, the
    // default), or take every point's rows at once. Both solve the same
    // programs.
    void SetBoxProgramsOnActiveRows(bool on) { m_bBoxProgramsOnActiveRows = on; }

    // Box rotation for the angles (nine floats, row by row): row j is box axis j.
    static void BoxRotation(const float* angles, float* m);

    float GetTolerance() const { return m_fTolerance; }

private:
    enum class SquaredRule { Single, Shrinking, BestOfTen };
    int FitCircleSquared(CObjPointCloud& cloud, bool enclosing, SquaredRule rule, float* normal, float* centre,
                         float* radius);
    int FitCircle(CObjPointCloud& cloud, bool enclosing, float* normal, float* centre, float* radius);
    // Tolerance, plane and plane coordinates; false below 3 points.
    bool PreparePlane(CObjPointCloud& cloud, CMathFloatVector& coords, float* normal, float* planeCentre);
    void FinishCircle(const float* normal, const float* planeCentre, float cx, float cy, float r, bool enclosing,
                      float* centre, float* radius);

    float m_fTolerance = 1e-4f;
    bool m_bBoxProgramOnHull = true;
    bool m_bCircleProgramsOnActiveRows = true;
    bool m_bBoxProgramsOnActiveRows = true;
    CFitMath m_FitMath;
    CSimplex m_Simplex;
};
