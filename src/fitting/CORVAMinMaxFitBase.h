#pragma once
// Base of the min-max fits: a line, plane, circle, sphere, cylinder or cone
// placed against a point cloud so that a largest deviation is smallest
// (fit type 0 "Chebyshev", the minimum zone; 3 "Tangential", the same zone
// delivered as its two bounding elements) or so that the element is the
// smallest enclosing (1 "Circumscribing") or largest empty (2 "Inscribing")
// one.
//
// The base holds what every primitive shares (constraint values and kinds,
// parameters and their kinds, the working frame, the normalisation, the
// probe radii), declares the virtual operations through which the per-cloud
// procedure drives a primitive, and offers the shared pieces: the objective,
// the angular coverage of a point set, the degeneracy tests, the sampling of
// large clouds and the report record.
//
// Point coordinates and distances are 32-bit floats; parameters and LP data
// are doubles. A fit object lives on the stack for one command and fits one
// cloud at a time on the user-interface thread.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVABase.h"
#include "core/CORVAQTrafo.h"
#include "fitting/CCalcFitCircle.h"
#include "pointcloud/CORVAPtCloudFunc.h"

class CObjPtCloud;
class CORVAObject;
class CORVAPt;

// Result codes of the min-max fits; a positive code counts as success.
enum : int {
    evOk = 0,
    evInsufficientPts = -1,
    evDegeneratePtPos = -2,
    evWrongParameters = -3,
    evCalculationFailed = -4,
    evExceptionalError = -5,
    evWarning = 1,
};

// Code-to-name table of the fit command. Looking up a code that is not in
// the table inserts it with an empty name.
class CORVAMinMaxResultNames {
public:
    CORVAMinMaxResultNames();
    const std::string& Name(int code);
    size_t Size() const { return m_names.size(); }

private:
    std::map<int, std::string> m_names;
};

// Report record of one fit.
class CORVAMinMaxOutput {
public:
    CORVAMinMaxOutput() = default;
    virtual ~CORVAMinMaxOutput() = default;

    // Per point: unsigned distance to the element (divided by the scale).
    std::vector<double> distances;
    // Three per point: the unit deviation vector, or 0, 0, 0.
    std::vector<double> directions;
    double sectorAngle = -1.0;
    double sectorAngle2 = -1.0;
    double sumOfSquares = -1.0;
    double stdDeviation = -1.0;
    // Largest minus smallest signed distance (the zone width).
    double range = -1.0;
    int32_t innerIndex = -1;
    int32_t outerIndex = -1;
    double innerDeviation = -1.0;
    double outerDeviation = -1.0;
};

class CORVAMinMaxFitBase : public CORVABase {
public:
    // Fit types.
    enum : int { fitChebyshev = 0, fitCircumscribing = 1, fitInscribing = 2, fitTangential = 3 };
    // Constraint kinds (dialog) and parameter kinds (iteration).
    enum : int { kindNone = 0, kindStart = 1, kindFixed = 2, kindNonNegative = 3 };
    // Slots of the five-int constraint-kind array.
    enum : int { groupPosition = 0, groupDirection1 = 1, groupDirection2 = 2, groupRadius = 3, groupAngle = 4 };
    // Smallest accepted angular coverage: 200 degrees, pi as a float.
    static constexpr double MinCoverage = 3.4906586011250815;
    static constexpr float TwoPi = 6.2831855f;
    static constexpr float Pi = 3.1415927f;

    CORVAMinMaxFitBase();
    ~CORVAMinMaxFitBase() override;

    // ---- operations a primitive supplies or refines --------------------------

    // The cloud to fit: the given one, or `work` filled with the points in the
    // primitive's working frame; null when no frame can be found.
    virtual CObjPtCloud* TransformToLocalFrame(CObjPtCloud& cloud, CObjPtCloud& work);
    // Most points one linear program takes; above it the passes sample.
    virtual int GetMaxPointsPerLP() const;
    // Threshold of GetConstraintRow (points nearer the axis give no row).
    virtual float GetTolerance() const;
    // Angular coverage about the current element; 0, or nonzero on failure.
    // The base writes nothing: callers start both angles at -1.
    virtual int ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2);
    // Whether MeasureCoverageAt is supplied: the fit of types 1 and 2 then
    // measures the coverage of the start beside the iteration, which does
    // not depend on it, and the final coverage right after the iteration.
    virtual bool MeasuresCoverageAt() const;
    // ComputeSectorAngle about the element given by `at` (in place of
    // params), on any thread: it changes no member, and its log lines go to
    // `log` in order; without angle2 the second angle is not measured (nor
    // logged). The base measures nothing and returns -1.
    virtual int MeasureCoverageAt(CObjPtCloud& cloud, const std::vector<double>& at, double& angle, double* angle2,
                                  std::vector<std::string>& log) const;
    // Adds the LP solution to the parameters (x[i] to parameter i - 1; for
    // fit types other than 0 x[0] to the last) and measures the objective
    // into `objective` (for types other than 0 also into the last
    // parameter); 0, or nonzero on failure.
    virtual int ApplyStep(CObjPtCloud& cloud, double& objective, const std::vector<double>& x, int fitType);
    virtual void AfterFit(CObjPtCloud& cloud);
    virtual void ShowLocalCloud(CObjPtCloud& cloud);
    virtual void ShowResult();
    // Takes the dialog's values and kinds; 0, or -3 for a combination the
    // primitive does not support.
    virtual int SetConstraints(const float* position, const float* direction1, const float* direction2, float radius,
                               float angle, const int* kinds, int fitType) = 0;
    // Writes the fitted element back into the caller's values (world
    // coordinates) and logs it.
    virtual void ReportResult(CObjPtCloud& cloud, int fitType, float* position, float* secondPoint, float* direction1,
                              float* direction2, float& radius, float& angle, float& length) = 0;
    // Sets params and paramKinds; 0 or a negative code.
    virtual int ComputeInitialValues(CObjPtCloud& cloud) = 0;
    // Point count and degeneracy checks; 0, -1 or -2.
    virtual int CheckInput(CObjPtCloud& cloud) = 0;
    // `out` = the cloud with every point moved by its probe radius.
    virtual void ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out) = 0;
    // Derivatives of the point's signed distance by the parameters (one
    // entry per parameter); 0, or nonzero when the point gives no row.
    virtual int GetConstraintRow(const float* point, std::vector<float>& row) = 0;
    // Signed distance (negative inner, positive outer); the deviation
    // vector, when asked for, in world orientation.
    virtual float GetDistance(const float* point, float* deviation) = 0;
    // GetDistance without a deviation of `count` points into `out`, a block
    // of a pass at a time (the same values). The base calls GetDistance.
    virtual void BlockDistances(const CORVAPt* points, size_t count, float* out);
    // GetDistance with the deviation of `count` points: distances[i] and,
    // at deviations + 3 * i, the deviation it writes over what is there.
    // The base calls GetDistance.
    virtual void BlockDeviations(const CORVAPt* points, size_t count, float* distances, float* deviations);
    // GetConstraintRow of `count` points: the row of point i (`width`
    // entries, the row's length) at rows + i * width, valid[i] 1 where the
    // point gives one (the same rows). The base calls GetConstraintRow.
    virtual void BlockConstraintRows(const CORVAPt* points, size_t count, size_t width, float* rows, uint8_t* valid);
    // Whether GetDistance and GetConstraintRow change no member, so that a
    // pass may measure points on several threads. The base says no.
    virtual bool MeasuresInParallel() const;
    // Whether GetDistance returns the same distance with and without a
    // deviation asked for. The base says no.
    virtual bool DistanceWithoutDeviation() const;
    // -2 below MinCoverage, else 0.
    virtual int CheckCoverage(double angle);
    // Fit types 1 and 2: minimise (1) or maximise (2) the last parameter
    // with every point inside (1) or outside (2); 0, -2 or -4.
    virtual int MinMaxIterate(CObjPtCloud& cloud, int fitType);
    // Adds the result objects of a successful fit to the document.
    virtual void CreateResultObjects(CObjPtCloud& source, int fitType) = 0;

    // ---- the fit of one cloud and the command ------------------------------

    // Fits one cloud: constraints, working frame, checks, start values, the
    // coverage test of fit types 1 and 2, the iteration, the result written
    // back into the in/out values (world coordinates) and the report record.
    // 0 or a negative result code; on failure the in/out values and the
    // record are left as they were.
    int MinMaxFitCloud(CObjPtCloud& cloud, float* position, float* secondPoint, float* direction1, float* direction2,
                       float& radius, float& angle, float& length, const int* kinds, const std::vector<float>& probe,
                       CORVAMinMaxOutput& output, int fitType);
    // Fit types 0 and 3: the minimum zone by sequential LPs (two rows per
    // point); at most 20 passes, stopped after 8 changes of the zone below
    // 1e-6 in a row. 0, -2 or -4; on success params and frame hold the best
    // iterate, on failure the last step.
    int IterateChebyshev(CObjPtCloud& cloud);
    // The same on the scaled LP: maximise t with |t d + g.y| <= 1, step
    // y / t, zone 1 / t.
    int IterateChebyshevScaled(CObjPtCloud& cloud);
    // The command: the dialog once, then every selected object in order
    // (undo step "Fit Object", wait cursor, "Fitting..." and "Ready"); a
    // failure is reported per object with the result's name.
    void MinMaxFitObjects(const std::vector<CORVAObject*>& selection);

    // ---- shared operations -------------------------------------------------------

    // Type 0: largest |distance| (0 for no points); type 1: largest distance
    // plus the last parameter; type 2: smallest distance plus the last
    // parameter; other types 0. With `distances`, each point's distance is
    // also left there, in point order (types 0 to 2).
    float ComputeObjective(CObjPtCloud& cloud, int fitType, std::vector<float>* distances = nullptr);
    // Angular coverage of the points about (cx, cy) in the working frame
    // (`frame`): 2 pi less the largest gap between polar angles; 7.2831855
    // with no usable point. Logs the angle.
    void ComputeSectorAngle2D(CObjPtCloud& cloud, float cx, float cy, double& angle);
    // The largest difference between neighbours of `angles` (radians in
    // [0, 2 pi)) taken round the circle, the last to the first plus 2 pi;
    // -1 for none. The value of sorting them and comparing each with the
    // next, in linear time; the order of `angles` may change.
    static float LargestCircularGap(std::vector<float>& angles);
    // LargestCircularGap of the polar angles acos(cosines[i]) where upper[i]
    // (y > 0), else 2 pi less it, bit for bit, with the float arc cosine
    // taken only near the widest gaps and the two ends (of every angle where
    // the widest gaps are too many or too close to the rest).
    static float LargestPolarGap(const std::vector<float>& cosines, const std::vector<uint8_t>& upper);
    // The same in the frame `at`, the log line appended to `log`.
    static void SectorAngle2DIn(const CObjPtCloud& cloud, const CORVAQTrafo& at, float cx, float cy, double& angle,
                                std::vector<std::string>& log);
    bool AllPointsIdentical(CObjPtCloud& cloud);
    bool AllPointsCollinear(CObjPtCloud& cloud);
    bool AllPointsCoplanar(CObjPtCloud& cloud);
    // AllPointsCollinear(cloud) || AllPointsCoplanar(cloud), the same answer
    // and log lines, with the line segment fitted once for both.
    bool AllPointsCollinearOrCoplanar(CObjPtCloud& cloud);
    // A unit vector perpendicular to `direction`; -1 (out untouched) when
    // none can be normalised.
    int GetPerpendicular(const float* direction, float* out);
    // Largest deviations on the inner side (as a magnitude) and outer side.
    void GetMaxDistances(CObjPtCloud& cloud, float& inner, float& outer);
    // Logs GetMaxDistances; measured only where the line is written.
    void LogMaxDistances(CObjPtCloud& cloud);
    // The coverage of the element measured ahead by MeasureCoverageAt.
    struct Coverage {
        int code = 0;
        double angle = -1.0, angle2 = -1.0;
        std::vector<std::string> log;
        // The report record filled beside the measurement, with the state it
        // was filled at.
        bool recorded = false;
        CORVAMinMaxOutput record;
        std::vector<double> recordParams;
        CORVAQTrafo recordFrame;
    };
    // Fills the report record and logs it; the angles from `measured` where
    // given (its log lines written where the measurement's would be), and
    // its record where that was filled at the current parameters and frame.
    void ComputeOutput(CObjPtCloud& cloud, CORVAMinMaxOutput& output, Coverage* measured = nullptr);
    // The report record of `cloud` at the current state, all but the angles;
    // logs nothing.
    void FillRecord(CObjPtCloud& cloud, CORVAMinMaxOutput& output);
    // Coverage test alone: -4 when the angle cannot be measured, else
    // CheckCoverage of it.
    int CheckCloudCoverage(CObjPtCloud& cloud);
    // The sample of a pass: the m / 2 points of largest |distance| first
    // (for `sampleFitType` 1 the largest distance, for 2 the smallest: the
    // side that constrains a one-sided fit),
    // then random points drawn once per iteration (indices 0 .. count - 2,
    // seeded with the count) whose coordinates follow the cloud. With
    // `distances` (the points' distances at the current parameters, as
    // ComputeObjective leaves them) these are ranked instead of measured.
    void SampleCloud(CObjPtCloud& cloud, int m, CObjPtCloud& sample, const std::vector<float>* distances = nullptr);

    // The fit dialog for `objectKind`, from its defaults. After OK (0) the
    // five kinds, the probe radius and the fit type are written, and each
    // value whose kind is not 0 (the angle as the half angle in degrees times
    // 0.017453292); the others keep what the caller held. -1 after Cancel.
    int AskFitParameters(float* position, float* direction1, float* direction2, float& radius, float& angle, int* kinds,
                         float& probeRadius, int& fitType);

    // ---- diagnostic logs -------------------------------------------------------

    // "Distances:" and the `count` points of largest |distance| by tag.
    void LogDistances(CObjPtCloud& cloud, int count);
    void LogMatrix(const std::vector<double>& matrix, int rows, int columns);
    void LogPoints(CObjPtCloud& cloud);

    // ---- data -----------------------------------------------------------------------

    CORVAPtCloudFunc cloudFunc;
    CCalcFitLine lineFit;
    CCalcFitPlane planeFit;
    CCalcFitCircle circleFit;
    std::vector<float> probeRadii;
    std::vector<double> constraintValues;
    std::vector<int32_t> constraintKinds;
    std::vector<double> params;
    std::vector<int32_t> paramKinds;
    CORVAQTrafo frame;
    float tolerance = 0.0f;
    std::vector<std::pair<const CORVAPt*, float>> sampleRanking;
    // The distances of every point of `cloud` that the zone iteration
    // measured last, with the parameters and frame it ended at (for the
    // report record of the same cloud at the same state).
    struct KeptDistances {
        const CObjPtCloud* cloud = nullptr;
        std::vector<double> params;
        CORVAQTrafo frame;
        std::vector<float> values;
    };
    KeptDistances keptDistances;
    float scale = 1.0f;
    float shift[3] = {0.0f, 0.0f, 0.0f};
    int32_t objectKind = 4;
    // Statistics of the last iteration: LPs solved and the most rows of one.
    int lpCount = 0;
    int lpMaxRows = 0;
    // The fit type whose constraining side SampleCloud ranks by.
    int sampleFitType = fitChebyshev;
    // While set, Log (and the per-cloud fit's "Fitting" time) keeps its lines
    // here in place of writing them to the monitor.
    std::vector<std::string>* logLines = nullptr;
    // For a caller whose cloud is its own scratch: MinMaxFitCloud then works
    // on that cloud in place (its marks change) instead of on a copy.
    bool fitInPlace = false;
    // Whether the report record holds the per-point deviations (distances
    // and directions); without them both stay empty.
    bool reportPoints = true;

protected:
    // p' = R p + t of `frame`, each coordinate formed in double.
    // (In the header: the passes call them once per point.)
    void ToFrame(const CORVAPt& p, float* out) const
    {
        const float q[3] = {p.x, p.y, p.z};
        ToFrameOf(frame, q, out);
    }
    void ToFrame(const float* p, float* out) const { ToFrameOf(frame, p, out); }
    static void ToFrameOf(const CORVAQTrafo& at, const float* p, float* out)
    {
        const double* R = at.m_dR;
        out[0] = static_cast<float>(R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + at.m_dTx);
        out[1] = static_cast<float>(R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + at.m_dTy);
        out[2] = static_cast<float>(R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + at.m_dTz);
    }
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether a line logged now is written: a monitor with its logging on.
    // What only a log line shows is formed only then.
    bool LogsLines() const;
    // Log's formatting: the line as it would reach the monitor.
    static std::string FormatLine(const char* format, va_list args);
    // Lines kept by a measurement, written now (to the monitor, or to the
    // lines this fit keeps itself).
    void WriteLines(const std::vector<std::string>& lines);
    // The cloud of a pass: `cloud`, or `out` filled by ApplyProbeRadius.
    CObjPtCloud& Working(CObjPtCloud& cloud, CObjPtCloud& out);
    // One column of the LP for a parameter by its kind.
    static void ParameterColumn(int kind, double value, int& type, double& lower, double& upper);
    // The probe radius of point `i` of a cloud: the radius its tag indexes,
    // else the one at its own index; null where neither exists.
    const float* ProbeRadiusOf(const CORVAPt& p, size_t i) const;

    // Circumscribing (fit type 1) with no probe radii and the `dimensions`
    // centre parameters free: the case IterateSmallestEnclosing solves.
    bool EnclosingCentreFree(int fitType, size_t dimensions) const;
    // The smallest circle (`dimensions` 2, in the frame's x-y plane) or
    // sphere (3) enclosing the cloud, solved exactly in double (no linear
    // programs) into the centre params[0 ..] and the radius
    // params[dimensions], which is then sized over every point at the stored
    // centre so that it holds them all. 0.
    int IterateSmallestEnclosing(CObjPtCloud& cloud, int fitType, size_t dimensions);

    // ---- primitives fitted in a frame whose z axis is their axis (plane, 3-D line) ----
    // (CORVAMinMaxFitBase_Axis.cpp)

    // The direction (normalised where its kind is not free) and the position
    // into the constraint slots slotD.. and slotB.., with their groups'
    // kinds; evWrongParameters for a direction that cannot be normalised.
    int StoreAxisConstraints(const float* position, const float* direction, const int* kinds, int slotD, int slotB);
    // The frame that takes `point` to the origin and `axis` to z, both in
    // normalised coordinates; each is first replaced by its constraint where
    // that is not free.
    void AlignFrameToAxis(float* point, float* axis, int slotD, int slotB);
    // The start of such a primitive: `fitAxis` gives a point and an axis of
    // a cloud (nonzero where it cannot); the frame is aligned to them, again
    // on the probe-compensated cloud where probe radii are given; then the
    // parameters are 0, start kinds free, and the start is logged.
    // evDegeneratePtPos where the axis fit fails.
    int StartInAxisFrame(CObjPtCloud& cloud, const std::function<int(CObjPtCloud&, float*, float*)>& fitAxis, int slotD,
                         int slotB);
    // The frame's z axis as the result direction unless the direction was
    // fixed: written to slotD.. and `direction`; `D` gets the direction either way.
    void ReportAxisDirection(int slotD, float* direction, float* D);

private:
    struct PassLp;
    struct BestPass;
    // The degeneracy checks' steps: the line segment fitted to the cloud
    // (false, logged, when the fit fails or has no length); whether every
    // point lies within 1 % of its length from the line; from the plane
    // fitted to the cloud (true, logged, when that fit fails).
    bool FitCheckSegment(CObjPtCloud& cloud, float* a, float* b);
    bool WithinLine(CObjPtCloud& cloud, const float* a, const float* b);
    bool WithinPlane(CObjPtCloud& cloud, const float* a, const float* b);
    // MinMaxFitCloud's coverage test and iteration for types 1 and 2 when
    // the primitive measures coverage at given parameters: the start's
    // coverage beside the iteration and the final one; the same results and
    // log lines as one after the other. The checks' code, or 0 with
    // `measured` holding the final coverage.
    int IterateBesideCoverage(CObjPtCloud& f, int fitType, Coverage& measured);
    int IterateZone(CObjPtCloud& cloud, bool scaled);
    // The points of f an iteration's LP takes, logged: all of them, or with
    // `sampling` a sample of GetMaxPointsPerLP().
    int PointsPerPass(const CObjPtCloud& f, bool& sampling);
    // The end of an iteration over f: the best pass's frame and parameters
    // back, then `settle` (which may size the element afresh) on the working
    // cloud they give (Working(f, compensated)), and its largest distances
    // inside and outside; all logged.
    void EndIteration(const BestPass& best, CObjPtCloud& f, CObjPtCloud& compensated,
                      const std::function<void(CObjPtCloud&)>& settle);
    // The rows' cloud of a pass (`g`, or the sample refreshed from it), or
    // null when the stop test, given the objective z, ends the iteration; a
    // sampled iteration ends only when the last LP held every point.
    // `distances`, where given, are g's distances at the current parameters.
    CObjPtCloud* BeginPass(CObjPtCloud& g, bool sampling, int m, double z, bool holdsAll, PassLp& lp,
                           const std::vector<float>* distances = nullptr);
    // Whether every point of g meets the rows it would give the pass's LP
    // (about the current parameters, objective z) at its solution lp.x: the
    // sample's LP is then the LP of all points. Otherwise the points most
    // beyond their rows join the sample.
    // `distances`, where given, are g's distances at the current parameters.
    bool HoldsEveryPoint(CObjPtCloud& g, int fitType, double z, PassLp& lp,
                         const std::vector<float>* distances = nullptr);
    // Hands the pass's LP to the solver and solves it into lp.x; the
    // solver's result (negative on failure).
    int SolvePass(PassLp& lp, bool maximise, double& objective);
};
