// The cast construction's "Remove Penetration" in the running program: the
// antagonist is never selected but found by its name, the first unlocked
// object called exactly "Antagonist"; it is subtracted from each selected
// element, whose result takes the element's place in one undo step. Without
// a usable antagonist nothing is called.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

ORVENA_DISPATCH_ROWS_COVER(CastRows, 33665);

namespace {

constexpr int RemovePenetration = 33665;
constexpr const char* Failed = "Removing penetration failed!";

// A closed box of `size`, its lowest corner at (x, y, z).
CObjTriMesh* MakeBox(float size, float x, float y, float z)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube(size));
    for (CORVAPt& p : mesh->m_vPoints) {
        p.x += x;
        p.y += y;
        p.z += z;
    }
    mesh->ComputeBoundingBox();
    return mesh;
}

std::pair<float, float> ZRange(const CObjTriMesh& mesh)
{
    float low = mesh.m_vPoints.front().z;
    float high = low;
    for (const CORVAPt& p : mesh.m_vPoints) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
    }
    return {low, high};
}

class CastRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The new mesh named "Element" (null: none).
    CObjTriMesh* Result(const CORVAObject* element) const
    {
        for (CORVAObject* object : Objects())
            if (object != element && object->m_strName == "Element")
                return dynamic_cast<CObjTriMesh*>(object);
        return nullptr;
    }
    // The element [0, 10]^3.
    CObjTriMesh* AddElement() { return AddCube("Element"); }
    // Antagonists that cut the element's top to z = 8, or its bottom up to z = 2.
    CObjTriMesh* AddTopCutter(const std::string& name = "Antagonist")
    {
        return static_cast<CObjTriMesh*>(AddObject(MakeBox(12.0f, -1.0f, -1.0f, 8.0f), name));
    }
    CObjTriMesh* AddBottomCutter(const std::string& name = "Antagonist")
    {
        return static_cast<CObjTriMesh*>(AddObject(MakeBox(12.0f, -1.0f, -1.0f, -10.0f), name));
    }
};

TEST_F(CastRows, TheCaseIsBoundWithItsRecord)
{
    orvena::test::dispatch::ExpectTableRecords("cast",
                                               {{.id = RemovePenetration, .call = "CCastFinalize::RemovePenetration"}});
}

TEST_F(CastRows, TheAntagonistIsSubtractedFromEachElementInItsPlace)
{
    CObjTriMesh* element = AddElement();
    element->SetStatus("CastConst");
    CObjTriMesh* antagonist = AddTopCutter();
    Select(1, {element});
    EXPECT_TRUE(Dispatch(RemovePenetration));
    EXPECT_EQ(UndoLabel(), "Remove Penetration");
    CObjTriMesh* result = Result(element);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(ObjectsWithStatus("CastConst"), std::vector<CORVAObject*>{result});
    const auto [low, high] = ZRange(*result);
    EXPECT_NEAR(low, 0.0f, 1e-4f);
    EXPECT_NEAR(high, 8.0f, 1e-4f);
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{antagonist, result}));
    EXPECT_EQ(ViewHints().back(), 1);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(ObjectsWithStatus("CastConst"), std::vector<CORVAObject*>{element});
}

// The earlier of two antagonists is used; a locked one is passed over.
TEST_F(CastRows, TheFirstUnlockedAntagonistIsUsed)
{
    CObjTriMesh* element = AddElement();
    CObjTriMesh* locked = AddBottomCutter();
    locked->m_nLockFlag = 1;
    AddTopCutter();
    AddBottomCutter();
    Select(1, {element});
    EXPECT_TRUE(Dispatch(RemovePenetration));
    EXPECT_EQ(Objects().size(), 4u);
    CObjTriMesh* result = Result(element);
    ASSERT_NE(result, nullptr);
    const auto [low, high] = ZRange(*result);
    EXPECT_NEAR(low, 0.0f, 1e-4f);
    EXPECT_NEAR(high, 8.0f, 1e-4f);
}

// The second of three elements fails: the message, the first element back
// as it was, the third untouched, nothing left to undo.
TEST_F(CastRows, AFailedElementUndoesTheWholeStep)
{
    CObjTriMesh* first = AddElement();
    CObjPtCloud* second = AddCubeCloud("Element 2");
    CObjTriMesh* third = AddCube("Element 3");
    AddTopCutter();
    const std::vector<CORVAObject*> before = Objects();
    const std::vector<CORVAPt> firstPoints = first->m_vPoints;
    Select(1, {first, second, third});
    ExpectMessage(Failed);
    EXPECT_TRUE(Dispatch(RemovePenetration));
    std::vector<CORVAObject*> after = Objects();
    std::vector<CORVAObject*> expected = before;
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(first->m_vPoints.size(), firstPoints.size());
    EXPECT_EQ(third->GetNumTriangles(), 12);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_FALSE(Undo());
}

TEST_F(CastRows, WithAnEmptySelectionNothingChanges)
{
    AddElement();
    AddTopCutter();
    const std::vector<CORVAObject*> before = Objects();
    Select(1, {});
    EXPECT_FALSE(Dispatch(RemovePenetration));
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// Names are compared whole and with their case; without an unlocked
// antagonist that is a triangle mesh nothing is called and no undo step begun.
TEST_F(CastRows, WithoutAUsableAntagonistOnlyTheFailureIsShown)
{
    enum class Others { None, OtherNames, LockedOnly, CloudFirst };
    for (const Others others : {Others::None, Others::OtherNames, Others::LockedOnly, Others::CloudFirst}) {
        SCOPED_TRACE(static_cast<int>(others));
        NextRow();
        CObjTriMesh* element = AddElement();
        switch (others) {
        case Others::None:
            break;
        case Others::OtherNames:
            AddTopCutter("antagonist");
            AddTopCutter("Antagonist 2");
            AddTopCutter(" Antagonist");
            break;
        case Others::LockedOnly:
            AddTopCutter()->m_nLockFlag = 1;
            break;
        case Others::CloudFirst:
            AddCubeCloud("Antagonist");
            AddTopCutter();
            break;
        }
        const std::vector<CORVAObject*> before = Objects();
        Select(1, {element});
        ExpectMessage(Failed);
        EXPECT_TRUE(Dispatch(RemovePenetration));
        EXPECT_EQ(Objects(), before);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
    }
}

}   // namespace
