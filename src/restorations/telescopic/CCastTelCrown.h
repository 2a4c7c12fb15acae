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

    // ---- Polyline sections, band profile and band mesh (CCastTelCrown_Polyline.cpp) ----

    // ---- Distance fields (CCastTelCrown_Distances.cpp) ----

    // ---- Reduction offsets and the reduced surface (CCastTelCrown_Offsets.cpp) ----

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
    // field BuildMinWallThickness filled for the same inner crown); the
    // offset surface stays open, the crown is it closed to the inner crown.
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
