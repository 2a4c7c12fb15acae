#pragma once
// The construction object of the telescopic crown wizard: the state that
// several construction steps share (the lingual band, the seam and inner
// points of the joined crown, the minimum wall surface, the library crown's
// frame) and every geometric step from a prepared tooth and its margin line
// to a finished crown. The wizard embeds one by value; the test tools create
// their own. Meshes and clouds handed to an operation belong to the caller.
// Operations return 0 on success and -1 on failure unless said otherwise.
// Lengths are millimetres, angles radians; Z is the insertion axis.

#include <vector>

#include "core/CORVABase.h"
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

    // ---- Reduction offsets and the reduced surface (CCastTelCrown_Offsets.cpp) ----

    // ---- Inner crown, minimum wall and offset crown (CCastTelCrown_Shells.cpp) ----

    // ---- Lingual band and the finished offset crown (CCastTelCrown_Band.cpp) ----

    // ---- Library crown loading, placement and drag rotation (CCastTelCrown_Library.cpp) ----

    // ---- Trimming and selection helpers (CCastTelCrown_Trim.cpp) ----

    // ---- Border bands and skirts (CCastTelCrown_Borders.cpp) ----

    // ---- Anatomic crown (CCastTelCrown_Anatomic.cpp) ----

    // ---- Anatomic reduction and the gap body (CCastTelCrown_Reduction.cpp) ----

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
