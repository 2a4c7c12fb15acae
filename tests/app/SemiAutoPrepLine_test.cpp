// The semi-automatic prep-line tool in the running program: command 33370 is
// bound at start-up and opens the tool on a stump opened from the command
// line; a loop clicked round its shoulder with the mouse closes on the right
// button, Enter clips the stump into "Cap" and "Jaw" with the line, and Undo
// brings the stump back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/curves/CSemiAutoPLDlg.h"
#include "analysis/curves/SemiAutoPLCommands.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::SendMouse;
using orvena::test::StumpShape;

// Takes a generated stump from an STL file to a clipped pair of meshes, using synthetic mouse and
// key events sent to the main view. The mesh is written to disk first, because the program
// receives it as a start argument. Clicks are computed in world coordinates and projected to the
// view, so the view must be ready and turned to the top before the loop is drawn. The tool's state
// is checked between drawing, closing and confirming, and the document's objects after clipping
// and after Undo.
void WriteStl(const std::filesystem::path& path, const CObjTriMesh& mesh)
{
    // Binary STL is an 80-byte header, a 4-byte count and 50 bytes per triangle, so 100 triangles
    // make 84 + 5000 = 5084 bytes. The stream closes on return, and the file is complete before
    // the program opens it.
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    const auto count = static_cast<uint32_t>(mesh.m_vTriangles.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    const float normal[3] = {0, 0, 0};
    const uint16_t attribute = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        out.write(reinterpret_cast<const char*>(normal), 12);
        // STL has no shared vertices, so a point's coordinates are repeated for each triangle that
        // uses it.
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[t.Corner(k)];
            const float corner[3] = {p.x, p.y, p.z};
            out.write(reinterpret_cast<const char*>(corner), 12);
        }
        // Without these two bytes the records would be 48 bytes long, and a reader would take each
        // following triangle from the wrong offset.
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

// sendEvent delivers at once and straight to the target, whatever has the focus. It does not take
// ownership, so the events can live on the stack.
void SendKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Joins name and status as "name/status", so that one comparison covers both, along with the order
// of the objects.
std::vector<std::string> Names(const CORVADoc& doc)
{
    std::vector<std::string> names;
    for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
        names.push_back(p->GetName() + "/" + p->GetStatus());
    return names;
}

TEST(SemiAutoPrepLineInTheProgram, ALoopClickedRoundTheStumpClipsItIntoCapAndJawAndUndoBringsItBack)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "stump.stl";
    WriteStl(stl, orvena::test::MakeStumpMesh(StumpShape{}, 120, 0.06f));
    auto running = orvena::test::StartApp({stl.string()});
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::analysis::SemiAutomatedPrepLine)) << "bound at start-up";
    CMainFrame* frame = running->app->GetMainFrame();
    CORVADoc* doc = running->app->GetDocument();
    CORVAViewWidget* view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    auto* stump = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    ASSERT_NE(stump, nullptr);
    // Read before the tool starts, because the tool recolours the stump while it runs.
    const uint32_t colour = stump->GetColor();
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_VIEW_TOP));
    orvena::test::Settle(50);

    doc->m_Selection1 = {stump};
    doc->m_nCommandId = orvena::analysis::SemiAutomatedPrepLine;
    DispatchCommand(doc);
    auto* tool = dynamic_cast<CSemiAutoPLDlg*>(view->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(stump->GetColor(), colour) << "darkened while the tool runs";

    // The shoulder's edge seen from above, counter-clockwise.
    const auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180.0;
        // Slightly inside the rim, so the projected point falls on the shoulder and not beside it.
        // At 60 degrees the point is (0.5 r, 0.87 r).
        const float r = StumpShape::ShoulderRadius - 0.03f;
        int x = 0, y = 0;
        // The lambda returns a value, so a fatal assertion is not possible here; a failed
        // projection is recorded and the test goes on.
        EXPECT_TRUE(view->GetOpenGL().WorldToClient(static_cast<float>(r * std::cos(a)),
                                                    static_cast<float>(r * std::sin(a)), StumpShape::ShoulderHeight, x,
                                                    y));
        return QPoint(x, y);
    };
    // Six clicks 60 degrees apart leave the stretch from 300 degrees back to the start open. Each
    // press is preceded by a move to the same spot, as with a real mouse.
    for (double a : {0.0, 60.0, 120.0, 180.0, 240.0, 300.0}) {
        SendMouse(view, QEvent::MouseMove, at(a), Qt::NoButton, Qt::NoButton);
        SendMouse(view, QEvent::MouseButtonPress, at(a), Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, at(a), Qt::LeftButton, Qt::NoButton);
    }
    ASSERT_EQ(tool->m_nState, CSemiAutoPLDlg::StateDrawing);
    // More points than the six clicks shows that the tool fills in the line between them.
    ASSERT_GT(tool->m_PrepLine.GetNumPoints(), 20);
    // The cursor is brought back to the first point before the right button is pressed, so the
    // loop closes where it began.
    SendMouse(view, QEvent::MouseMove, at(2.0), Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseMove, at(0.0), Qt::NoButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonPress, at(0.0), Qt::RightButton, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, at(0.0), Qt::RightButton, Qt::NoButton);
    ASSERT_EQ(tool->m_nState, CSemiAutoPLDlg::StateClosed);
    orvena::test::Settle(50);
    orvena::test::ShootScreen("semi_auto_prepline", frame);

    SendKey(view, Qt::Key_Return);
    // The tool may end after the key event has returned, so its disappearance is waited for.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->GetInteractionElement() == nullptr; }));
    EXPECT_EQ(Names(*doc), (std::vector<std::string>{"Cap/Clipped", "Jaw/Clipped", "stump/Prepline"}));
    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    // Undo must restore the same object, not a copy, and with its original colour, not the
    // darkened one.
    EXPECT_EQ(doc->GetObjects().GetFirst(), stump);
    EXPECT_EQ(stump->GetColor(), colour);
}

}   // namespace
