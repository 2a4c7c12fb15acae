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

    // ---- Lingual band and the finished offset crown (CCastTelCrown_Band.cpp) ----

    // ---- Library crown loading, placement and drag rotation (CCastTelCrown_Library.cpp) ----

    // ---- Trimming and selection helpers (CCastTelCrown_Trim.cpp) ----

    // ---- Border bands and skirts (CCastTelCrown_Borders.cpp) ----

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
    // trimmed library crown, the seam smoothed, the wall ensured. Fills
    // m_SeamLine and m_InnerPoints.
    int JoinLibraryCrown(CObjTriMesh& innerCrown, const CObjTriMesh& libCrown, const CObjPtCloud& borderLine,
                         CObjTriMesh& crown);
    // The crown united with the skirted minimum wall surface, the seam
    // remeshed and smoothed outward only, so that no wall is thinner than the
    // minimum wall. 0, or the failing step's nonzero code.
    int EnsureWallThickness(CObjTriMesh& crown, const CObjTriMesh& minWall);
    // Vertex tags: 1 on the seam line, 0 on the inner crown part, else the tag
    // of the nearest tag source vertex within 5; others keep theirs. Returns 0.
    int TransferRegionTags(CObjTriMesh& crown, const CObjPtCloud& innerPoints, const CObjPtCloud& seamLine,
                           const CObjTriMesh& tagSource);
    // Document command: "Anatomic Crown" from "LibCrown" (or "LibCrownCap"),
    // "InnerCrown", "MinWallThickness" and "WTPL", as one undo step; on
    // failure a message and the document as it was.
    void GenerateAnatomicCrown(bool bWithCap);

    // ---- Anatomic reduction and the gap body (CCastTelCrown_Reduction.cpp) ----

    // The part of the crown region enclosed by the curve (or the rest, the
    // one whose lowest point lies higher); the curve becomes its projection;
    // the display copy is the area lifted 0.01 along the normals.
    int DefineReductionArea(const CObjTriMesh& crownRegion, CObjPtCloud& curve, CObjTriMesh& area,
                            CObjTriMesh& displayCopy);
    // The crown region lowered inside the area by depth (-1: down to the
    // minimum wall) into the reduced crown.
    int ReduceByDepth(const CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, const CObjTriMesh& area, float depth);
    // The whole crown region lowered by five depths selected by the surface
    // bits of the vertex tags: occlusal, then bits 11 to 14.
    int ReduceByDirections(const CObjTriMesh& crownRegion, CObjTriMesh& reducedCrown, float occlusalDepth,
                           float depth11, float depth12, float depth13, float depth14);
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
