/*
 * Packs the wizard's state into one flat set of arrays and unpacks it again, with position in the
 * array as the only key. StoreRecord lines up references to the live geometry and hands them to
 * the record in a single call. LoadRecord fills arrays of the same layout, checks that the crown
 * can be edited, and only then changes the wizard and the values. The two functions mirror each
 * other slot by slot, so a change of order or count in one needs the same change in the other.
 */
#include "restorations/telescopic/TelCrownWizardRecord.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "objects/ObjectParamRecord.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"

namespace telcrown {

namespace {

// LoadRecord compares this with the record's m_nType before it reads anything, since the arrays
// below fit this layout alone.
constexpr int kRecordType = 10;

// Stands in for an object the wizard does not hold, so that its slot in the array is still filled
// and the later slots keep their positions. The empty object is one static per type: several slots
// may point to the same one, and it is const because they share it.
template <class T>
const T* OrEmpty(const T* object)
{
    static const T empty;
    return object ? object : &empty;
}

}   // namespace

// Creates all objects up front, empty, because LoadRecord passes their raw pointers on as read
// targets and later asks some for their triangle count without testing for null.
LoadedObjects::LoadedObjects()
    : zoneLine1(std::make_unique<CObjPtCloud>()),
      zoneLine2(std::make_unique<CObjPtCloud>()),
      marginLine(std::make_unique<CObjPtCloud>()),
      innerLimitCurve(std::make_unique<CObjPtCloud>()),
      outerLimitCurve(std::make_unique<CObjPtCloud>()),
      bandCurve(std::make_unique<CObjPtCloud>()),
      reductionAreaCurve(std::make_unique<CObjPtCloud>()),
      innerCrown(std::make_unique<CObjTriMesh>()),
      drawCap(std::make_unique<CObjTriMesh>()),
      minWall(std::make_unique<CObjTriMesh>()),
      outerCrown(std::make_unique<CObjTriMesh>()),
      libraryCrown(std::make_unique<CObjTriMesh>()),
      lingualBand(std::make_unique<CObjTriMesh>()),
      finalCrown(std::make_unique<CObjTriMesh>()),
      freeFormedCrown(std::make_unique<CObjTriMesh>()),
      reducedCrown(std::make_unique<CObjTriMesh>()),
      reductionAreaDisplay(std::make_unique<CObjTriMesh>()),
      transpaHull(std::make_unique<CObjTriMesh>())
{
}

// Leaves the wizard unchanged. The geometry is passed by pointer, so the wizard's objects must
// stay alive and unmoved until the call at the end returns.
void StoreRecord(ObjectParamRecord& record, const CCastTelCrownWizardDlg& w, const RecordValues& values)
{
    // Slots 0 to 3 are plain integers, slots 4 to 10 the sliders. A slider travels as its bit
    // pattern, not as a rounded number: 0.5f is stored as 0x3F000000 and comes back as exactly
    // 0.5f.
    int32_t ints[11] = {values.historyPos, values.adjustMode, values.libraryIndex, values.toothIndex};
    for (int k = 0; k < 7; ++k)
        ints[4 + k] = std::bit_cast<int32_t>(values.sliders[k]);
    // Each flag is written as 0 or 1; LoadRecord takes any nonzero byte as true.
    const uint8_t bytes[3] = {static_cast<uint8_t>(values.bandSkipped ? 1 : 0),
                              static_cast<uint8_t>(values.partialReduction ? 1 : 0),
                              static_cast<uint8_t>(values.anatomicOuter ? 1 : 0)};
    const CCastTelCrown& c = w.crown;
    // Three vectors and a point laid end to end: the axes at 0, 3 and 6, the centre at 9. The y of
    // the second axis, for example, is points[4].
    float points[12];
    for (int k = 0; k < 3; ++k) {
        points[k] = c.m_LibAxis1[k];
        points[3 + k] = c.m_LibAxis2[k];
        points[6 + k] = c.m_LibAxis3[k];
        points[9 + k] = c.m_LibCenter[k];
    }
    // The list slot holds integers, so the floats go in as bit patterns here too; a numeric cast
    // would cut 0.35 down to 0.
    std::vector<int32_t> thickness;
    thickness.reserve(w.wallThickness.size());
    for (float t : w.wallThickness)
        thickness.push_back(std::bit_cast<int32_t>(t));
    // The order is part of the stored layout and must match the clouds array in LoadRecord. Two
    // entries exchanged on one side would still compile and load, but each curve would end up in
    // the other's place.
    const CObjPtCloud* const clouds[13] = {&c.m_SeamLine,
                                           &c.m_InnerPoints,
                                           &c.m_BandLine,
                                           &c.m_BandProfile,
                                           OrEmpty(w.zoneLine1),
                                           OrEmpty(w.zoneLine2),
                                           OrEmpty(w.marginLine),
                                           &w.zoneLine1Base,
                                           OrEmpty(w.innerLimitCurve),
                                           OrEmpty(w.outerLimitCurve),
                                           &w.borderCurve,
                                           OrEmpty(w.bandCurve),
                                           OrEmpty(w.reductionAreaCurve)};
    // Embedded meshes are passed by address, while those the wizard holds by pointer go through
    // OrEmpty because they may be null. The order must match the meshes array in LoadRecord.
    const CObjTriMesh* const meshes[18] = {&c.m_MinWallMesh,
                                           &w.preparationPart,
                                           OrEmpty(w.innerCrown),
                                           OrEmpty(w.drawCap),
                                           OrEmpty(w.minWall),
                                           OrEmpty(w.outerCrown),
                                           OrEmpty(w.libraryCrown),
                                           OrEmpty(w.lingualBand),
                                           &w.offsetSurface,
                                           OrEmpty(w.finalCrown),
                                           OrEmpty(w.freeFormedCrown),
                                           OrEmpty(w.reducedCrown),
                                           OrEmpty(w.reductionAreaDisplay),
                                           &w.freeformRegion,
                                           &w.reductionArea,
                                           OrEmpty(w.transpaHull),
                                           &w.innerCrownCopy,
                                           &w.baseBody};
    // Borrowed pointers into freeformHistory, oldest index first; the vector must not grow or
    // shrink before the store call has used them.
    std::vector<const CObjTriMesh*> history;
    history.reserve(w.freeformHistory.size());
    for (const CObjTriMesh& snapshot : w.freeformHistory)
        history.push_back(&snapshot);
    record.StoreTelescopicCrown(values.edits, ints, bytes, points, c.m_vBandAngle, thickness, clouds, meshes, history);
}

// Works in three stages: read, check, commit. The values and the wizard are assigned only after
// the last return of false, so a refused record changes neither of them.
bool LoadRecord(const ObjectParamRecord& record, CCastTelCrownWizardDlg& w, RecordValues& values, LoadedObjects& o)
{
    if (record.m_nType != kRecordType)
        return false;
    // Read into scratch first: a record that does not read leaves the
    // wizard as it was.
    CCastTelCrown c;
    CObjPtCloud zoneLine1Base, borderCurve;
    CObjTriMesh preparation, offsetSurface, freeformRegion, reductionArea, innerCopy, baseBody;
    float edits[RecordEditCount];
    int32_t ints[11];
    uint8_t bytes[3];
    float points[12];
    std::vector<float> bandAngle;
    std::vector<int32_t> thickness;
    ObjectParamRecord::MeshList history;
    // Same order as in StoreRecord. Slots for document objects point straight into o, the
    // remaining ones at locals that are copied into the wizard at the end.
    CObjPtCloud* const clouds[13] = {&c.m_SeamLine,
                                     &c.m_InnerPoints,
                                     &c.m_BandLine,
                                     &c.m_BandProfile,
                                     o.zoneLine1.get(),
                                     o.zoneLine2.get(),
                                     o.marginLine.get(),
                                     &zoneLine1Base,
                                     o.innerLimitCurve.get(),
                                     o.outerLimitCurve.get(),
                                     &borderCurve,
                                     o.bandCurve.get(),
                                     o.reductionAreaCurve.get()};
    CObjTriMesh* const meshes[18] = {&c.m_MinWallMesh,
                                     &preparation,
                                     o.innerCrown.get(),
                                     o.drawCap.get(),
                                     o.minWall.get(),
                                     o.outerCrown.get(),
                                     o.libraryCrown.get(),
                                     o.lingualBand.get(),
                                     &offsetSurface,
                                     o.finalCrown.get(),
                                     o.freeFormedCrown.get(),
                                     o.reducedCrown.get(),
                                     o.reductionAreaDisplay.get(),
                                     &freeformRegion,
                                     &reductionArea,
                                     o.transpaHull.get(),
                                     &innerCopy,
                                     &baseBody};
    // A negative result means the record could not be read.
    if (record.LoadTelescopicCrown(edits, ints, bytes, points, &bandAngle, &thickness, clouds, meshes, &history) < 0)
        return false;
    // A crown without its inner crown, minimum wall or outer crown cannot be
    // edited: nothing of a later step would have its inputs.
    if (o.innerCrown->GetNumTriangles() == 0 || o.minWall->GetNumTriangles() == 0 ||
        o.outerCrown->GetNumTriangles() == 0 || preparation.GetNumTriangles() == 0)
        return false;

    // From here on nothing returns false, so the values and the wizard are replaced together.
    for (int k = 0; k < RecordEditCount; ++k)
        values.edits[k] = edits[k];
    values.historyPos = ints[0];
    values.adjustMode = ints[1];
    values.libraryIndex = ints[2];
    values.toothIndex = ints[3];
    // Undoes the bit_cast of StoreRecord; converting the integer by value would give huge
    // meaningless numbers.
    for (int k = 0; k < 7; ++k)
        values.sliders[k] = std::bit_cast<float>(ints[4 + k]);
    values.bandSkipped = bytes[0] != 0;
    values.partialReduction = bytes[1] != 0;
    values.anatomicOuter = bytes[2] != 0;

    // Copies only the members the record carries. Assigning c as a whole would also reset whatever
    // else the wizard's construction object holds to the defaults of a new one.
    CCastTelCrown& t = w.crown;
    t.m_vBandAngle = std::move(bandAngle);
    t.m_SeamLine = c.m_SeamLine;
    t.m_InnerPoints = c.m_InnerPoints;
    t.m_MinWallMesh = c.m_MinWallMesh;
    t.m_BandLine = c.m_BandLine;
    t.m_BandProfile = c.m_BandProfile;
    // Takes the twelve floats apart at the same offsets 0, 3, 6 and 9 at which StoreRecord put
    // them.
    for (int k = 0; k < 3; ++k) {
        t.m_LibAxis1[k] = points[k];
        t.m_LibAxis2[k] = points[3 + k];
        t.m_LibAxis3[k] = points[6 + k];
        t.m_LibCenter[k] = points[9 + k];
    }
    // Cleared first, so that reopening into a wizard with earlier thickness values replaces them
    // and does not append.
    w.wallThickness.clear();
    w.wallThickness.reserve(thickness.size());
    for (int32_t bits : thickness)
        w.wallThickness.push_back(std::bit_cast<float>(bits));
    w.zoneLine1Base = zoneLine1Base;
    w.borderCurve = borderCurve;
    w.preparationPart = preparation;
    w.offsetSurface = offsetSurface;
    w.freeformRegion = freeformRegion;
    w.reductionArea = reductionArea;
    w.innerCrownCopy = innerCopy;
    w.baseBody = baseBody;
    // Entries without a mesh are skipped, so the list can come out shorter than the stored one.
    // That is why historyPos is limited afterwards, against the rebuilt size: a stored 5 with 3
    // snapshots becomes 3, and a stored -1 becomes 0.
    w.freeformHistory.clear();
    w.freeformHistory.reserve(history.size());
    for (const auto& snapshot : history)
        if (snapshot)
            w.freeformHistory.push_back(*snapshot);
    // The position counts snapshots up to the current one.
    values.historyPos = std::max(0, std::min(values.historyPos, static_cast<int>(w.freeformHistory.size())));
    return true;
}

}   // namespace telcrown
