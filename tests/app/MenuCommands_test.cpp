// Every menu item, accelerator and tool-bar button of the running program
// reaches its handler by its route (view, document, frame, application), with
// the update states the document commands give on an empty document and on a
// tray order; the keys as the window system delivers them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "dialogs/CMyListBox.h"
#include "document/CObjInformationDlg.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "resources/MenuResource.h"
#include "resources/Strings.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::cmd;
using orvena::document::CommandTarget;
using orvena::test::StartApp;

enum Route { View, Doc, Frame, App };

// Who handles each id of the menu, the workspace items, the accelerators and
// tool bar 448, and the ids bound without any of them.
const std::map<int, Route> kRoutes = {
    {ID_ORDER_NEW, Doc},
    {ID_ORDER_OPEN, Doc},
    {ID_FILE_PRINT_PREVIEW, View},
    {ID_FILE_PRINT, View},
    {ID_FILE_PRINT_SETUP, App},
    {ID_FILE_MRU_FILE1, App},
    {ID_APP_EXIT, App},
    {ID_EDIT_UNDO, Doc},
    {ID_DELETE_OBJECTS, Doc},
    {ID_CLEAR_ALL_OBJECTS, Doc},
    {ID_OBJECT_INFO, Doc},
    {ID_OBJECT_COLOR, Doc},
    {ID_MOSAIC, Doc},
    {ID_DISPLAY_POINTS, Doc},
    {ID_DISPLAY_WIREFRAME, Doc},
    {ID_DISPLAY_FLAT, Doc},
    {ID_DISPLAY_GOURAUD, Doc},
    {ID_DISPLAY_TRANSPARENT, Doc},
    {ID_DISPLAY_FLAT_WIRE, Doc},
    {ID_SHOW_OBJECTS, Doc},
    {ID_HIDE_OBJECTS, Doc},
    {ID_TOGGLE_SHOW_HIDE, Doc},
    {ID_TOGGLE_MODEL, Doc},
    {ID_TOGGLE_BASIS, Doc},
    {ID_TOGGLE_WAX_LAYER, Doc},
    {ID_TOGGLE_OCCLUSAL_PLANE, Doc},
    {ID_TOGGLE_IMPLANT_CYLINDERS, Doc},
    {ID_POINT_DISTANCE_3D, Doc},
    {ID_POINT_DISTANCE_2D, Doc},
    {ID_MATERIAL_THICKNESS, Doc},
    {ID_ROTATE_X, View},
    {ID_ROTATE_Y, View},
    {ID_ROTATE_Z, View},
    {ID_ROTATE_FREE, View},
    {ID_VIEW_TOP, View},
    {ID_VIEW_BOTTOM, View},
    {ID_VIEW_LEFT, View},
    {ID_VIEW_RIGHT, View},
    {ID_VIEW_FRONT, View},
    {ID_VIEW_BACK, View},
    {ID_VIEW_ISOMETRIC, View},
    {ID_RESET_VIEW, View},
    {ID_CENTER_VIEW, View},
    {ID_IGNORE_COLORS, Frame},
    {ID_DRAW_GRID, Doc},
    {ID_SET_ROTATION_POINT, Doc},
    {ID_RECT_ZOOM, Doc},
    {ID_STORE_VIEWPORT, View},
    {ID_RESTORE_VIEWPORT, View},
    {ID_SNAP_SCREEN, View},
    {ID_VIEW_TOOLBAR, Frame},
    {ID_VIEW_STATUS_BAR, Frame},
    {ID_CUSTOMIZING, Doc},
    {ID_OPTIONS, App},
    {ID_UPDATE_LIBRARIES, Doc},
    {ID_APP_ABOUT, App},
    {ID_FILE_OPEN_WORKSPACE, Doc},
    {ID_FILE_SAVE_WORKSPACE, Doc},
    {ID_FILE_ADD_WORKSPACE, Doc},
    {ID_NAV_UP, View},
    {ID_NAV_DOWN, View},
    {ID_NAV_LEFT, View},
    {ID_NAV_RIGHT, View},
    {ID_PRINT_SCREEN, View},
    {ID_EXTEND_FILE_MENU, Frame},
    {ID_TOGGLE_OUTPUT_WINDOW, App},
    // Bound without menu item, button or key.
    {ID_MOSAIC_OBJECTS, Doc},
    {ID_OBJECTS_POINTS, Doc},
    {ID_OBJECTS_WIREFRAME, Doc},
    {ID_OBJECTS_FLAT, Doc},
    {ID_OBJECTS_SMOOTH, Doc},
    {ID_OBJECTS_TRANSPARENT, Doc},
    {ID_OBJECTS_SHADED_WIREFRAME, Doc},
    {ID_CONTROL_POINTS, Doc},
    {33645, Doc},
    {33719, Doc},
    {32870, Doc},
    {ID_FLUSH_LOG, App},
    {ID_TOGGLE_INVERSE, App},
    {ID_TOGGLE_NORMALS, App},
    {ID_RIVIRO_OPTIONS, App},
    {ID_QRX_OPTIONS, App},
    {ID_WU_OPTIONS, App},
    {ID_INTRAORAL_OPTIONS, App},
    {ID_TOVAK_OPTIONS, App},
};

// The first target of the route that binds the id; -1 for none.
int RouteOf(CMainFrame* frame, CORVAQtApp* app, int id)
{
    const CommandTarget* targets[] = {&frame->ViewTarget(), &app->DocumentTarget(), &frame->FrameTarget(),
                                      &app->AppTarget()};
    for (int i = 0; i < 4; ++i)
        if (targets[i]->FindHandler(id))
            return i;
    return -1;
}

CObjTriMesh* Triangle(const std::string& name, const std::string& status = "Imported")
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeTetrahedron());
    mesh->SetName(name);
    mesh->SetStatus(status);
    return mesh;
}

// The objects of a tray order: model, tray, wax layer, occlusal plane, an
// implant cylinder and a finished cast construction element.
void AddOrderObjects(CORVADoc& doc)
{
    for (const char* name : {"WorkModel", "MergedTray", "WaxModel", "OccPlane", "ImpCyl"})
        doc.AddObject(nullptr, Triangle(name), 0);
    doc.AddObject(nullptr, Triangle("Clasp", "CastConst"), 0);
}

// Rejects every modal dialog that opens while it lives, recording its class.
class ModalRecorder {
public:
    ModalRecorder()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                seen.push_back(w->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
        });
        m_timer.start();
    }
    std::vector<std::string> seen;

private:
    QTimer m_timer;
};

// The program started in English on an empty document.
class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = StartApp();
        ASSERT_TRUE(running->started);
        app = running->app.get();
        frame = app->GetMainFrame();
        doc = app->GetDocument();
    }
    std::unique_ptr<orvena::test::RunningApp> running;
    CORVAQtApp* app = nullptr;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
};

TEST_F(MenuCommands, EveryItemKeyAndButtonReachesItsHandlerByItsRoute)
{
    std::set<int> ids;
    for (const auto& e : orvena::resources::MainMenu())
        if (e.kind == orvena::resources::MenuEntry::Item)
            ids.insert(e.id);
    for (const auto& e : orvena::resources::WorkspaceMenuItems())
        if (e.kind == orvena::resources::MenuEntry::Item)
            ids.insert(e.id);
    for (const auto& a : orvena::resources::Accelerators())
        ids.insert(a.id);
    for (int id : orvena::resources::MainToolBar())
        if (id != 0)
            ids.insert(id);
    for (int id : ids)
        EXPECT_TRUE(kRoutes.count(id)) << id << " has no row";
    for (const auto& [id, route] : kRoutes) {
        EXPECT_EQ(RouteOf(frame, app, id), route) << id;
        EXPECT_TRUE(frame->Router().HasHandler(id)) << id;
    }
    // The ten recent files share the application's handler.
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE10; ++id)
        EXPECT_EQ(RouteOf(frame, app, id), App) << id;
}

// The update state of one command on the empty document and on the order.
struct StateRow {
    int id;
    bool enabledEmpty;
    bool enabledOrder;
    int checkOrder;   // -1: no check mark
};

TEST_F(MenuCommands, UpdateHandlersGiveTheDocumentStatesOnAnEmptyDocumentAndOnAnOrder)
{
    // Meshes are drawn Gouraud-shaded (12) when added.
    const StateRow rows[] = {
        {ID_ORDER_NEW, true, true, -1},
        {ID_ORDER_OPEN, true, true, -1},
        {ID_EDIT_UNDO, false, false, -1},
        {ID_DELETE_OBJECTS, false, true, -1},
        {ID_CLEAR_ALL_OBJECTS, false, true, -1},
        {ID_OBJECT_INFO, false, true, -1},
        {ID_OBJECT_COLOR, false, true, -1},
        {ID_MOSAIC, true, true, 0},
        {ID_DISPLAY_POINTS, false, true, -1},
        {ID_DISPLAY_WIREFRAME, false, true, -1},
        {ID_DISPLAY_FLAT, false, true, -1},
        {ID_DISPLAY_GOURAUD, false, false, -1},
        {ID_DISPLAY_TRANSPARENT, false, true, -1},
        {ID_DISPLAY_FLAT_WIRE, false, true, -1},
        {ID_SHOW_OBJECTS, false, false, -1},
        {ID_HIDE_OBJECTS, false, true, -1},
        {ID_TOGGLE_SHOW_HIDE, false, true, -1},
        {ID_TOGGLE_MODEL, false, true, -1},
        {ID_TOGGLE_BASIS, false, true, -1},
        {ID_TOGGLE_WAX_LAYER, false, true, -1},
        {ID_TOGGLE_OCCLUSAL_PLANE, false, true, -1},
        {ID_TOGGLE_IMPLANT_CYLINDERS, false, true, -1},
        {ID_POINT_DISTANCE_3D, false, true, -1},
        {ID_POINT_DISTANCE_2D, false, true, -1},
        {ID_SET_ROTATION_POINT, false, true, -1},
        {ID_RECT_ZOOM, true, true, -1},
        {ID_MATERIAL_THICKNESS, false, true, 0},
        {ID_DRAW_GRID, true, true, 0},
        {ID_CUSTOMIZING, true, true, -1},
        {ID_UPDATE_LIBRARIES, true, true, -1},
        {ID_FILE_SAVE_WORKSPACE, false, true, -1},
        {ID_FILE_MRU_FILE1, false, false, -1},
        {ID_OBJECTS_POINTS, false, true, 0},
        {ID_OBJECTS_SMOOTH, false, true, 1},
        {ID_OBJECTS_TRANSPARENT, false, true, 0},
        {ID_CONTROL_POINTS, true, true, 0},
        {33645, false, false, -1},
        {ID_PRINT_SCREEN, true, true, -1},
        {ID_FILE_PRINT, true, true, -1},
        {ID_APP_EXIT, true, true, -1},
    };
    auto check = [&](bool order) {
        // The window's pass (one walk shared by the handlers) and each handler
        // asked on its own agree.
        frame->UpdateAllActions();
        for (const StateRow& r : rows) {
            QAction* action = frame->FindAction(r.id);
            orvena::document::CmdUI ui(r.id);
            frame->Router().Update(ui);
            EXPECT_EQ(ui.enable, order ? r.enabledOrder : r.enabledEmpty) << r.id << (order ? " order" : " empty");
            if (order && r.checkOrder >= 0) {
                EXPECT_TRUE(ui.checkSet) << r.id;
                EXPECT_EQ(ui.check, r.checkOrder) << r.id;
            }
            if (action) {
                EXPECT_EQ(action->isEnabled(), ui.enable) << r.id;
            }
        }
    };
    check(false);
    AddOrderObjects(*doc);
    check(true);

    // A pass of the window sees what changed since the last one: the wax layer
    // hidden, the work model locked by a tool, the cast element renamed.
    QAction* wax = frame->FindAction(ID_TOGGLE_WAX_LAYER);
    QAction* model = frame->FindAction(ID_TOGGLE_MODEL);
    QAction* del = frame->FindAction(ID_DELETE_OBJECTS);
    frame->UpdateAllActions();
    ASSERT_TRUE(wax->isEnabled() && model->isEnabled() && del->isEnabled());
    doc->GetObjects().FindByName("WaxModel")->SetVisible(0);
    doc->GetObjects().FindByName("WorkModel")->m_nLockFlag = 1;
    doc->GetObjects().FindByName("Clasp")->SetStatus("Defined");
    frame->UpdateAllActions();
    EXPECT_FALSE(wax->isEnabled());
    EXPECT_FALSE(model->isEnabled());
    EXPECT_FALSE(del->isEnabled());

    // Busy: a tool is attached; the commands that would start another are greyed.
    doc->m_nBusy = 1;
    for (int id :
         {ID_DELETE_OBJECTS, ID_DISPLAY_FLAT, ID_HIDE_OBJECTS, ID_RECT_ZOOM, ID_ORDER_NEW, ID_FILE_MRU_FILE1}) {
        orvena::document::CmdUI ui(id);
        EXPECT_FALSE(frame->Router().Update(ui)) << id;
    }
    doc->m_nBusy = 0;
}

TEST_F(MenuCommands, ExecuteReachesEveryEnabledHandlerOnTheOrder)
{
    AddOrderObjects(*doc);
    CORVAObject* model = doc->GetObjects().FindByName("WorkModel");
    CORVAObject* wax = doc->GetObjects().FindByName("WaxModel");
    CORVAObject* plane = doc->GetObjects().FindByName("OccPlane");
    CORVAObject* cylinder = doc->GetObjects().FindByName("ImpCyl");

    // Toggles with their effect on the order's objects.
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_MODEL));
    EXPECT_EQ(model->GetDisplayMode(), dispTransparent);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_WAX_LAYER));
    EXPECT_EQ(wax->GetDisplayMode(), dispTransparent);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_OCCLUSAL_PLANE));
    EXPECT_EQ(plane->GetVisible(), 0);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_IMPLANT_CYLINDERS));
    EXPECT_EQ(cylinder->GetVisible(), 0);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TOGGLE_SHOW_HIDE));
    EXPECT_EQ(plane->GetVisible(), 1);
    EXPECT_EQ(model->GetVisible(), 0);
    ASSERT_TRUE(frame->ExecuteCommand(ID_DRAW_GRID));
    EXPECT_EQ(running->app->m_bGrid, 1);
    ASSERT_TRUE(frame->ExecuteCommand(ID_MOSAIC));
    EXPECT_EQ(doc->m_nMosaicMeshes, 1);
    ASSERT_TRUE(frame->ExecuteCommand(ID_IGNORE_COLORS));
    EXPECT_TRUE(running->app->m_bIgnoreColors);
    ASSERT_TRUE(frame->ExecuteCommand(ID_OBJECTS_FLAT));
    EXPECT_EQ(wax->GetDisplayMode(), dispShaded);

    // The modal ones open their dialog (recorded and closed).
    for (int id : {ID_APP_ABOUT, ID_OPTIONS, ID_FILE_PRINT, ID_PRINT_SCREEN, ID_FILE_PRINT_SETUP}) {
        ModalRecorder recorder;
        EXPECT_TRUE(frame->ExecuteCommand(id)) << id;
        EXPECT_EQ(recorder.seen.size(), 1u) << id;
        if (id == ID_PRINT_SCREEN || id == ID_FILE_PRINT) {
            ASSERT_FALSE(recorder.seen.empty());
            EXPECT_EQ(recorder.seen.front(), "QPrintDialog") << id;
        }
    }
    EXPECT_EQ(doc->GetObjects().GetCount(), 6);

    // Every other id of the table runs its handler wherever it is enabled;
    // modal dialogs are closed as they come. Left for last or out: those that
    // end the program or empty the document.
    const std::set<int> last = {ID_APP_EXIT, ID_CLEAR_ALL_OBJECTS, ID_ORDER_NEW, ID_ORDER_OPEN};
    // What reaches the platform's dialogs, in id order, each cancelled: Open
    // Workspace's question, Save Workspace, Import, the module options
    // (RivIRO, QRX, WU, intraoral, crown and bridge), Add Workspace and Update
    // Libraries.
    auto& ui = running->ui;
    ui.ExpectMessage("Do you really want to delete all objects?", orvena::platform::MsgResult::No);
    ui.ExpectSaveFile(std::filesystem::path());
    for (int i = 0; i < 3; ++i)
        ui.ExpectOpenFiles(std::vector<std::filesystem::path>());
    for (int templateId : {345, 359, 377, 396, 413})
        ui.ExpectDialog(templateId, [](orvena::platform::DialogModel&) { return false; });
    for (const auto& [id, route] : kRoutes) {
        if (last.count(id))
            continue;
        orvena::document::CmdUI ui(id);
        if (!frame->Router().Update(ui))
            continue;
        ModalRecorder recorder;
        EXPECT_TRUE(frame->ExecuteCommand(id)) << id;
        // A tool the command started is ended again.
        if (doc->m_nBusy == 1)
            if (CORVAInteractionElement* element = frame->GetInteractionElement())
                element->Close();
        orvena::test::Settle(5);
    }
    EXPECT_TRUE(ui.Done());
    const std::vector<std::string> files = [&] {
        std::vector<std::string> titles;
        for (const auto& f : ui.FileDialogs())
            titles.push_back(f.title);
        return titles;
    }();
    EXPECT_EQ(files,
              (std::vector<std::string>{"Save Workspace", "Import Objects", "Open Workspace", "Import Library"}));
    // Delete Objects had one candidate, the cast element, and deleted it at once.
    EXPECT_EQ(doc->GetObjects().GetCount(), 5);
    EXPECT_EQ(doc->GetObjects().FindByName("Clasp"), nullptr);
    ASSERT_TRUE(frame->ExecuteCommand(ID_CLEAR_ALL_OBJECTS));
    EXPECT_EQ(doc->GetObjects().GetCount(), 0);
}

// The menu commands that start the selection protocol: each asks at stage 1
// with its prompt as the caption of the selection dialog, listing the
// candidates in list order; a single candidate runs at once.
TEST_F(MenuCommands, TheTwelveSelectionCommandsAskWithTheirPromptsOnTheOrder)
{
    AddOrderObjects(*doc);
    struct Row {
        int id;
        const char* caption;   // null: disabled on the order
    };
    const Row rows[] = {
        {ID_POINT_DISTANCE_3D, "Point Distance 3D"},
        {ID_POINT_DISTANCE_2D, "Point Distance 2D"},
        {ID_SHOW_OBJECTS, nullptr},   // nothing hidden
        {ID_HIDE_OBJECTS, "Hide Objects"},
        {ID_OBJECT_COLOR, "Object Color"},
        {ID_DISPLAY_POINTS, "Draw Meshes As Points"},
        {ID_DISPLAY_WIREFRAME, "Draw Meshes As Meshes"},
        {ID_DISPLAY_FLAT, "Draw Meshes Flat-Shaded"},
        {ID_DISPLAY_GOURAUD, nullptr},   // every mesh is Gouraud-shaded already
        {ID_DISPLAY_TRANSPARENT, "Draw Meshes Transparent"},
        {ID_DISPLAY_FLAT_WIRE, "Draw Meshes Flat-Shaded + Wireframe"},
    };
    for (const Row& r : rows) {
        const bool ran = frame->ExecuteCommand(r.id);
        EXPECT_EQ(ran, r.caption != nullptr) << r.id;
        if (!r.caption)
            continue;
        auto* dialog = dynamic_cast<CObjectSelectionDlg*>(frame->GetInteractionElement());
        ASSERT_NE(dialog, nullptr) << r.id;
        EXPECT_EQ(dialog->title, r.caption) << r.id;
        EXPECT_EQ(dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST), 6) << r.id;
        EXPECT_EQ(doc->m_nCommandId, r.id);
        EXPECT_EQ(doc->m_nSelectionSlot, 1);
        // While the dialog is attached, the commands that would start another are greyed.
        orvena::document::CmdUI ui(ID_DISPLAY_FLAT);
        EXPECT_FALSE(frame->Router().Update(ui)) << r.id;
        dialog->OnCancel();
        orvena::test::Settle(5);
        EXPECT_EQ(doc->m_nBusy, 0);
    }
    // Delete Objects offers the one cast element and runs at once.
    ASSERT_TRUE(frame->ExecuteCommand(ID_DELETE_OBJECTS));
    EXPECT_EQ(frame->GetInteractionElement(), nullptr);
    EXPECT_EQ(doc->GetObjects().FindByName("Clasp"), nullptr);
    EXPECT_EQ(doc->GetObjects().GetCount(), 5);
}

// Item texts as the menu resource gives them.
TEST_F(MenuCommands, ItemTextsOfTheMainMenu)
{
    const std::pair<int, const char*> texts[] = {
        {ID_ORDER_NEW, "New Order"},
        {ID_FILE_PRINT, "Print...\tCtrl+P"},
        {ID_FILE_PRINT_SETUP, "Print Setup..."},
        {ID_FILE_MRU_FILE1, "Recent File"},
        {ID_CLEAR_ALL_OBJECTS, "Clear All Objects\tSHIFT+DEL"},
        {ID_OBJECT_INFO, "Object Info\tCTRL+I"},
        {ID_DISPLAY_FLAT_WIRE, "Flat + Wireframe"},
        {ID_TOGGLE_SHOW_HIDE, "Toggle Show/Hide\tS"},
        {ID_TOGGLE_IMPLANT_CYLINDERS, "Toggle Implant Cylinders\tC"},
        {ID_MATERIAL_THICKNESS, "Material Thickness"},
        {ID_VIEW_ISOMETRIC, "Isometric\tCtrl+F8"},
        {ID_CENTER_VIEW, "&Center View\tF6"},
        {ID_RECT_ZOOM, "Rectangular &Zoom"},
        {ID_RESTORE_VIEWPORT, "R&estore Viewport"},
        {ID_SNAP_SCREEN, "Snap Screen\tCtrl+C"},
        {ID_CUSTOMIZING, "Customizing..."},
        {ID_APP_ABOUT, "&About..."},
    };
    frame->UpdateAllActions();
    for (const auto& [id, text] : texts) {
        QAction* a = frame->FindAction(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->text().toStdString(), text) << id;
    }
    // Ctrl+P is its own action, sending 33292, which prints.
    EXPECT_EQ(frame->FindAction(ID_PRINT_SCREEN)->shortcut(), QKeySequence("Ctrl+P"));
}

TEST(MenuTexts, PromptsAndItemTexts)
{
    using orvena::resources::LoadStdString;
    const std::pair<int, const char*> prompts[] = {
        {57643, "Undoes the last action\nUndo"},
        {32827, "Deletes choosen objects\nDelete"},
        {32825, "Shows object information\nObject Info"},
        {32926, "Shows 3d-distance between two points\nPoint Distance 3D"},
        {33500, "Shows 2d-distance between two points\nPoint Distance 2D"},
        {32909, "Sets the rotation point\nSet Rotation Point"},
        {32910, "Zooms selected rectangle\nRectangular Zoom"},
        {33049, "Mosaic meshes\nMosaic"},
        {33488, "Mosaic objects\nMosaic"},
        {33042, "Shows objects\nShow"},
        {33043, "Hides objects\nHide"},
        {33069, "Toggles shown and hidden objects\nToggle Show/Hide"},
        {33050, "Draws meshes as points\nPoints"},
        {33051, "Draws mesh as wireframe\nWireframe"},
        {33054, "Draws mesh flat-shaded\nFlat-Shaded"},
        {33055, "Draws mesh gouraud-shaded\nGouraud-Shaded"},
        {33056, "Draws mesh transparent\nTransparent"},
        {33215, "Draws mesh flat-shaded with wireframe\nFlat - Wireframe"},
        {33490, "Draws objects as points\nPoints"},
        {33491, "Draws objects as wireframe\nWireframe"},
        {33492, "Draws objects flat shaded\nFlat Shaded"},
        {33493, "Draws objects smooth shaded\nSmooth Shaded"},
        {33494, "Draws objects transparent\nTransparent"},
        {33495, "Draws objects flat shaded with wireframe\nShaded Wireframe"},
        {33067, "Shows or changes object colors\nObject Colors"},
        {33479, "Toggles grid\nGrid"},
        {33660, "Toggles adding of control points during dragging of 3d lines\nAdd Control Points"},
        {33662, "Plots material thickness\nMaterial thickness"},
        {33708, "Toggles transparency of wax layer"},
        {33711, "Toggles visibility of model\nToggle Model"},
        {33714, "Toggles visibility of basis\nToggle Basis"},
        {33717, "Toggles occlusal plane"},
        {33740, "Toggles implant cylinders"},
        {33621, "Create a new order\nNew Order"},
        {33615, "Open an existing order\nOpen Order"},
        {32900, "Deletes all objects from memory\nClear All "},
        {33645, "Exports the final object\nExport Object"},
        {33738, "Updates the implant and/or material library\nUpdate Libraries"},
        {33718, "Customizes the software using individual logo and /or geometries\nCustomizing"},
        {33719, "Defines material parameters\nMaterials"},
        {32870, "Imports an object\nImport"},
        {32809, "Opens a Moldara workspace\nOpen Workspace"},
        {33181, "Adds a Moldara workspace\nAdd Workspace"},
        {32810, "Saves a Moldara workspace\nSave Workspace"},
    };
    for (const auto& [id, text] : prompts)
        EXPECT_EQ(LoadStdString(id), text) << id;
    // The tool tip is the part after the line break; without one there is none.
    EXPECT_EQ(orvena::resources::CommandToolTip(32827).toStdString(), "Delete");
    EXPECT_EQ(orvena::resources::CommandStatusTip(32827).toStdString(), "Deletes choosen objects");

    // The German program translates the mended texts, the new ones included.
    orvena::test::ResetSettings();
    auto running = StartApp({}, nullptr, false);
    ASSERT_TRUE(running->started);
    ASSERT_TRUE(running->app->IsGermanLoaded());
    EXPECT_EQ(orvena::resources::CommandToolTip(32827).toStdString(), "Löschen");
    EXPECT_EQ(LoadStdString(33490), "Zeichnet Objekte als Punkte\nPunkte");
    EXPECT_EQ(LoadStdString(33717), "Schaltet die Okklusionsebene um");
}

TEST_F(MenuCommands, TheObjectInformationListShowsMenu364WithItsThreeCommandsDisabled)
{
    AddOrderObjects(*doc);
    CORVAObject* model = doc->GetObjects().FindByName("WorkModel");
    const std::string name = model->GetName();
    const uint32_t color = model->GetColor();

    ASSERT_TRUE(frame->ExecuteCommand(ID_OBJECT_INFO));
    QWidget* panel = nullptr;
    ASSERT_TRUE(orvena::test::WaitFor([&] { return (panel = orvena::test::OpenPanel("dlg_329")) != nullptr; }));
    auto* list = panel->findChild<orvena::dialogs::CMyListBox*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 0);
    list->setCurrentRow(0);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 5));
    QMenu* menu = nullptr;
    ASSERT_TRUE(orvena::test::WaitFor([&] { return (menu = list->ContextMenu()) != nullptr; }));
    std::vector<int> ids;
    QStringList texts;
    for (QAction* a : menu->actions()) {
        ids.push_back(a->data().toInt());
        texts << a->text();
        // Nothing fills the panel's context objects: each item is greyed and runs nothing.
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        a->trigger();
    }
    EXPECT_EQ(ids, (std::vector<int>{33182, 33183, 33184}));
    EXPECT_EQ(texts, QStringList({"Color", "Pixelsize", "Rename"}));
    menu->close();
    EXPECT_EQ(model->GetName(), name);
    EXPECT_EQ(model->GetColor(), color);
}

// Keys as the window system delivers them, in the real main window.
class MenuKeys : public orvena::test::TrayWizardApp {
protected:
    MenuKeys() : TrayWizardApp("menukeys_") {}
};

TEST_F(MenuKeys, SingleKeysRunTheirTogglesInTheViewButNeverWhileTypingIntoTheWizard)
{
    StartOnSyntheticJaw("menukeys", "41");
    ASSERT_FALSE(HasFatalFailure());
    struct Look {
        int visible;
        int mode;
    };
    auto snapshot = [&] {
        std::vector<Look> looks;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            looks.push_back({o->GetVisible(), o->GetDisplayMode()});
        return looks;
    };
    AddOrderObjects(*doc);
    // The window's tick brings the actions up to date; W, P and C are live.
    frame->UpdateAllActions();
    for (int id : {ID_TOGGLE_WAX_LAYER, ID_TOGGLE_OCCLUSAL_PLANE, ID_TOGGLE_IMPLANT_CYLINDERS})
        ASSERT_TRUE(frame->FindAction(id)->isEnabled()) << id;
    const auto before = snapshot();

    auto* patient = Control<QLineEdit>(W::IdPatient);
    ASSERT_NE(patient, nullptr);
    patient->activateWindow();
    patient->setFocus();
    patient->clear();
    // The wizard keeps the document busy, which greys S, M and T; W, P and C
    // stay enabled while a tool runs, so a name with them is typed as well.
    for (const char* name : {"Smith", "Cowper"}) {
        patient->clear();
        QTest::keyClicks(patient, name);
        orvena::test::Settle(20);
        EXPECT_EQ(patient->text().toStdString(), name);
        orvena::test::ShootScreen(std::string("menukeys-typed-") + name, frame);
        const auto after = snapshot();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].visible, before[i].visible) << name << " " << i;
            EXPECT_EQ(after[i].mode, before[i].mode) << name << " " << i;
        }
    }

    // In the main view the same keys run their toggles.
    CORVAObject* plane = doc->GetObjects().FindByName("OccPlane");
    CORVAObject* wax = doc->GetObjects().FindByName("WaxModel");
    CORVAObject* cylinder = doc->GetObjects().FindByName("ImpCyl");
    // The window's shortcuts fire only in the active window, and the main
    // window becomes active again (after the wizard's field had the keys)
    // later than the call on a loaded machine.
    frame->activateWindow();
    ASSERT_TRUE(orvena::test::WaitFor([&] {
        if (!frame->isActiveWindow())
            frame->activateWindow();
        view->setFocus();
        return frame->isActiveWindow() && view->hasFocus();
    })) << "the main window never became active with the view focused";
    for (Qt::Key key : {Qt::Key_P, Qt::Key_W, Qt::Key_C})
        QTest::keyClick(view, key);
    EXPECT_TRUE(orvena::test::WaitFor([&] {
        return plane->GetVisible() == 0 && wax->GetDisplayMode() == dispTransparent && cylinder->GetVisible() == 0;
    }));
    EXPECT_EQ(plane->GetVisible(), 0);
    EXPECT_EQ(wax->GetDisplayMode(), dispTransparent);
    EXPECT_EQ(cylinder->GetVisible(), 0);
    orvena::test::ShootScreen("menukeys-toggled-in-view", frame);
    // Ctrl+P prints from the view, as "Print..." does.
    {
        ModalRecorder recorder;
        QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(orvena::test::WaitFor([&] { return !recorder.seen.empty(); }));
        EXPECT_EQ(recorder.seen.front(), "QPrintDialog");
    }
    EXPECT_EQ(plane->GetVisible(), 0);
    QuitUnsaved();
}

}   // namespace
