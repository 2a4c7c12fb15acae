#pragma once
// The axis of a tooth stump standing roughly upright (axis near +z): the
// upper part of the stump is cut by 20 horizontal planes from 50 % to 88 %
// of its height, the centre of each section's bounding rectangle is taken,
// the sections of typical size (within 20 % of the median rectangle area)
// are kept and a straight line is fitted through their centres, at most 15
// degrees away from +z.
//
// "Calc Axis" (33218) runs it on every selected cloud or mesh and adds the
// axis as a line; the stump equator calls FindAxisOfCloud directly.
//
// A stack object of one call or command; user-interface thread only.

#include <utility>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVACalcAxis : public CORVABase {
public:
    // One horizontal section: the centre of its bounding rectangle, the z of
    // its first point and the rectangle's area.
    struct AxisSection {
        float x;
        float y;
        float z;
        float area;
    };

    static constexpr int SectionCount = 20;
    static constexpr float FirstSectionHeight = 0.5f;   // of the height above min z
    static constexpr float SectionHeightStep = 0.02f;
    static constexpr float AreaTolerance = 0.2f;   // of the median area
    static constexpr float MaxTilt = 0.2617994f;   // 15 degrees
    // The added line runs from point - 20 d to point + 10 d.
    static constexpr float LineBelow = 20.0f;
    static constexpr float LineAbove = 10.0f;

    CORVACalcAxis();
    ~CORVACalcAxis() override;
    CORVACalcAxis(const CORVACalcAxis&) = delete;
    CORVACalcAxis& operator=(const CORVACalcAxis&) = delete;

    // "Calc Axis": one undo step; every cloud (kind 1) or mesh (kind 2) of the
    // list gets its axis as a line "Axis" (colour 0x80FF80, width 2) with the
    // object as its source; any other object or a failed search is named in
    // "Could not find axis in object %s" and the next object is taken.
    void CalcAxis(const std::vector<CORVAObject*>& objects);

    // The axis of a cloud from its band sections (half-width 2 x the average
    // point distance): 0 with the point (centroid of the centres used) and the
    // unit direction, -1 when none was found (outputs then unspecified).
    int FindAxisOfCloud(CObjPtCloud& cloud, float point[3], float direction[3]);
    // The same from the mesh's plane section curves; the direction is (0, 0, 1)
    // before the search starts.
    int FindAxisOfMesh(CObjTriMesh& mesh, float point[3], float direction[3]);
    // The line through the sections gathered, its direction taken upward
    // and its tilt limited: -1 without sections, without accepted ones or
    // when a line fit fails numerically.
    int FitAxisToSections(float point[3], float direction[3]);
    // The direction turned toward +z until it makes exactly MaxTilt with it
    // when it makes more (one exactly opposite is negated); else unchanged.
    void LimitTilt(const float direction[3], float out[3]) const;

    // Bounding-rectangle centre (z of the first point), width and depth of a
    // section cloud (its box recomputed): 0, or -1 for an empty cloud.
    int GetSectionCentre(CObjPtCloud& section, float centre[3], float& width, float& depth);
    // Logs the angle between +z and the direction (degrees) and the
    // direction's two angles, which it also returns.
    void LogAxisAngles(const float direction[3], float& angle, float& xAngle, float& yAngle);

    // The sections of the last search, or sections given for a fit.
    const std::vector<AxisSection>& Sections() const { return m_Sections; }
    void SetSections(std::vector<AxisSection> sections) { m_Sections = std::move(sections); }

private:
    void ResetSections();

    std::vector<AxisSection> m_Sections;
};
