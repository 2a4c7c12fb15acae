#pragma once
// Feature detection on scanned stumps: Detect Prepline runs the matching
// library's preparation-line finder on an indexed point cloud and adds the
// found line and the cut around it beside the cloud; Sharp edges opens the
// interactive sharp-edge detection tool. Also here: an older sharp-edges tool
// launcher and two experiments that locate the end points of a fillet on an
// ordered profile with smoothing B-spline fits (FitTheoreticalEdge,
// FindFilletEndPoints), which no command reaches.
//
// The finder and the two tools belong to libraries that install them
// (SetPrepLineFinder, SetSharpEdgeTools); while a slot is empty its command
// logs "<slot>: not installed" and changes nothing. The text files the
// experiments append to ("theoedge.xyz", "sigma.dat", "t1.dat") lie in the
// user's data folder, not the current one.
//
// Its home is the registration library, above both the fitting library (the
// B-spline fits and the regression core) and the matching library
// (registration/matchlib), whose cloud the finder works on.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"

class CKP_PointCloud;
class CORVAObject;
class CObjPointCloud;

class CORVAFeatureDetection : public CORVABase {
public:
    // The preparation-line finder: input cloud, cut and prep-line clouds out,
    // the grid box size for the average, the neighbourhood size, the number
    // of sections, the minimum separation distance, the grid box size for the
    // approximation (all lengths in average point distances of the input),
    // the z-cut height (a share of its z extent) and the number of tracked
    // prep-line points out. True when it found a closed line.
    using PrepLineFinder = std::function<bool(CKP_PointCloud& input, CKP_PointCloud& cut, CKP_PointCloud& prepLine,
                                              float boxSizeAverage, float neighbourhood, int sections, float separation,
                                              float boxSizeApprox, float zCutHeight, int& trackedPoints)>;
    // The modeless sharp-edge tools: the detection tool on an object
    // (template 281) and the older sharp-edges tool (template 144). Each
    // creates its tool, shows it and returns; the tool owns itself.
    struct SharpEdgeTools {
        std::function<void(CORVAObject& object)> openDetection;
        std::function<void()> openSharpEdges;
    };

    static constexpr uint32_t CutColour = 0x0000FF;
    static constexpr uint32_t PreplineColour = 0x00FFFF;

    CORVAFeatureDetection();
    ~CORVAFeatureDetection() override;

    // Detect Prepline on every selected object in selection order, each with
    // its own dialog; objects other than indexed point clouds are passed by.
    void DetectPreplines(const std::vector<CORVAObject*>& selection);
    // Asks the parameters (CDetectPreplineDlg; Cancel ends it), starts the
    // undo step "Detect Prepline" and runs the finder on a copy of the
    // cloud's points and box. A success adds the cut ("Cut", CutColour) and
    // the prep line ("Prepline", PreplineColour, drawn as a polyline) beside
    // the cloud, which stays; a failure, or a success without prep-line
    // points, shows "No closed PL could be found!!!" and adds nothing.
    void DetectPrepline(CObjPointCloud& cloud);

    // Sharp edges on the first selected object (none: nothing happens).
    void DetectSharpEdgesCommand(const std::vector<CORVAObject*>& selection);
    void DetectSharpEdges(CORVAObject& object);
    void ShowSharpEdgesTool();

    // The fillet experiments on an ordered profile across a fillet. Each adds
    // its curves and clouds beside the profile, which stays, and stops
    // without further results when a fit is refused or the curvature peak
    // lies at an end of the curve. FitTheoreticalEdge fits to the tolerances
    // σ/5 and σ, takes the fillet end points at the steepest curvature change
    // on either side of the peak, adds their tangent lines and appends their
    // closest-approach midpoint, the theoretical edge, to "theoedge.xyz".
    // FindFilletEndPoints fits with degree p and weight σ and appends σ to
    // "sigma.dat" and the first end point's chord-length parameter on the
    // profile to "t1.dat". Neither starts an undo step.
    void FitTheoreticalEdge(CObjPointCloud& profile, float sigma);
    void FindFilletEndPoints(CObjPointCloud& profile, int p, float sigma);

    // Install the finder and the tools (empty functions remove them). The
    // library that provides one calls its setter once at start-up; tests
    // install stand-ins.
    static void SetPrepLineFinder(PrepLineFinder finder);
    static void SetSharpEdgeTools(SharpEdgeTools tools);
};
