#pragma once
// The bridge glue tool: reads bridge case files (".den"), orders the bridge
// elements (cement layers, copings, pontics, connectors) and joins them into
// one closed surface. Created on the stack for one operation; owns no
// document objects. Routines return 0 on success and -1 on failure unless
// they say otherwise; their diagnostics go to the monitor log only.
//
// Shape meshes: M meridians in the low and P rings in the high 16 bits of the
// raster word (m_nScanGridSize); a connector mesh holds every grid point as
// vertex r * M + m, its vertex tags r * 65536 + m.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "restorations/crownbridge/CTovak_Tools.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CTovak_GlueTool : public CORVABase {
public:
    CTovak_GlueTool();
    ~CTovak_GlueTool() override;
    CTovak_GlueTool(const CTovak_GlueTool&) = delete;
    CTovak_GlueTool& operator=(const CTovak_GlueTool&) = delete;

    // Largest ring or meridian count of a case file element (the raster word
    // packs each into 16 bits).
    static constexpr int MaxCaseGridCount = 65535;

    // BEGIN commands section
    // ---- document commands on single bridge elements (CTovak_GlueCommands*.cpp) ----
    // Each takes the selections as the dispatcher hands them over and uses
    // the first mesh of each (all meshes of the first for CheckSelfIntersections,
    // CheckMutualIntersections and CloseConnector). A command with a dialog
    // changes nothing on Cancel; otherwise it runs as one undo step, adds its
    // result in place of the first input and, unless "Keep old data" is
    // ticked, takes its inputs out of the document into that step.

    // Cement layer and coping glued into one crown ("Glued").
    void GlueCrown(const std::vector<CORVAObject*>& cement, const std::vector<CORVAObject*>& coping);
    // The connector glued to the element (or the bridge so far), with no
    // neighbours ("Connected").
    void ConnectElements(const std::vector<CORVAObject*>& element, const std::vector<CORVAObject*>& connector);
    // Per mesh a message with its self-intersection count and, when there
    // are any, a cloud "SI points" of the crossings.
    void CheckSelfIntersections(const std::vector<CORVAObject*>& meshes);
    // Per pair i < j of at least two meshes a cloud "SI points" of the
    // crossings, when there are any; no message.
    void CheckMutualIntersections(const std::vector<CORVAObject*>& meshes);
    // A claw ring at both connector ends against the element ("Clawed").
    void AddClawRing(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& element);
    // One closed polyline cloud "Cloud <i>" per intersection curve of the two
    // meshes ("Intersected"); the inputs stay.
    void IntersectionCurves(const std::vector<CORVAObject*>& mesh1, const std::vector<CORVAObject*>& mesh2);
    // Corrupt connector meridians interpolated ("Cleaned").
    void RemoveSelfIntersections(const std::vector<CORVAObject*>& connector);
    // Every selected connector closed at both ends ("Closed"); failures pass.
    void CloseConnector(const std::vector<CORVAObject*>& connectors);
    // Both connector ends re-meshed ("Cleaned").
    void RecalcConnector(const std::vector<CORVAObject*>& connector);
    // The bridge united with the crown ("Added"); an empty union retitles the
    // main window instead.
    void AddCrown(const std::vector<CORVAObject*>& bridge, const std::vector<CORVAObject*>& crown);
    // A cylinder connector of 7 mm² between pre and post element ("Cylinder").
    void BuildCylinderConnector(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& pre,
                                const std::vector<CORVAObject*>& post);
    // A connector spanned between the entry curves ("Connected").
    void ConnectEntryCurves(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& pre,
                            const std::vector<CORVAObject*>& post);
    // The connector's self-intersections refilled over the asked area
    // ("Cleaned").
    void RefillConnector(const std::vector<CORVAObject*>& connector);
    // The connector remeshed into pre and post element ("Locally Extruded").
    void LocalExtrusion(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& pre,
                        const std::vector<CORVAObject*>& post);
    // As LocalExtrusion on the union of pre and post element.
    void LocalExtrusionConnected(const std::vector<CORVAObject*>& connector, const std::vector<CORVAObject*>& pre,
                                 const std::vector<CORVAObject*>& post);

    // mesh becomes its union with other; curves gets the union's
    // intersection curves and, when there is one, mesh keeps only its largest
    // edge-connected part. Always 0.
    int UniteElements(CObjTriMesh& mesh, CObjTriMesh& other, std::vector<CObjPtCloud>& curves);
    // END commands section

    // ---- case files and element order (CTovak_GlueCase.cpp) ---------------------------------

    // Adds one mesh per element of the case file that could be read and
    // meshed, named "<base>_<n>_<Kind>" with the status text "Imported". A file
    // that cannot be opened adds nothing and changes no status text. Returns
    // the number of elements added (-1 when the file cannot be opened).
    int LoadCaseFile(const std::string& path, const std::string& baseName);
    // Reads the P * M point lines of one element and meshes them into the
    // empty mesh by kind code (1 cement, 2 coping, 4 pontic, 5 connector).
    // -1 for counts outside 1..65535, an early end of the stream, a line
    // without three finite numbers (the stream is left at that line's start,
    // so that a header there still counts), or a failing mesher.
    int ReadCaseElement(std::istream& file, int M, int P, int kindCode, CObjTriMesh& mesh);
    // The element list (load order) becomes the pipeline order; kinds gets
    // the parallel list of TOVAKSHAPETYPE_* values. Connector k goes behind
    // the k-th coping or pontic; connectors without such a unit are dropped
    // (logged), as are elements whose name ends in no known kind word.
    void SortBridgeElements(std::vector<CObjTriMesh*>& elements, std::vector<int>& kinds);
    // The kind of an element by its name's suffix behind the last underscore
    // (case-sensitive); 0 for none.
    static int GetElementKind(const std::string& name);
    static const char* GetElementTypeName(int kind);

    // ---- meridian intersection (CTovak_GlueIntersect.cpp) -------------------------------------

    // 2 connector (V = M * P), 0 stump (V = M * (P - 1) + 1), 1 pontic
    // (V = M * (P - 2) + 2), -1 none of these.
    int GetShapeMeshLayout(const CObjTriMesh& mesh);
    // 1 when the connector's last ring lies at least as deep in the element's
    // box as its first ring, 0 when the first lies deeper, -1 when neither
    // has a point strictly inside.
    int FindEndRingInElement(CObjTriMesh& element, CObjTriMesh& connector);
    // Walks every meridian of the connector into the last element (forward,
    // from ring 0) and the first element (backward, from ring P - 1); each
    // curve gets one hit per meridian, tagged with the ring the walk stepped
    // from. Both elements need their grid (cell 0.5 * average edge length)
    // and edges; their triangle tags are restored on every exit.
    int FindEntryCurves(CObjTriMesh& firstElement, CObjTriMesh& lastElement, CObjTriMesh& connector,
                        CObjPtCloud& firstCurve, CObjPtCloud& lastCurve, float tolerance, uint8_t firstHit);
    // One hit per meridian into the curve: the first found (firstHit 1), or
    // the one nearest the median ring tag of the 21 cyclic neighbours. 0.
    int SelectMeridianHits(const std::vector<std::vector<CORVAPt>>& hits, CObjPtCloud& curve, uint8_t firstHit);
    // Number of meridians touched by self-intersections (M - L for the
    // longest cyclic run L of untouched ones), 0 without self-intersection,
    // -1 for no connector mesh or no valid meridian.
    int FindValidMeridians(CObjTriMesh& connector, int& firstCorrupt, int& firstValid);
    // Crossings of A's edges (each inner edge once) with B's triangles: with
    // a cloud every crossing point goes into it, in A's triangle order on any
    // number of threads, and the cloud's count is returned; without one, 1 at
    // a crossing. 0 when none. Searches only where the two meshes' boxes
    // overlap; builds A's adjacency and leaves B as it is.
    int32_t FindMutualIntersections(CObjTriMesh& A, CObjTriMesh& B, CObjPtCloud* cloud);

    // BEGIN pipeline section
    // ---- bridge glue pipeline (CTovak_GluePipeline.cpp) ----------------------------------------

    // What one GlueBridge run did, for callers that report or time it. The
    // connector lists run in list order: status "ignored", "connected",
    // "separated" or empty when the run ended before the connector; level 0-5
    // or -1. Seconds per stage of the run.
    struct GlueBridgeReport {
        std::vector<std::string> connectorStatus;
        std::vector<int> connectorLevels;
        double secondsNeighbourTest = 0.0;
        double secondsCrowns = 0.0;
        double secondsUnions = 0.0;
        double secondsConnectors = 0.0;
        double secondsRepair = 0.0;
    };

    // Joins the ordered element list (SortBridgeElements) into one surface:
    // neighbour test, crowns closed, units united, connectors glued through
    // the correction levels or dropped where the units overlap over more than
    // minArea (mm²), the result repaired. selfIntersects is 1 when the final
    // surface still intersects itself. 0, or -1 with result undefined: also
    // for a cement not followed by its coping, a coping without its cement
    // and a union that fails, each with its log line.
    int GlueBridge(std::vector<CObjTriMesh*>& elements, std::vector<int>& kinds, float minArea, CObjTriMesh& result,
                   uint8_t& selfIntersects, GlueBridgeReport* report = nullptr);
    // The inverted cement stitched to the coping without its last ring band.
    // Both must be stump meshes. Uses the coping's triangle tags as marks
    // (they are left changed). 0, or -1 with result undefined.
    int GlueCementToCoping(CObjTriMesh& cement, CObjTriMesh& coping, CObjTriMesh& result);
    // Progress total of a run over these kinds: 7 per connector, 1 per
    // cement, 2.
    static int GetGlueProgressTotal(const std::vector<int>& kinds);
    // Adds step to counter and shows counter * 1000 / total (per mille,
    // single precision) on the progress bar.
    void AdvanceGlueProgress(int& counter, int step, int total);
    // counter * 1000 / total in single precision, at most 1000 (0 for no
    // total).
    static int GluePermille(int counter, int total);
    // While it lives, the progress that the routines of a step report stays
    // inside the step's span of the bar, counter to counter + steps.
    class GlueStepSpan {
    public:
        GlueStepSpan(CORVAApp* app, int counter, int total, int steps = 1);
        GlueStepSpan(const GlueStepSpan&) = delete;
        GlueStepSpan& operator=(const GlueStepSpan&) = delete;

    private:
        std::optional<CORVAApp::ProgressStage> m_stage;
    };

    // ---- connector correction levels (CTovak_GlueLevels.cpp) ----------------------------------

    // Glue ladders for units that do not touch (Separated) or touch
    // (Connected): levels 0-5 tried in order on the connector as given, the
    // first success replaces target. progress advances by exactly 6; level
    // gets 0-5, or -1 when every level failed (target unchanged, -1).
    int GlueConnectorSeparated(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh& elementA,
                               CObjTriMesh& elementB, float cylinderArea, int& progress, int total, int& level);
    int GlueConnectorConnected(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh& elementA,
                               CObjTriMesh& elementB, float cylinderArea, int& progress, int total, int& level);
    // One attempt: the claw ring against target while clawRing is 1, then
    // GlueConnector; on success the glued mesh replaces target. The log
    // lines carry "Level <level>: ". 0 or -1.
    int GlueConnectorAtLevel(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh* elementA, CObjTriMesh* elementB,
                             uint8_t clawRing, int level);
    // END pipeline section

    // ---- claw ring and closing (CTovak_GlueClaw.cpp) ------------------------------------------

    // A ring sunk just below the element's surface added at both ends; the
    // connector mesher's result, or -1 (result untouched).
    int BuildClawRing(CObjTriMesh& connector, CObjTriMesh& element, CObjTriMesh& result);
    // Both ends lengthened along their plane normals and capped flat.
    int CloseConnectorEnds(CObjTriMesh& connector, CObjTriMesh& result);
    // The claw-ring placement of every border loop, written as
    // "ClawRing<k>.xyz" into the given folder.
    int WriteClawRings(CObjTriMesh& connector, CObjTriMesh& element, const std::string& folder);

    // ---- connector repair (CTovak_GlueRepair.cpp) ---------------------------------------------

    // Meridians touched by self-intersections (widened by w on each side)
    // replaced by interpolation between the good neighbours.
    int InterpolateCorruptMeridians(CObjTriMesh& connector, int widening, CObjTriMesh& result);
    // The ten outermost rings at each end replaced by one ring; needs at
    // least 21 rings.
    int RemeshConnectorEnds(CObjTriMesh& connector, CObjTriMesh& result);
    // Smooths around the self-intersections, else cuts and refills them.
    int RefillConnectorMesh(CObjTriMesh& connector, float area, CObjTriMesh& result);

    // ---- connector construction, remeshing, borders, curves and rings -------------------------
    // (CTovak_GlueConnector.cpp, CTovak_GlueRemesh.cpp, CTovak_GlueBorders.cpp,
    //  CTovak_GlueCurves.cpp, CTovak_GlueRings.cpp)
    // BEGIN connector section
    // ---- connector construction between elements (CTovak_GlueConnector.cpp) ----
    // Pre and post element are sorted into first element (holding the
    // connector's ring 0) and last element by the routines themselves. Every
    // routine leaves the result undefined on failure. 0 or -1.
    int GlueConnector(CObjTriMesh& element, CObjTriMesh* previous, CObjTriMesh* next, CObjTriMesh& connector,
                      CObjTriMesh& result);
    // A cylinder of the cross-section area (mm²) across the first gap along
    // the connector's axis.
    int BuildCylinderConnectorMesh(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post, float areaMm2,
                                   CObjTriMesh& result);
    // A closed tube of 50 rings spanned between the connector's entry curves.
    int BuildConnectorFromEntryCurves(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& result);
    int LocalRemeshing(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& result);
    // first holds the connector's ring 0, last its ring P - 1, asked of pre
    // and, when pre holds neither end, of post. -1 when neither holds one.
    int SortElementsByEndRing(CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& connector, CObjTriMesh*& first,
                              CObjTriMesh*& last);
    // SortElementsByEndRing, both elements given the grid (cell 0.5 x
    // average edge length) and edges of the meridian walks, and the entry
    // curves at tolerance 0.01. -1 when a step fails.
    int FindEntryCurvesOfPair(CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& connector, uint8_t firstHit,
                              CObjTriMesh*& first, CObjTriMesh*& last, CObjPtCloud& curveFirst, CObjPtCloud& curveLast);

    // ---- local remeshing between elements (CTovak_GlueRemesh.cpp) ----
    // united holds the union of element1 and element2; result is expected empty.
    int LocalRemeshingUnited(CObjTriMesh& united, CObjTriMesh& connector, CObjTriMesh& element1, CObjTriMesh& element2,
                             CObjTriMesh& result);
    // Replaces bridge by the remeshed one when it consists of exactly two parts.
    int LocalRemeshingOfParts(CObjTriMesh& bridge, CObjTriMesh& connector);
    // The connector's strips between the entry rings tagged on the two curves
    // (tags: rings of the walks into the first and the last element). Always 0.
    int CutConnectorBetweenCurves(CObjTriMesh& connector, const CObjPtCloud& curveFirst, const CObjPtCloud& curveLast,
                                  CObjTriMesh& result);
    // Radii in mm; result may be mesh itself. Leaves mesh's triangle tags 0 or -1.
    int ClipAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjTriMesh& result, float searchRadius,
                       float deletionRadius);
    int ClipAlongTwoCurves(CObjTriMesh& mesh, const CObjPtCloud& curve1, const CObjPtCloud& curve2, CObjTriMesh& result,
                           float searchRadius, float deletionRadius);
    // Seeds are a stack; growth runs only through edge neighbours tagged 0.
    void GrowClipRegion(CObjTriMesh& mesh, std::vector<class CORVAMeshTri*>& seeds, float deletionRadius2,
                        const CObjPtCloud& projected);
    bool IsTriangleNearCurve(const CObjTriMesh& mesh, const class CORVAMeshTri& triangle, float deletionRadius2,
                             const CObjPtCloud& projected);

    // ---- joining border loops and closing holes (CTovak_GlueBorders.cpp) ----
    // Loop lists hold the clouds of CORVAMeshFunc::GetMeshBoundaries and own
    // them: a routine that removes a loop from a list deletes it.
    int JoinAndCloseBorders(CObjTriMesh& meshA, CObjTriMesh* meshB, CObjTriMesh& piece, CObjTriMesh& result);
    int BridgeTwoBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops);
    int BridgeThreeBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops);
    int BridgeFourBorders(CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& loops);
    // Appends up to two bridges (six loop points each, read as triangles);
    // 0 when at least one was found.
    int FindLoopBridges(CObjTriMesh& mesh, CObjPtCloud& loopP, CObjPtCloud& loopQ, std::vector<CORVAPt*>& bridge);
    // Distance to the nearest loop point (first of equals); loop not empty.
    float FindNearestLoopPoint(const CORVAPt& point, const CObjPtCloud& loop, int& index);
    float MeanLoopDistance(const CObjPtCloud& loopP, const CObjPtCloud& loopQ);
    void DropSmallLoops(std::vector<CObjPtCloud*>& loops);
    void OrderBorderLoops(std::vector<CObjPtCloud*>& loops);

    // ---- connector curves and patch helpers (CTovak_GlueCurves.cpp) ----
    // Leaves the index tags on a's points and -1 on b's.
    int MapPolylineAcrossBand(CObjPtCloud& a, CObjPtCloud& b, CObjPtCloud& result);
    // Outputs -1 first; -1 for an empty list.
    int ChooseValidCurves(const std::vector<CObjPtCloud>& curves, CObjTriMesh* before, CObjTriMesh* after, int& first,
                          int& second);
    // Unit direction of the least-squares line through the ring centroids.
    void GetConnectorAxis(CObjTriMesh& connector, float* direction);
    // Leaves vertex tags 0, or 4 on border vertices. Returns the list's length.
    int CollectTrianglesAtSelfIntersections(CObjTriMesh& mesh, std::vector<class CORVAMeshTri*>& triangles);
    // Patch vertices tagged 3·t + c stand for corner c of target triangle t;
    // negative tags are new vertices.
    void MergePatchIntoMesh(CObjTriMesh& target, CObjTriMesh& patch);
    // planeNormal: the normal of the plane the border is triangulated in.
    void CloseBorderWithPatch(CObjTriMesh& target, CObjPtCloud& border, const float* planeNormal);

    // ---- connector rings between two elements (CTovak_GlueRings.cpp) ----
    // The element pair mesh holds element 1's triangles first; its raster word
    // is element 1's triangle count and its triangle tags are 0; it needs its grid.
    int FindGapCrossing(CObjTriMesh& pair, const float* point, const float* direction, float* first, float* second);
    int AddGapCrossing(CObjTriMesh& pair, const float* point, const float* direction, CObjPtCloud& cloud1,
                       CObjPtCloud& cloud2);
    int GetGapPairs(CObjTriMesh& pair, const CObjPtCloud& starts, const float* direction, CObjPtCloud& pairs);
    // score is set to 1 on success.
    int GetCylinderRingPairs(const float* p, const float* q, CObjTriMesh& pair, float radius, CObjPtCloud& pairs,
                             float& score);
    int BuildCylinderBetweenPoints(const float* p, const float* q, CObjTriMesh& pair, float radius, CObjTriMesh& result,
                                   float& score);
    // The curves lie flat in the plane through centre perpendicular to axis.
    int GetOutlinePairsFromCurves(const float* centre, const float* axis, CObjTriMesh& pair, const CObjPtCloud& curve1,
                                  const CObjPtCloud& curve2, CObjPtCloud& pairs);
    bool IsTopNormalUp(const CObjTriMesh& mesh);
    // END connector section

    // BEGIN batch section
    // ---- batch glue runs and connector test cases (CTovak_GlueBatch.cpp) ----
    // Developer routines that no command reaches: files and folders come from
    // the caller or the open-file dialog. Paths use the platform separator.

    // Glues every chosen ".den" file; one file runs as one undo step
    // "Glueing" and keeps its elements for inspection when it fails.
    void GlueCaseFiles();
    // The multi-select "Import files" dialog; the chosen full paths sorted
    // bytewise. Their number, or -1 when the dialog is cancelled.
    int SelectCaseFiles(std::vector<std::string>& paths);
    // Loads, orders and glues one case file; the result of GlueBridge,
    // whose report (optional) tells the connectors' levels.
    int GlueCaseFile(const std::string& path, bool singleFile, GlueBridgeReport* report = nullptr);
    // Logs the number of self-intersection points of every chosen mesh file.
    void CountSelfIntersectionsOfFiles();
    // Writes one test-case workspace per connector whose code in the result
    // log is 8 or 9.
    void GenerateTestCases(const std::string& logPath);
    // The workspace of connector k of the case with its two neighbouring
    // units; a connector without a unit on either side writes nothing.
    void WriteConnectorTestCase(const std::string& casePath, int k, int code);
    // Every "*.ovw" of the folder, in bytewise order, through ProcessTestCase;
    // the log stays switched off afterwards.
    void ProcessTestCases(const std::string& folder);
    void ProcessTestCase(const std::string& folder, const std::string& fileName);
    void ProcessTestCaseRemeshing(const std::string& folder, const std::string& fileName);
    // The file name without folder and without extension.
    static std::string CaseBaseName(const std::string& path);
    // A result-log line split at its last colon, both sides trimmed; false
    // for a line without a colon.
    static bool SplitResultLine(const std::string& line, std::string& casePath, std::string& codes);
    // "<folder><code>_<case>_<k>.ovw" beside the case file.
    static std::string TestCasePath(const std::string& casePath, int k, int code);

    // ---- uncovering the preparation line (CTovak_GlueUncover.cpp) ----
    // The command: asks the offset, cuts a band along the covered part of the
    // line out of the mesh and adds the result "Modified". neighbourLine may
    // be null.
    void UncoverPL(CObjTriMesh* mesh, CObjPtCloud* hiddenLine, CObjPtCloud* neighbourLine);
    // direction: unit vector "up"; the band reaches 5 below the line.
    int UncoverPrepLine(CObjTriMesh& mesh, const CObjPtCloud& hiddenLine, const float* direction,
                        const CObjPtCloud* neighbourLine, float offset, CObjTriMesh& result);
    // Points of the line that a ray along -direction from them meets the mesh
    // are covered; hidden gets the part from the end of the longest uncovered
    // run round to its start. 0 (hidden empty when nothing is covered), -1
    // when everything is.
    int FindHiddenPart(CObjPtCloud& line, const float* direction, CObjTriMesh& mesh, CObjPtCloud& hidden);
    // The offset curve a * side beside every hidden point, a stopping 0.1
    // before the neighbouring line; side is to the right of the chord from
    // the first to the last hidden point, seen along -direction.
    int OffsetHiddenPart(const CObjPtCloud& hidden, float offset, const float* direction,
                         const CObjPtCloud* neighbourLine, float* side, CObjPtCloud& offsetCurve,
                         CObjPtCloud& neighbourCurve);
    // A closed band through the curves (all of one point count), read
    // cyclically, with both ends capped; ringCounts gets one count per pair.
    void LoftCurves(const std::vector<const CObjPtCloud*>& curves, std::vector<int>& ringCounts, CObjTriMesh& band);

    // ---- mesh repair command (CTovak_GlueRepairCommand.cpp) ----
    // "Repair Intersections": every selected mesh without self-intersections
    // as a result "Repaired"; meshes that cannot be repaired pass silently.
    void RepairMesh(const std::vector<CORVAObject*>& objects);
    // END batch section

    // Rejects a glued connector that intersects itself while 1; set by the
    // constructor and again by each bridge run.
    uint8_t m_bCheckSelfIntersection = 1;
};
