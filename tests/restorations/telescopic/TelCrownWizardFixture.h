#pragma once
// The telescopic crown wizard on the test stump, opened as the user opens it:
// the curve tool of type 10 reads the margin line from a polyline file and
// accepts it, and its follow-up starts the wizard. With a picture of the
// document to compare against after Cancel.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/CORVADataStructure.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "support/SolidChecks.h"
#include "support/TelescopicPackage.h"
#include "support/TelescopicStump.h"
#include "support/ToolTestSupport.h"

namespace orvena::test::telcrown_wizard {

// What an object looks like to the user and to later tools.
struct ObjectPicture {
    int id = 0;
    std::string name, status, tag;
    int visible = 0, lock = 0, displayMode = 0;
    uint32_t colour = 0;
    int points = 0, triangles = 0;
    double coordinateSum = 0.0;
    int recordType = -1;
    size_t recordBytes = 0;
    auto Key() const
    {
        return std::tie(id, name, status, tag, visible, lock, displayMode, colour, points, triangles, coordinateSum,
                        recordType, recordBytes);
    }
    bool operator==(const ObjectPicture& other) const { return Key() == other.Key(); }
};

inline std::ostream& operator<<(std::ostream& out, const ObjectPicture& p)
{
    return out << p.id << " '" << p.name << "' " << p.status << " tag '" << p.tag << "' vis " << p.visible << " lock "
               << p.lock << " pts " << p.points << " tris " << p.triangles;
}

// The document's objects ordered by id.
inline std::vector<ObjectPicture> PictureOf(CORVADoc& doc)
{
    std::vector<ObjectPicture> pictures;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        ObjectPicture p;
        p.id = o->GetId();
        p.name = o->GetName();
        p.status = o->GetStatus();
        p.tag = o->GetTag();
        p.visible = o->GetVisible();
        p.lock = o->m_nLockFlag;
        p.displayMode = o->m_nDisplayMode;
        p.colour = o->m_nColor;
        p.recordType = o->m_ParamRecord.m_nType;
        p.recordBytes = o->m_ParamRecord.m_Bytes.size();
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(o)) {
            p.points = mesh->GetNumPoints();
            p.triangles = mesh->GetNumTriangles();
            for (const CORVAPt& q : mesh->m_vPoints)
                p.coordinateSum += q.x + 2.0 * q.y + 3.0 * q.z;
        } else if (auto* cloud = dynamic_cast<CObjPtCloud*>(o)) {
            p.points = cloud->GetNumPoints();
            for (const CORVAPt& q : cloud->m_vPoints)
                p.coordinateSum += q.x + 2.0 * q.y + 3.0 * q.z;
        }
        pictures.push_back(p);
    }
    std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return pictures;
}

// How far the minimum wall reaches out of the crown at most, above the rim
// band at the margin line (where the crown ends on the model): no more than
// a tolerance wherever the crown's wall is at least the minimum wall.
inline float LargestWallOvershoot(CObjTriMesh& crown, const CObjTriMesh& minWall)
{
    constexpr float aboveRim = TelescopicStump::ShoulderHeight + TelescopicStump::MarginLift + 0.1f;
    float worst = -1.0f;
    for (const CORVAPt& p : minWall.m_vPoints)
        if (p.z > aboveRim)
            worst = std::max(worst, SignedDistanceTo(crown, {p.x, p.y, p.z}, 1.0f));
    return worst;
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCastTelCrownWizardDlg::RegisterCurveFollowUp();
        // As after the program's start: nothing finished yet.
        RememberedTelCrownValues() = {};
        td.app.m_Settings.m_nStoreDimensions = 0;
        model = new CObjTriMesh(MakeTelescopicStump());
        td.doc.AddObject(nullptr, model, 0);
        model->SetName("FixedModel");
        model->SetStatus("Defined");
    }
    void TearDown() override
    {
        if (Alive())
            wizard->DestroyWindow();
        CPreplineDlg::SetFollowUpTool(CCastTelCrownWizardDlg::MarginCurveType, {});
    }

    bool Alive() const { return wizard && !token.expired(); }

    // The curve tool of type 10 on the model, the margin line imported and
    // accepted: the wizard its follow-up opened (null when none is current).
    CCastTelCrownWizardDlg* OpenWithMarginLine(const CObjPtCloud& margin = MakeTelescopicMarginLine())
    {
        auto* curveTool = new CPreplineDlg;
        curveTool->SetCurveType(CCastTelCrownWizardDlg::MarginCurveType);
        curveTool->SetObjectList({model});
        curveTool->Create(CPreplineDlg::TemplateId);
        ImportCurve(*curveTool, margin);
        Track(dynamic_cast<CCastTelCrownWizardDlg*>(td.views.Current()));
        return wizard;
    }

    // The curve tool reads the curve from a polyline file and accepts it.
    void ImportCurve(CPreplineDlg& curveTool, const CObjPtCloud& curve)
    {
        const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                           ("telcrown_curve_" + std::to_string(::getpid()) + ".xyz");
        {
            std::ofstream out(file);
            for (const CORVAPt& p : curve.m_vPoints)
                out << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.nx << ' ' << p.ny << ' ' << p.nz << '\n';
        }
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        EXPECT_EQ(curveTool.ImportPolyline(), 0);
        std::filesystem::remove(file);
    }

    // The offset path from the margin line to the finished crown (null when
    // a step failed or the wizard stayed open).
    CORVAObject* RunOffsetPath()
    {
        if (!OpenWithMarginLine())
            return nullptr;
        wizard->anatomicOuter = false;
        for (int k = 0; k < 4 && Alive(); ++k)
            wizard->OnNext();
        if (Alive())
            return nullptr;
        CORVAObject* crown = nullptr;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetName() == "Telescopic Crown")
                crown = o;
        return crown;
    }

    // A wizard without a margin line: the zones fail (message 328) and the
    // pages and the step machine run without geometry.
    CCastTelCrownWizardDlg* OpenWithoutZones()
    {
        td.services.ui.ExpectMessage("Error generating areas!");
        auto* w = new CCastTelCrownWizardDlg;
        Track(w);
        w->Create(CCastTelCrownWizardDlg::TemplateId);
        return Alive() ? wizard : nullptr;
    }

    // A wizard on a finished crown.
    CCastTelCrownWizardDlg* OpenForEditing(CORVAObject* crown)
    {
        auto* w = new CCastTelCrownWizardDlg;
        Track(w);
        w->SetElementToEdit(crown);
        w->Create(CCastTelCrownWizardDlg::TemplateId);
        return Alive() ? wizard : nullptr;
    }

    void Track(CCastTelCrownWizardDlg* w)
    {
        wizard = w;
        token = w ? w->LifeToken() : std::weak_ptr<char>();
    }

    void SetEdit(int id, const std::string& text) { wizard->GetWindow()->SetItemText(id, text); }
    std::string Edit(int id) const { return wizard->GetWindow()->GetItemText(id); }

    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }
    CORVAObject* FindIncludingLocked(const char* name, const std::string& tag)
    {
        return td.doc.GetObjects().FindByNameAndTagIncludingLocked(name, tag);
    }
    int CountNamed(const char* name)
    {
        int n = 0;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            n += o->GetName() == name ? 1 : 0;
        return n;
    }

    ToolDocument td;
    CObjTriMesh* model = nullptr;
    CCastTelCrownWizardDlg* wizard = nullptr;
    std::weak_ptr<char> token;
};

}   // namespace orvena::test::telcrown_wizard
