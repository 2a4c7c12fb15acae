#pragma once
// What the block-out tests share: document objects by name, the scripted
// draft-angle dialog and a small blocked-out mushroom.

#include <gtest/gtest.h>

#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastBlockOut.h"
#include "support/ToolTestSupport.h"
#include "support/UndercutShapes.h"

namespace orvena::test {

inline CObjTriMesh* AddMesh(ToolDocument& td, const CObjTriMesh& shape, const char* name)
{
    auto* mesh = new CObjTriMesh(shape);
    td.doc.AddObject(nullptr, mesh, 0);
    mesh->SetName(name);
    return mesh;
}

inline CObjTriMesh* FindMesh(ToolDocument& td, const char* name)
{
    return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(name));
}

// OK (or Cancel) in the draft-angle dialog, which must offer 2°.
inline void AnswerDraftAngle(ToolDocument& td, bool ok = true)
{
    td.services.ui.ExpectDialog(CCastBlockOutDlg::IDD, [ok](orvena::platform::DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCastBlockOutDlg::IDC_DRAFT_ANGLE)), 2.0f);
        return ok;
    });
}

// A coarse mushroom (48 segments, edges of 0.5).
inline MushroomSize SmallMushroom() { return {2.0f, 4.0f, 8.0f, 2.0f, 10.0f, 0.5f, 48}; }

// The blocked model of the small mushroom, as BlockOut leaves it.
inline CObjTriMesh SmallBlockedMushroom()
{
    ToolDocument td;
    AddMesh(td, MakeMushroom(SmallMushroom()), "WorkModel");
    AnswerDraftAngle(td);
    CCastBlockOut().BlockOut();
    CObjTriMesh* blocked = FindMesh(td, "BlockedModel");
    return blocked ? CObjTriMesh(*blocked) : CObjTriMesh();
}

}   // namespace orvena::test
