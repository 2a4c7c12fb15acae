#pragma once
// The construction object of the telescopic crown wizard: the state that
// several construction steps share (the lingual band, the seam and inner
// points of the joined crown, the minimum wall surface, the library crown's
// frame) and every geometric step from a prepared tooth and its margin line
// to a finished crown. The wizard embeds one by value; the test tools create
// their own. Meshes and clouds handed to an operation belong to the caller.
// Operations return 0 on success and -1 on failure unless said otherwise.
// Lengths are millimetres, angles radians; Z is the insertion axis.

#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CCastTelCrown : public CORVABase {
public:
    CCastTelCrown();
    ~CCastTelCrown() override;
    CCastTelCrown(const CCastTelCrown&) = delete;
    CCastTelCrown& operator=(const CCastTelCrown&) = delete;

    // ---- Zone lines (CCastTelCrown_Zones.cpp) ----
    // Splits the model at the margin line and derives the two zone lines. The
    // margin line is replaced by its projection onto the model as soon as the
    // cut succeeds, also when a later step fails. Shows the wait cursor and
    // sets the active view's cursor state to 2, which the caller resets.
    int GenerateAreas(CObjTriMesh& model, CObjPtCloud& marginLine, CObjTriMesh& preparation, CObjTriMesh& baseBody,
                      CObjPtCloud& occlusalLine, CObjPtCloud& lateralLine, float& lateralHeight);
    // The part enclosed by the margin line (refined to edges of 0.25) and the
    // rest of the model with its holes closed. The model's triangle tags end 0.
    int CutPreparation(CObjTriMesh& model, const CObjPtCloud& marginLine, CObjTriMesh& preparation,
                       CObjTriMesh& baseBody, CObjPtCloud& projectedLine);
    // The rim of the part of the preparation that faces +Z (within 60
    // degrees), smoothed and laid onto it. Triangle tags end -1 (steep) or 0.
    int FindOcclusalLine(CObjTriMesh& preparation, CObjPtCloud& zoneLine);
    // The line traced at |distance| across the mesh; a positive distance goes
    // to the left of the line seen from the side the normals face (inward
    // for a counter-clockwise margin line). |distance| < 0.001 copies it.
    // The mesh's triangle tags are kept; `out` is replaced on success and
    // left as it was on failure.
    int OffsetLineOnMesh(CObjTriMesh& mesh, const CObjPtCloud& line, float distance, CObjPtCloud& out);
    // OffsetLineOnMesh, then the result starts at the base line's start and
    // carries ten section marks.
    int BuildLimitLine(CObjTriMesh& mesh, const CObjPtCloud& baseLine, float distance, CObjPtCloud& line);
    // As BuildLimitLine into `line`; on failure `line` is left as it was.
    int RebuildLimitLine(const CObjPtCloud& baseLine, CObjTriMesh& mesh, float distance, CObjPtCloud& line);

    // ---- Polyline sections, band profile and band mesh (CCastTelCrown_Polyline.cpp) ----
    // Tags: -1 everywhere, then 0 .. count - 1 at the first point of the
    // segment in which the running length passes each multiple of the
    // closed length / count (point 0 always 0). The closing segment counts
    // in the length but is never walked, so fewer marks may be set. Nothing
    // for fewer than 2 points.
    void MarkPolylineSections(CObjPtCloud& line, int count);
    // Turns the closed line to start at the vertex nearest to where the
    // reference line's first point projects (the later one on a tie) and
    // marks ten sections. An empty line stays empty; without a reference
    // point the order stays and only the marks are set.
    void AlignPolylineStart(const CObjPtCloud& reference, CObjPtCloud& line);
    // The source line resampled at 0.2 into the profile, every tag the width
    // in thousandths (truncated), m_vBandAngle filled with the angle and the
    // drag reset. Returns 0.
    int ResampleBandProfile(const CObjPtCloud& source, float width, float angle, CObjPtCloud& profile);
    // The band direction of every profile point (its normal): horizontal and
    // across the line, tilted by atan(m_vBandAngle), then smoothed along the
    // line. Returns 0.
    int ComputeBandDirections(CObjPtCloud& profile);
    // The strip from the profile out along the directions by the widths,
    // closed down to m_BandLine. -1 (the strip kept) when the closing surface
    // cannot be meshed.
    int BuildBandMesh(const CObjPtCloud& profile, CObjTriMesh& bandMesh);
    // The rounded-profile value of a neighbourhood with value sum `sum` over
    // `count` values for the profile height `height` (>= 0): -1 for no
    // values, 0 for a zero sum or a mean below half the height, else
    // height (0.5 + sqrt(2C - C^2 - 0.75)) with C = mean / height; a mean
    // beyond 1.5 times the height, outside the profile, gives 0.
    static double RoundedProfileValue(double sum, int count, double height);

    // ---- Distance fields (CCastTelCrown_Distances.cpp) ----
    // A field holds one float per vertex of its mesh, in vertex order, in
    // millimetres; negative values are inward offsets. Each filter builds the
    // fixed-radius neighbourhoods of the vertices once and runs Jacobi passes
    // over them, so the vertex order and the thread count change nothing.
    // The three filters return -1, the field untouched, when its length is
    // not the mesh's vertex count.

    // Mean filter that pins every value of magnitude below 0.001 to exactly 0.
    // Returns 0 (passes <= 0 leave the field as it is).
    int SmoothDistances(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius);
    // height < 0: a value above its neighbourhood mean m sinks by a fifth of
    // the gap per pass, any other takes m at once. height >= 0: the rounded
    // profile of RoundedProfileOfRange; values below 0.1 height at the call
    // stay 0. Returns 0.
    int SmoothOffsets(std::vector<float>& field, CObjTriMesh& mesh, int passes, float radius, float height);
    // Fills the unset (not negative) values with the mean of their known
    // (not positive) neighbours, pass by pass up to maxPasses. Returns the
    // number of points still unset after the last pass (maxPasses <= 0: no
    // pass, the count as it stands).
    int BlurDistances(std::vector<float>& field, CObjTriMesh& mesh, int maxPasses, float radius);
    // field[i] = -max(0, |p - q| - 0.02) for the hit q of the ray from p + n
    // along -n on the target; misses (also vertices without a normal) keep
    // 0.1 and are blurred (50, 0.5). The field grows to the vertex count with
    // 0.1; its old entries stay where the ray misses. The caller builds the
    // target's triangle grid first (without one it is built at the target's
    // average edge length). Returns 0.
    int ComputeNormalDistances(CObjTriMesh& mesh, CObjTriMesh& target, std::vector<float>& field);
    // The same measurement for one point (position and unit normal):
    // max(0, |p - q| - 0.02), or -1 when the ray misses.
    float DistanceAlongNormal(const CORVAPt& point, CObjTriMesh& target);

    // Per-point kernels over the values of the neighbours [first, last) (point
    // indices into values). Mean; 0 for an empty range.
    static float MeanOfRange(const std::vector<float>& values, const int* first, const int* last);
    // Mean; -1 for an empty range.
    static float MeanOfRangeOrMinusOne(const std::vector<float>& values, const int* first, const int* last);
    // Mean of the values <= 0; 1 when there is none.
    static float MeanOfNonPositive(const std::vector<float>& values, const int* first, const int* last);
    // RoundedProfileValue of the range's sum and count.
    static float RoundedProfileOfRange(const std::vector<float>& values, const int* first, const int* last,
                                       float height);

    // ---- Reduction offsets and the reduced surface (CCastTelCrown_Offsets.cpp) ----
    // Offsets of a complete reduction: each vertex gets minus the depth its
    // surface bits select (bits 11..14 their depths, bit 15 the occlusal one;
    // the highest bit set wins, none gives 0), smoothed (10, 0.5, -1), then
    // clamped to the normal distance to "MinWallThickness". 0, or -1 when the
    // smoothing fails or the document holds no "MinWallThickness".
    int ComputeReductionOffsets(CObjTriMesh& crown, float occlusalDepth, float depth11, float depth12, float depth13,
                                float depth14, std::vector<float>& offsets);
    // Offsets of a partial reduction: vertices within 0.02 of the area mesh
    // go down by depth, but never below "MinWallThickness" (depth < 0: down
    // to it); all others keep 0. Returns 0; -1 (offsets untouched) without
    // "MinWallThickness" or for an area without triangles.
    int ComputeMinWallOffsets(CObjTriMesh& crown, CObjTriMesh& area, float depth, std::vector<float>& offsets);
    // The crown offset by the per-vertex field, its short edges collapsed and
    // stitched to "InnerCrown"; the result is emptied first. 0, or -1 when a
    // step fails (without "InnerCrown" or with a field of another length
    // the result is left as it was).
    int OffsetAndStitch(CObjTriMesh& crown, CObjTriMesh& result, std::vector<float>& offsets);
    // Minus the depth the tag's surface bits select; depths in the order
    // bit 11, 12, 13, 14, 15 (occlusal).
    static float SurfaceBitOffset(int tag, const float depths[5]);

    // ---- Inner crown, minimum wall and offset crown (CCastTelCrown_Shells.cpp) ----

    // The preparation part moved outward by a spacing per zone (occlusal
    // inside the occlusal zone line, transitional down to the lateral zone
    // line, lateral down to the margin), each plus the additional spacing,
    // blended across the zone borders. The cap display is the preparation with
    // its zero-spacing region standing 0.01 proud.
    int BuildInnerCrown(CObjTriMesh& prep, const CObjPtCloud& occlusalLine, const CObjPtCloud& lateralLine,
                        float lateralSpacing, float transitionalSpacing, float occlusalSpacing, float additionalSpacing,
                        CObjTriMesh& innerCrown, CObjTriMesh& capDisplay);
    // The inner crown moved outward by the general thickness above the area
    // limit line and by the margin area thickness below it (never under
    // 0.05), closed to the inner crown. Fills the thickness field (one value
    // per inner crown vertex), the open surface's rim and m_MinWallMesh.
    int BuildMinWallThickness(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                              float marginThickness, std::vector<float>& thicknessField, CObjPtCloud& borderLine,
                              CObjTriMesh& surface);
    // As BuildMinWallThickness but never thinner than minThickness (the
    // field BuildMinWallThickness filled for the same inner crown; -1 for a
    // field of another length); the offset surface stays open, the crown is
    // that surface closed to the inner crown.
    int BuildOffsetCrown(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                         float marginThickness, const std::vector<float>& minThickness, CObjPtCloud& borderLine,
                         CObjTriMesh& offsetSurface, CObjTriMesh& crown);
    // crown minus the base body; the Boolean's result code (negative: failed).
    int SubtractBase(CObjTriMesh& baseBody, CObjTriMesh& crown, CObjTriMesh& result);
    // The minimum wall's and the offset crown's thickness per inner crown
    // vertex by the side of the limit line it lies on, smoothed. 0, or -1 when the clip fails.
    int WallThicknessField(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                           float marginThickness, std::vector<float>& field);

    // ---- Lingual band and the finished offset crown (CCastTelCrown_Band.cpp) ----

    // Traces the band line at the height above the base curve (the offset
    // surface's rim) on the crown surface and builds the band profile,
    // directions and mesh with one width and angle.
    int BuildLingualBand(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float width, float angle,
                         float height, CObjPtCloud& bandLine, CObjTriMesh& bandMesh);
    // As BuildLingualBand at a new height (at least 0.001); the band line is
    // left as it was when the trace fails. m_BandLine is kept.
    int RebuildLingualBand(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float width, float angle,
                           float height, CObjPtCloud& bandLine, CObjTriMesh& bandMesh);
    // A new profile along the band line with one width and angle; with
    // keepAdjustments each new point takes the width and inclination of the
    // nearest old profile point.
    int ReshapeLingualBand(const CObjPtCloud& bandLine, float width, float angle, CObjTriMesh& bandMesh,
                           bool keepAdjustments);
    // Changes width and inclination around the profile point nearest to the
    // picked point, falling off over ten points on each side.
    void AdjustBandWidthAndAngle(const float* picked, float widthChange, float angleChange, CObjTriMesh& bandMesh);
    // Cuts a gap into the band from the profile point nearest to the picked
    // point along the accumulated drag length (negative: backward).
    void AdjustBandSegment(const float* picked, float dragLength, CObjTriMesh& bandMesh);
    // The finished crown: the offset surface above the band profile extruded
    // along the band, joined to the inner crown (a working copy it extends),
    // minus the base body. bandMesh is not read.
    int BuildCrownWithBand(CObjTriMesh& baseBody, CObjTriMesh& innerCrown, CObjTriMesh& offsetSurface,
                           const CObjTriMesh& bandMesh, CObjTriMesh& crown);
    // The band line traced at the height on the crown surface and turned to
    // start where the base curve does; the band from it (profile,
    // directions, mesh) with one width and angle.
    int TraceBandLine(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float height, CObjPtCloud& bandLine);
    int BuildBandFromLine(const CObjPtCloud& bandLine, float width, float angle, CObjTriMesh& bandMesh);

    // ---- Library crown loading, placement and drag rotation (CCastTelCrown_Library.cpp) ----

    // Axis modes of the library crown adjustments: along or about m_LibAxis2,
    // m_LibAxis1, m_LibAxis3, or free.
    static constexpr int LibAxisMode2 = 0;
    static constexpr int LibAxisMode1 = 1;
    static constexpr int LibAxisMode3 = 2;
    static constexpr int LibAxisFree = 3;
    // Loads the ".lit" or ".ois" entry of the built-in geometry package into
    // the crown (emptied first), centres it on the target and turns it about
    // the vertical so that its y axis becomes (sin a, cos a, 0) for the angle
    // in whole degrees; the library frame becomes the placed crown's. -1
    // (crown empty, frame kept) when the entry cannot be read or holds no
    // triangles.
    int LoadLibraryCrown(const std::string& entryName, int angleDegrees, CORVAObject& target, CObjTriMesh& crown);
    // Scales the crown in its own frame by the factor along the mode's axis
    // (all three for the free mode); normals stay. Other modes do nothing.
    void ScaleLibraryCrown(CObjTriMesh& crown, float factor, int axisMode);
    // Turns the crown by a mouse drag from (xStart, yStart) to (x, y) in the
    // client pixels of m_pView: about the mode's axis through the centre, or
    // for the free mode about the screen axis across the drag.
    void RotateLibraryCrown(CObjTriMesh& crown, int x, int xStart, int y, int yStart, int axisMode);
    // Moves the crown by a drag between two world points, along the mode's
    // axis or freely, at "AlignFactor" times the mouse's speed.
    void MoveLibraryCrown(CObjTriMesh& crown, const float start[3], const float current[3], int axisMode);
    // The turn about the axis through m_LibCenter that a mouse movement
    // (dx, dy) from the client point (x0, y0) of m_pView asks for. Without a
    // view, or for a view without area, the identity.
    void ComputeDragRotation(int dx, int dy, int x0, int y0, const float axis[3], CORVAQTrafo& trafo) const;
    // Applies the transform to the crown and carries the frame along: the
    // centre for a move, the axes for a turn about the centre.
    void TransformLibraryCrown(CObjTriMesh& crown, const CORVAQTrafo& trafo, bool move);
    // The frame axis an axis mode moves along or turns about; null for the
    // free mode and unknown modes.
    const float* LibAxisOfMode(int axisMode) const;

    // ---- Trimming and selection helpers (CCastTelCrown_Trim.cpp) ----

    // Keeps the triangles whose tag has bit 0 set, then removes those whose
    // three vertices each lie within 1 of the curve (resampled to 100
    // points) or less than 0.5 above their nearest curve point, so that a
    // gap opens between the crown and the curve. Triangle and vertex tags
    // are rewritten.
    void TrimAtCurve(CObjTriMesh& mesh, const CObjPtCloud& curve);
    // Appends the vertices of the mesh that have a point of the cloud within
    // the distance.
    void CollectVerticesNearCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float distance,
                                  std::vector<CORVAPt*>& vertices);
    // Replaces the list by the vertices (in vertex order) of the regions of
    // the given radius around the triangles of the vertices nearest to the
    // curve points, leaving out those within 0.2 of the excluded cloud. All
    // vertex and triangle tags of the mesh become 1.
    void CollectRegionAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjPtCloud& excluded, float radius,
                                 std::vector<CORVAPt*>& vertices);
    // 0 when the point lies nearest to a, 1 when nearest to b, 2 otherwise,
    // by the distance to the nearest triangle within 0.02 (10000 without
    // one); a tie of a and b counts for b, any tie with c for c.
    int ClassifyZone(const float* point, CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& c);
    // 1 when b's distance (as ClassifyZone measures it) is at most a's, else 0.
    int IsNearerToSecond(const float* point, CObjTriMesh& a, CObjTriMesh& b);
    // Moves every vertex that lies at most 0.5 inside the other mesh along
    // its normal onto that surface, plus 0.01.
    void SnapAlongNormals(CObjTriMesh& mesh, CObjTriMesh& other);
    // Each target vertex takes the tag of the nearest mesh vertex within 2;
    // the others keep theirs.
    void CopyNearestVertexTags(CObjTriMesh& mesh, CObjTriMesh& target);
    // The points raised by the height in z, with zero normals, the default
    // colour and tag 0. Returns 0.
    int CopyPointsRaised(const CObjPtCloud& cloud, float height, CObjPtCloud& out);

    // ---- Border bands and skirts (CCastTelCrown_Borders.cpp) ----

    // The source extended by a band from its longest border to the curve's
    // planar offset by 0.01; fills m_SeamLine (the offset curve) and
    // m_InnerPoints (every vertex of the result). -1 also when the offset
    // gives more or fewer than one polyline.
    int ExtendToOffsetCurve(const CObjTriMesh& source, const CObjPtCloud& curve, CObjTriMesh& result);
    // Grows the mesh by a band about one edge length of the other mesh wide,
    // following the surface that connects the two borders, with as many
    // points on its new border as on the old one.
    int AddBandTowardsBorder(CObjTriMesh& mesh, CObjTriMesh& other);
    // The source with its border pulled 0.05 inward along the smoothed
    // border normals and a skirt 0.5 straight down from there.
    int AddBorderSkirt(const CObjTriMesh& source, CObjTriMesh& result);
    // The source with a skirt 1.5 long along its optimal insertion direction,
    // widened by 0.1 at its foot; the plain copy when the skirt cannot be
    // built.
    void AddBaseExtension(const CObjTriMesh& source, CObjTriMesh& result);

    // ---- Anatomic crown (CCastTelCrown_Anatomic.cpp) ----

    // The placed library crown trimmed above the border line of the minimum
    // wall surface, joined to the inner crown and tagged by region.
    int BuildAnatomicCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, const CObjPtCloud& borderLine,
                           CObjTriMesh& crown);
    // The library crown cut by a horizontal plane at the given percentage of
    // its height, the upper part joined to the inner crown.
    int CutLibraryCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, int heightPercent,
                        const CObjPtCloud& borderLine, CObjTriMesh& crown);
    // The inner crown extended to the border line's offset, stitched to the
    // trimmed library crown, the seam smoothed, the wall ensured against
    // m_MinWallMesh. Fills m_SeamLine and m_InnerPoints; the crown is written
    // only on success.
    int JoinLibraryCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, const CObjPtCloud& borderLine,
                         CObjTriMesh& crown);
    // The crown united with the skirted minimum wall surface (open at its
    // rim), the seam remeshed and smoothed outward only, so that no wall is
    // thinner than the minimum wall. A crown that meets the skirt only below
    // the wall stays as it is. 0, or the failing step's nonzero code with the
    // crown unchanged.
    int EnsureWallThickness(CObjTriMesh& crown, CObjTriMesh& minWall);
    // The minimum wall surface as EnsureWallThickness needs it: open at its
    // rim. The document keeps it closed to the inner crown (the wizard's
    // surface); its open part is then cut at the rim line ("WTPL"). An open
    // mesh is taken as it is. 0, or -1 when the rim does not part the surface.
    static int OpenMinimumWall(const CObjTriMesh& surface, const CObjPtCloud& rimLine, CObjTriMesh& open);
    // Vertex tags: 1 on the seam line, 0 on the inner crown part, else the tag
    // of the nearest tag source vertex within 5; others keep theirs. Returns 0.
    int TransferRegionTags(CObjTriMesh& crown, const CObjPtCloud& innerPoints, const CObjPtCloud& seamLine,
                           const CObjTriMesh& tagSource);
    // Document command: "Anatomic Crown" from "LibCrown" (or "LibCrownCap",
    // joined untrimmed and untagged), "InnerCrown", "MinWallThickness" (open,
    // or closed to the inner crown as the wizard keeps it: then its part
    // beyond the rim "WTPL") and "WTPL", as one undo step; on failure a
    // message and the document as it was.
    void GenerateAnatomicCrown(bool bWithCap);

    // ---- Anatomic reduction and the gap body (CCastTelCrown_Reduction.cpp) ----

    // The part of the crown region enclosed by the curve (or the rest, the
    // one whose lowest point lies higher; the rest on a tie); the curve
    // becomes its projection; the display copy is the area lifted 0.01 along
    // the normals. -1, with curve and outputs unchanged, when the clip fails
    // or leaves no area.
    int DefineReductionArea(CObjTriMesh& crownRegion, CObjPtCloud& curve, CObjTriMesh& area, CObjTriMesh& displayCopy);
    // The crown region lowered inside the area by depth (-1: down to the
    // minimum wall) into the reduced crown, joined to "InnerCrown". -1, the
    // reduced crown unchanged, on a failing step, an empty area, or without
    // "MinWallThickness" or "InnerCrown" in the document.
    int ReduceByDepth(CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, CObjTriMesh& area, float depth);
    // The whole crown region lowered by five depths selected by the surface
    // bits of the vertex tags: occlusal, then bits 11 to 14; the refusals as
    // ReduceByDepth's. Logs its stages' stopwatches.
    int ReduceByDirections(CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, float occlusalDepth, float depth11,
                           float depth12, float depth13, float depth14);
    // The minimum wall mesh moved 0.008 inward; the gap body is the inner
    // crown extended downward at its border and closed. Returns 0.
    int ShrinkAndClose(CObjTriMesh& minWall, const CObjTriMesh& innerCrown, CObjTriMesh& gapBody);
    // Document command: "RedCrown" reduced inside "Area" down to the minimum
    // wall, as one undo step; on failure a message and the document as it was.
    void GenerateAnatomicReduction();

    // Largest lingual band width the drag adjustment may reach (the wizard
    // sets 3 times the entered width) and the band inclination's limits.
    float m_fBandMaxWidth = 0.0f;
    float m_fBandMaxAngle = 0.0f;
    float m_fBandMinAngle = 0.0f;
    // One inclination per point of m_BandProfile: the band direction there is
    // tilted upward by atan of the value.
    std::vector<float> m_vBandAngle;
    // The minimum wall surface's border offset by 0.01 in its plane: where the
    // inner crown, extended by a band, ends and the library crown is joined.
    CObjPtCloud m_SeamLine;
    // Every vertex of the inner crown extended to m_SeamLine.
    CObjPtCloud m_InnerPoints;
    // The minimum wall surface the wall of anatomic crowns is ensured against.
    CObjTriMesh m_MinWallMesh;
    // The library crown's frame (unit axes) and centre.
    float m_LibAxis1[3] = {1.0f, 0.0f, 0.0f};
    float m_LibAxis2[3] = {0.0f, 1.0f, 0.0f};
    float m_LibAxis3[3] = {0.0f, 0.0f, 1.0f};
    float m_LibCenter[3] = {0.0f, 0.0f, 0.0f};
    // The lingual band's base curve, resampled at 0.2 and reversed, and its
    // profile: position on the base line, normal = band direction, tag =
    // width in thousandths of a millimetre.
    CObjPtCloud m_BandLine;
    CObjPtCloud m_BandProfile;
    // The band profile point where the current segment drag began (-1: none),
    // the signed length dragged since, and the widths saved at its start.
    int m_nDragIndex = -1;
    float m_fDragLength = 0.0f;
    std::vector<float> m_vSavedWidth;
};
