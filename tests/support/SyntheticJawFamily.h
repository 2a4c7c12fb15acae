#pragma once
// A family of synthetic scanned jaws of the kinds a dental laboratory sends:
// upper jaws with a palate and lower jaws with a tongue space; edentulous,
// dentate and partial (gaps whose neighbours tip into them); crowns on necks
// narrower than the crowns (cervical undercuts); an implant post in a gap that
// leaves a slot under 1 mm wide beside a tooth; tilted 5-25° off +z.
//
// Each jaw is composed as a signed distance field (arch ridge on a plaster
// base, palate, crowns on necks, post), meshed by marching tetrahedra on a
// regular grid, its vertices projected onto the zero level and relaxed along
// the surface, and left open along the base's lower edge. Scanner-like: one
// border, outward orientation, every vertex distinct, about 0.01 mm noise.
// The same spec gives the same mesh bit for bit, on any number of threads.
//
// Needs only the objects library, so the benchmarks compile it too.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

enum class JawArch {
    Upper,   // with a palate; the tray's contour crosses the back of the palate
    Lower,   // with a tongue space; the contour runs along both folds
};

enum class Dentition { Edentulous, Dentate, Partial };

// An implant post standing in a gap, off its middle towards one neighbour
// so that a slot of `slotWidth` stays between the post and that tooth over
// the 5 mm above its neck.
struct ImplantPostSpec {
    bool present = false;
    float diameter = 4.0f;     // 3.5-5 mm
    float height = 8.0f;       // above the gingiva, 7-10 mm (the slot's 5 mm need 7)
    float tiltDeg = 10.0f;     // off the jaw's axis, 0-20°, towards the cheek or the tongue
    float slotWidth = 0.75f;   // the slot's widest, 0.5-1.0 mm
};

struct JawSpec {
    JawArch arch = JawArch::Upper;
    Dentition dentition = Dentition::Dentate;
    bool cervicalUndercuts = true;
    // Partial jaws: the missing teeth (0-13, from the right end of the arch
    // over the front to the left end); empty: two gaps chosen by the seed.
    std::vector<int> missingTeeth;
    // The post stands in the gap of missing tooth `postGap` (one of
    // missingTeeth, a molar or premolar next to a standing premolar or canine).
    ImplantPostSpec post;
    int postGap = -1;
    // The whole jaw leans this far off +z (5-25°), about a horizontal axis
    // the seed turns.
    float tiltDeg = 12.0f;
    // About this many triangles (within some per cent); a jaw with a post
    // takes a cell fine enough for its slot, so it can have more.
    int triangles = 40000;
    uint32_t seed = 1u;

    // Places that are hard for a tray; each is off by default, and a jaw
    // without them is the same as before, bit for bit.
    //
    // Every neighbour of a gap leans exactly this far into it (6-12°; 0: the
    // seed's 7-13°), opening a V-notch towards its other neighbour.
    float gapLeanDeg = 0.0f;
    // The standing teeth `spacedAfter` and spacedAfter + 1 stand
    // `crownSpacing` apart at mid-crown height (-1: they touch): both crowns
    // narrowed on the side they face each other.
    int spacedAfter = -1;
    float crownSpacing = 2.0f;
    // The outer (vestibular) wall from the base to 2 mm above the contour
    // leans only `flankDeg` off the axis (0: the usual sloping flank).
    float flankDeg = 0.0f;
    // The contour raised along the walls (mm), and its points slid along it
    // by this fraction of their spacing (0-1).
    float contourLift = 0.0f;
    float contourPhase = 0.0f;
};

// A narrow place between two crowns (in the jaw's final frame): points in
// its middle every 0.25 mm down the jaw's axis from the opening (1.2 mm
// under the lower crown's top, where its rounding begins) to the bottom, and
// the direction across it (along the arch, from the first crown to the
// second). The width is measured on the composed surface across the
// opening, the depth from the opening down to where it narrows to 0.2 mm;
// for two spaced crowns the single point lies at mid-crown height and the
// depth is 0.
struct JawNotch {
    std::vector<std::array<float, 3>> middle;
    std::array<float, 3> across{};
    float width = 0.0f;
    float depth = 0.0f;
    int first = -1, second = -1;   // the crowns' positions, 0-13
};

// A steep flank: points on the outer wall 1 mm under the contour and the
// outward direction at each (across the axis).
struct JawFlank {
    std::vector<std::array<float, 3>> at;
    std::vector<std::array<float, 3>> outward;
};

// Where the slot beside the post lies (all in the jaw's final, tilted
// frame): every 0.5 mm from where the tooth's crown reaches its full width
// up over `depth`, a point in the middle of the slot, and the direction
// across it (from the post to the tooth). `width` is the designed widest.
struct JawSlot {
    std::vector<std::array<float, 3>> middle;
    std::array<float, 3> across{};
    float width = 0.0f;
    float depth = 0.0f;
};

// A standing tooth: the point of its crown's surface over the middle of its
// neck along the jaw's axis, in the jaw's final frame.
enum class CrownKind { Molar, Premolar, Canine, Incisor };
struct JawCrown {
    std::array<float, 3> top{};
    CrownKind kind = CrownKind::Molar;
    int position = 0;   // 0-13, from the right end of the arch over the front to the left end
};

struct SyntheticJawModel {
    CObjTriMesh mesh;
    // A closed curve on the surface around what the tray covers: for an upper
    // jaw along the outer fold and across the back of the palate, for a lower
    // jaw along the outer and the inner fold. Counter-clockwise seen along
    // the axis; normals along -axis.
    CObjPtCloud contour;
    // The direction the jaw's teeth point to (the insertion axis).
    std::array<float, 3> axis{0.0f, 0.0f, 1.0f};
    // The mesher's grid cell (mm).
    float cell = 0.0f;
    // Only with a post.
    JawSlot slot;
    // The standing teeth along the arch (none on an edentulous jaw).
    std::vector<JawCrown> crowns;
    // Over the middle of each arch position (0-13), the first surface point
    // down the jaw's axis: on the crown where the tooth stands (its top,
    // unless spaced), else the gingiva. In the jaw's final frame.
    std::array<std::array<float, 3>, 14> archTops{};
    // With gapLeanDeg: the V-notch beside each leaning crown.
    std::vector<JawNotch> notches;
    // With spacedAfter: the space between the two crowns.
    JawNotch spacing;
    // With flankDeg.
    JawFlank flank;
};

// The jaw, its contour (`contourPoints` points, at least 16) and its axis.
SyntheticJawModel MakeJaw(const JawSpec& spec, int contourPoints = 2000);

// The family's members at small, CI-friendly sizes.
struct JawFamilyMember {
    std::string name;
    JawSpec spec;
};
const std::vector<JawFamilyMember>& JawFamily();

// Jaws with the hard places: a post 0.5 and 1.0 mm from a crown wall (the
// narrow slot needs a fine cell: about 580 k triangles, the wide one 215 k),
// V-notches between crowns and two crowns 2 mm apart (100-120 k, fine
// enough for them), an edentulous jaw whose scan (12 k) is coarser than its
// work model, and steep outer flanks under the contour (30 k).
const std::vector<JawFamilyMember>& HardJawFamily();

// The partial upper jaw with an implant post at about 250 k triangles (a
// 0.3 mm edge), for the benchmarks.
JawSpec LargePartialJaw();

}   // namespace orvena::test
