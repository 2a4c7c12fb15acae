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

    // ---- Polyline sections, band profile and band mesh (CCastTelCrown_Polyline.cpp) ----

    // ---- Distance fields (CCastTelCrown_Distances.cpp) ----

    // ---- Reduction offsets and the reduced surface (CCastTelCrown_Offsets.cpp) ----

    // ---- Inner crown, minimum wall and offset crown (CCastTelCrown_Shells.cpp) ----

    // ---- Lingual band and the finished offset crown (CCastTelCrown_Band.cpp) ----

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
