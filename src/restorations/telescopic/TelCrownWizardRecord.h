#pragma once
// The telescopic crown wizard's construction record (type 10): what the
// finish stores in the crown and what reopening the crown reads back, in
// one layout for both ways.
//
//   floats   the fourteen construction edits (spacing, walls, reduction);
//   ints     historyPos, adjustMode, libraryIndex, toothIndex, then the bit
//            patterns of the seven slider values;
//   bytes    bandSkipped, partialReduction, anatomicOuter;
//   points   the library crown's three axes and centre;
//   lists    the band inclinations, the bit patterns of the wall thickness;
//   clouds   seam line, inner points, band line, band profile, then the
//            wizard's nine curves; meshes the minimum wall surface, then the
//            wizard's seventeen meshes; the freeform snapshots.
// An object that did not exist is stored empty and read back as absent.

#include <memory>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CCastTelCrownWizardDlg;
class ObjectParamRecord;

namespace telcrown {

constexpr int RecordEditCount = 14;
// Spacing lateral, transitional, occlusal, additional; minimum wall general,
// margin; offset general, margin; reduction depth, occlusal, lingual,
// mesial, distal, labial.
constexpr int RecordEditIds[RecordEditCount] = {1674, 1675, 1676, 1677, 1682, 1683, 1702,
                                                1704, 1758, 1762, 1767, 1770, 1773, 1765};

struct RecordValues {
    float edits[RecordEditCount] = {};
    bool bandSkipped = false;
    bool partialReduction = true;
    bool anatomicOuter = true;
    int historyPos = 0;
    int adjustMode = 0;
    int libraryIndex = -1;
    int toothIndex = -1;
    // lateralLimit, occlusalLimit, innerAreaHeight, outerAreaHeight,
    // bandHeight, bandWidth, bandAngle.
    float sliders[7] = {};
};

// The document objects of a record, read but not yet in the document.
struct LoadedObjects {
    LoadedObjects();
    std::unique_ptr<CObjPtCloud> zoneLine1, zoneLine2, marginLine, innerLimitCurve, outerLimitCurve, bandCurve,
        reductionAreaCurve;
    std::unique_ptr<CObjTriMesh> innerCrown, drawCap, minWall, outerCrown, libraryCrown, lingualBand, finalCrown,
        freeFormedCrown, reducedCrown, reductionAreaDisplay, transpaHull;
};

// Reads the record into `values`, `objects` and the wizard's embedded
// geometry (construction object included). False, with the wizard and the
// objects untouched, when the record is of another type or does not read.
bool LoadRecord(const ObjectParamRecord& record, CCastTelCrownWizardDlg& wizard, RecordValues& values,
                LoadedObjects& objects);
// Writes the wizard's state (its values, embedded geometry and the objects
// it holds) into the record.
void StoreRecord(ObjectParamRecord& record, const CCastTelCrownWizardDlg& wizard, const RecordValues& values);

}   // namespace telcrown
