/*
 * Tests contouring and file-name ordering directly, and the CT commands through a document with
 * scripted dialogs. A command test puts a synthetic stack into the document, queues the answers to
 * the dialogs, messages or file choices it expects, and then runs the command. Afterwards it looks
 * at the object list, the undo label and the stack's own size and threshold, since several
 * commands change these while they work and have to put them back. Answers must be queued before
 * the command runs, in the order the dialogs will open.
 */
#include "ct/tools/CORVACTTools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BitmapFile.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "ct/tools/CTToolCommands.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/CCTOptionsDlg.h"
#include "platform/ImageStackDialogs.h"
#include "support/CtFixtures.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::DialogModel;

// ---- marching squares -------------------------------------------------------------

// A 2 x 2 image whose corners a (0, 0), b (1, 0), c (1, 1), d (0, 1) are
// bright (0.9) where the case has their bit.
CORVACTImage CaseImage(int code)
{
    CORVACTImage image;
    image.Create(2, 2, 0.0f);
    const float bright = 0.9f, dark = 0.1f;
    image.m_Values[0] = code & 1 ? bright : dark;   // a
    image.m_Values[1] = code & 2 ? bright : dark;   // b
    // Values are stored row by row, so c at (1, 1) has index 3 and d at (0, 1) has index 2. Bits 4
    // and 8 follow the corners round the cell and therefore do not match the index order.
    image.m_Values[3] = code & 4 ? bright : dark;   // c
    image.m_Values[2] = code & 8 ? bright : dark;   // d
    return image;
}

TEST(ContourImageTest, EachCaseAppendsItsCrossingsInItsOrder)
{
    // Threshold 0.5 halves every crossed edge. Cell at (10, 20), spacings 2 and 4.
    const std::array<float, 2> B{11, 20}, R{12, 22}, T{11, 24}, L{10, 22};
    // The index is the corner code. Code 1 has a alone bright, so the bottom and left edges are
    // crossed. Codes k and 15 - k cross the same edges, as 1 and 14 do. Codes 5 and 10 have bright
    // corners on a diagonal and cross all four edges, each with its own order.
    const std::vector<std::vector<std::array<float, 2>>> expected = {
        {},     {B, L}, {B, R},       {L, R}, {R, T}, {R, T, B, L}, {B, T}, {L, T},
        {L, T}, {B, T}, {L, T, B, R}, {R, T}, {L, R}, {B, R},       {B, L}, {},
    };
    for (int code = 0; code < 16; ++code) {
        CObjPtCloud cloud;
        CORVACTTools().ContourImage(&cloud, CaseImage(code), 0.5f, 10.0f, 20.0f, 2.0f, 4.0f, -3.0f);
        std::vector<std::array<float, 2>> got;
        for (const CORVAPt& p : cloud.m_vPoints) {
            got.push_back({p.x, p.y});
            EXPECT_EQ(p.z, -3.0f);
            EXPECT_EQ(p.colour, CORVACTTools::PointColor);
            EXPECT_EQ(p.tag, 0);
        }
        // Comparing whole vectors checks the number and the order of the points as well as their
        // places.
        EXPECT_EQ(got, expected[code]) << "case " << code;
    }
}

TEST(ContourImageTest, EveryCrossingOnceAtItsInterpolatedPlace)
{
    // A bright pixel in the middle of a dark 3 x 3 image: four cells share
    // the four crossed edges, each crossing is appended once.
    CORVACTImage image;
    image.Create(3, 3, 0.2f);
    // Index 4 is 1 * 3 + 1, the middle pixel.
    image.m_Values[4] = 1.0f;
    CObjPtCloud cloud;
    CORVACTTools().ContourImage(&cloud, image, 0.4f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    std::vector<std::array<float, 2>> got;
    for (const CORVAPt& p : cloud.m_vPoints)
        got.push_back({p.x, p.y});
    // The order across cells is not part of this test, so the points are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    // From 0.2 to 1.0 the threshold 0.4 lies at 1/4 of the way from the dark pixel.
    const std::vector<std::array<float, 2>> expected = {{0.25f, 1}, {1, 0.25f}, {1, 1.75f}, {1.75f, 1}};
    // Each of the four crossed edges belongs to two cells. Appending per cell would give 8 points
    // here instead of 4.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k][0], expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(got[k][1], expected[k][1], 1e-6f) << k;
    }

    // A value at the threshold counts as below it; one column has no cell.
    CORVACTImage flat;
    flat.Create(3, 3, 0.4f);
    CObjPtCloud none;
    CORVACTTools().ContourImage(&none, flat, 0.4f, 0, 0, 1, 1, 0);
    CORVACTImage column;
    column.Create(5, 1, 0.9f);
    // The dark value in the middle would give two crossings if neighbours were compared along the
    // line, but a cell needs two pixels in both directions.
    column.m_Values[2] = 0.1f;
    CORVACTTools().ContourImage(&none, column, 0.4f, 0, 0, 1, 1, 0);
    // Both calls append to the same cloud, so this one check covers the flat image and the single
    // line of pixels.
    EXPECT_TRUE(none.m_vPoints.empty());
}

TEST(CORVACTToolsLoaderTest, NamesRunDescendingWithThePrefixBeforeTheFirstDigit)
{
    // The prefix ends at the first digit of the stem: "scan002" gives "scan", and "a.b7.bmp" gives
    // "a.b" because the extension starts at the last dot. A stem without digits is taken whole, as
    // with "layer_b". Where nothing is left, as for "0001" or ".bmp", the prefix becomes "noname".
    // The extension keeps its case.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> ordered;
        const char* prefix;
        const char* extension;
    } cases[] = {
        {{"scan002.tif", "scan010.tif", "scan001.tif"}, {"scan010.tif", "scan002.tif", "scan001.tif"}, "scan", "tif"},
        {{"0001.bmp", "0002.bmp"}, {"0002.bmp", "0001.bmp"}, "noname", "bmp"},
        {{".bmp"}, {".bmp"}, "noname", "bmp"},
        {{"layer_b.TIF", "layer_a.TIF"}, {"layer_b.TIF", "layer_a.TIF"}, "layer_b", "TIF"},
        {{"a.b7.bmp"}, {"a.b7.bmp"}, "a.b", "bmp"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names = c.names;
        std::string prefix, extension;
        CORVACTTools::OrderImageNames(names, prefix, extension);
        EXPECT_EQ(names, c.ordered);
        EXPECT_EQ(prefix, c.prefix) << c.names.front();
        EXPECT_EQ(extension, c.extension) << c.names.front();
    }
}

// ---- the commands ----------------------------------------------------------------------

class CTToolsCommandTest : public ::testing::Test {
protected:
    // Gives the test an empty folder and makes it the application's data path. The application
    // object outlives the test, so the settings changed here are saved first and put back by the
    // destructor.
    CTToolsCommandTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 (std::string("cttools_") + info->name() + "_" + std::to_string(::getpid()));
        // The test name and process id keep concurrent runs apart, but a process id can come round
        // again, so leftovers under the same name are cleared first.
        fs::remove_all(folder);
        fs::create_directories(folder);
        CORVAApp* app = CORVAApp::GetCurrent();
        previousDataPath = app->m_Settings.m_strDataPath;
        previousKod = app->m_Settings.m_nKOD;
        app->m_Settings.m_strDataPath = folder.string();
        app->m_Settings.m_nKOD = 0;
    }
    ~CTToolsCommandTest() override
    {
        CORVAApp* app = CORVAApp::GetCurrent();
        app->m_Settings.m_strDataPath = previousDataPath;
        app->m_Settings.m_nKOD = previousKod;
        // The overload with an error code does not throw on a file system error. An exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A stack on a 16-bit voxel model file, added to the document.
    CObjCTImageStack* AddRekStack(const std::string& name, const orvena::test::CtVolumeSpec& spec,
                                  const std::function<double(int, int, int)>& value)
    {
        const fs::path path = folder / (name + ".rek");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(orvena::test::WriteRekVolume(path, spec, value));
        auto stack = std::make_unique<CObjCTImageStack>();
        EXPECT_EQ(stack->LoadVolumeFile(path.string()), 0);
        // The document takes the stack over from here. The raw pointer is handed back so that a
        // test can set up the stack and later recognise it in the object list.
        CObjCTImageStack* added = stack.release();
        doc.AddObject(nullptr, added, 0);
        added->SetName(name);
        return added;
    }

    // A stack on a series of 24-bit bitmaps (grey in all three channels).
    CObjCTImageStack* AddBitmapStack(int columns, int rows, int slices, float pixelSize,
                                     const std::function<double(int, int, int)>& value)
    {
        std::vector<std::string> names;
        for (int k = 0; k < slices; ++k) {
            // Bitmap rows are padded to a multiple of 4 bytes: 10 columns need 30 bytes and take
            // 32. The pixel index below therefore steps by this length and not by 3 * columns.
            const int length = orvena::core::BitmapRowLength(columns);
            std::vector<uint8_t> pixels(static_cast<size_t>(length) * rows);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    // Values must lie in 0..1, since the cast to 8 bits would wrap anything
                    // larger. A value of 0.5 gives 127.5, which rounds to 128.
                    const auto g = static_cast<uint8_t>(std::lround(value(c, r, k) * 255.0));
                    for (int b = 0; b < 3; ++b)
                        pixels[static_cast<size_t>(r) * length + 3 * c + b] = g;
                }
            // Starting at 100 keeps the numbers at three digits, so sorting the names as text
            // agrees with the slice order.
            names.push_back("slice" + std::to_string(100 + k) + ".bmp");
            EXPECT_TRUE(orvena::core::WriteBitmapFile(folder / names.back(), columns, rows, length, pixels.data()));
        }
        auto stack = std::make_unique<CObjCTImageStack>();
        // The names carry no folder. The files lie in the folder that the constructor made the
        // data path.
        EXPECT_EQ(stack->LoadImageSeries(names, pixelSize, pixelSize, "bmp"), 0);
        CObjCTImageStack* added = stack.release();
        doc.AddObject(nullptr, added, 0);
        added->SetName("series");
        return added;
    }

    // Returns the objects in list order, which the tests rely on: stacks added first come first,
    // and a generated cloud or mesh follows them.
    std::vector<CORVAObject*> Objects()
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }

    // The part of a stack that a command may alter while it works. The comparison is exact,
    // threshold included, so a restored value has to be the saved one and not one recomputed from
    // a percentage.
    struct State {
        int columns, rows, slices;
        float threshold;
        bool operator==(const State&) const = default;
    };
    static State StateOf(CObjCTImageStack& stack)
    {
        State s{};
        stack.GetWorkingSize(s.columns, s.rows, s.slices);
        s.threshold = stack.m_fThreshold;
        return s;
    }

    orvena::test::LogCapture log;
    CORVADoc doc;
    // Holds a pointer to doc, so it has to be declared after it. Members are destroyed in reverse
    // order, and the override ends before the document goes.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    fs::path folder;
    std::string previousDataPath;
    int previousKod = 0;
};

// A ball with a soft edge, in voxel units. The value is 0.5 at distance r from the centre and
// falls by 0.35 per voxel outwards, so a threshold of 0.5 puts the surface at r. With r = 4 a
// voxel at distance 5 gets 0.15. The clamp gives plain 0 or 1 beyond about 1.43 voxels from the
// surface.
std::function<double(int, int, int)> Ball(double cx, double cy, double cz, double r)
{
    // Captures by value, because the returned function is called after the parameters are gone.
    return [=](int i, int j, int k) {
        const double d = std::sqrt((i - cx) * (i - cx) + (j - cy) * (j - cy) + (k - cz) * (k - cz));
        return std::clamp(0.5 + (r - d) * 0.35, 0.0, 1.0);
    };
}

TEST_F(CTToolsCommandTest, The2DPointcloudContoursTheCurrentImageAndKeepsTheStack)
{
    CObjCTImageStack* stack = AddRekStack("ball", {12, 12, 6, 2, 100.0f, 100.0f}, Ball(5.5, 5.5, 2.5, 4.0));
    stack->SetThreshold(0.3f);
    stack->m_nCurrentImage = 2;
    // Returning false from the handler stands for Cancel, and returning true for OK.
    log.services.ui.ExpectDialog(CBuild2DPointCloudDlg::IDD, [](DialogModel&) { return false; });
    CORVACTTools().Build2DPointcloud({stack});
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty()) << "Cancel leaves the undo history alone";

    float presetPercent = 0.0f;
    log.services.ui.ExpectDialog(CBuild2DPointCloudDlg::IDD, [&](DialogModel& m) {
        presetPercent = static_cast<float>(m.GetFloat(CBuild2DPointCloudDlg::IDC_THRESHOLD));
        // The dialog works in percent and the stack in fractions: the stack's 0.3 shows as 30, and
        // 50 is used as 0.5.
        m.SetFloat(CBuild2DPointCloudDlg::IDC_THRESHOLD, 50.0);
        return true;
    });
    CORVACTTools().Build2DPointcloud({stack});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_NEAR(presetPercent, 30.0f, 1e-4f);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], stack);
    auto* cloud = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetStatus(), "Generated");
    EXPECT_EQ(cloud->GetColor(), 0x0000FFu);
    EXPECT_EQ(cloud->GetName(), "ball");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Build 2D Pointcloud");
    EXPECT_EQ(stack->m_fThreshold, 0.3f) << "the working state is restored";

    // The same crossings as marching squares over image 2 at threshold 0.5.
    float t = 0, x = 0, y = 0, px = 0, py = 0, z = 0;
    stack->GetSliceGeometry(t, x, y, px, py, z);
    // The stack is changed here only after the check above has seen its restored threshold. The
    // reference contour needs the 0.5 that was entered in the dialog.
    stack->SetThreshold(0.5f);
    CObjPtCloud expected;
    CORVACTTools().ContourImage(&expected, *stack->GetCurrentImage(0), 0.5f, x, y, px, py, z);
    // Keeps the comparison below from passing on two empty clouds.
    ASSERT_GT(expected.m_vPoints.size(), 10u);
    ASSERT_EQ(cloud->m_vPoints.size(), expected.m_vPoints.size());
    for (size_t k = 0; k < expected.m_vPoints.size(); ++k)
        EXPECT_EQ(cloud->m_vPoints[k].x, expected.m_vPoints[k].x) << k;
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The smallest x lies below the largest, so the box was worked out from the points.
    EXPECT_LT(box[0], box[1]);
}

TEST_F(CTToolsCommandTest, The3DPointcloudDividesTheRangeByTheZReductionAndRestoresTheStack)
{
    // Material everywhere: closed in XY, the points of the side walls span
    // exactly the image range.
    CObjCTImageStack* stack = AddRekStack("full", {6, 6, 12, 2, 100.0f, 100.0f}, [](int, int, int) { return 0.8; });
    stack->SetThreshold(0.45f);
    const State before = StateOf(*stack);
    log.services.ui.ExpectDialog(CBuild3DMeshNewDlg::IDD, [&](DialogModel& m) {
        EXPECT_EQ(m.Field(CBuild3DMeshNewDlg::IDC_FROM).choices.size(), 12u);
        EXPECT_EQ(m.GetChoice(CBuild3DMeshNewDlg::IDC_FROM), 0);
        // Choices are counted from 0, so the last of the 12 images is choice 11.
        EXPECT_EQ(m.GetChoice(CBuild3DMeshNewDlg::IDC_TO), 11);
        EXPECT_NEAR(m.GetFloat(CBuild3DMeshNewDlg::IDC_THRESHOLD), 45.0, 1e-4);
        EXPECT_FALSE(m.GetBool(CBuild3DMeshNewDlg::IDC_CLOSED_XY));
        EXPECT_FALSE(m.GetBool(CBuild3DMeshNewDlg::IDC_CLOSED_Z));
        EXPECT_EQ(m.GetInt(CBuild3DMeshNewDlg::IDC_SKIP_XY), 1);
        EXPECT_EQ(m.GetInt(CBuild3DMeshNewDlg::IDC_SKIP_Z), 1);
        EXPECT_FALSE(m.GetBool(CBuild3DMeshNewDlg::IDC_KEEP_OLD_DATA));
        m.SetChoice(CBuild3DMeshNewDlg::IDC_FROM, 4);
        m.SetChoice(CBuild3DMeshNewDlg::IDC_TO, 10);
        m.SetBool(CBuild3DMeshNewDlg::IDC_CLOSED_XY, true);
        m.SetInt(CBuild3DMeshNewDlg::IDC_SKIP_Z, 2);
        m.SetBool(CBuild3DMeshNewDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    CORVACTTools().Build3DPointcloud({stack});
    EXPECT_TRUE(log.services.ui.Done());
    // The command ran with the z resolution halved and the threshold from the dialog, yet the
    // stack is back at 12 images and 0.45.
    EXPECT_EQ(StateOf(*stack), before);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    auto* cloud = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetStatus(), "Generated");
    EXPECT_EQ(cloud->GetColor(), 0x0000FFu);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Build 3D Pointcloud");

    // Images 4 / 2 = 2 to 10 / 2 = 5 of the stack halved in z.
    CObjCTImageStack reference;
    ASSERT_EQ(reference.LoadVolumeFile(stack->m_strFilePath), 0);
    float x = 0, y = 0, z0 = 0, dx = 0, dy = 0, dz = 0;
    reference.GetVolumeGeometry(1, 2, x, y, z0, dx, dy, dz);
    ASSERT_EQ(reference.m_nReductionZ, 2);
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Entries 4 and 5 of the box are the lowest and highest z. The cloud has to run from reduced
    // image 2 to reduced image 5, which is 3 steps of dz.
    EXPECT_NEAR(box[4], z0 + 2 * dz, 1e-5f);
    EXPECT_NEAR(box[5], z0 + 5 * dz, 1e-5f);
}

TEST_F(CTToolsCommandTest, The3DMeshOfASeriesIsPresetMeshedByPairsAndRestoresTheStack)
{
    // The ball reaches from 4 - 3.2 = 0.8 to 7.2 in z and the images run from 0 to 8, so the
    // surface at 0.5 lies wholly inside the stack.
    CObjCTImageStack* stack = AddBitmapStack(12, 11, 9, 0.1f, Ball(5.5, 5.0, 4.0, 3.2));
    stack->SetThreshold(0.4f);
    const State before = StateOf(*stack);
    log.services.ui.ExpectDialog(CBuild3DMeshNewDlg::IDD, [&](DialogModel& m) {
        using D = CBuild3DMeshNewDlg;
        EXPECT_EQ(m.Field(D::IDC_TO).choices.size(), 9u);
        EXPECT_NEAR(m.GetFloat(D::IDC_THRESHOLD), 40.0, 1e-4);
        EXPECT_EQ(m.GetInt(D::IDC_BLOCK_SIZE), 1000000);
        EXPECT_EQ(m.GetInt(D::IDC_BUFFER_SIZE), 3000000);
        EXPECT_FALSE(m.GetBool(D::IDC_REDUCTION));
        EXPECT_FALSE(m.GetBool(D::IDC_SEQUENTIAL));
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_MAX_SIDE_LENGTH)), -1.0f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_TRIANGLE_QUALITY)), 0.05f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(D::IDC_TOLERANCE)), 0.05f);
        // The preset file lies in the data path, which the fixture has pointed at its own folder.
        EXPECT_EQ(fs::path(m.GetText(D::IDC_FILE_NAME)), folder / "out.stl");
        m.SetFloat(D::IDC_THRESHOLD, 50.0);
        m.SetBool(D::IDC_CLOSED_XY, true);
        m.SetBool(D::IDC_CLOSED_Z, true);
        return true;
    });
    CORVACTTools().Build3DMesh({stack});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(StateOf(*stack), before);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u) << "without Keep old data the stack leaves into the undo step";
    auto* mesh = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetStatus(), "Generated");
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Build 3D Mesh");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // A positive signed volume means the triangles face outwards. A closed mesh turned inside out
    // would pass the check above and fail here.
    EXPECT_GT(orvena::test::SignedVolume(*mesh), 0.0);
    doc.m_Undo.Undo();
    // Undo has to bring back the very same stack object and take the mesh out again, so pointers
    // are compared.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stack});
}

TEST_F(CTToolsCommandTest, The3DMeshStoredSequentiallyLeavesOnlyItsFile)
{
    CObjCTImageStack* stack = AddBitmapStack(10, 10, 6, 0.1f, Ball(4.5, 4.5, 2.5, 2.6));
    const fs::path path = folder / "seq.stl";
    log.services.ui.ExpectDialog(CBuild3DMeshNewDlg::IDD, [&](DialogModel& m) {
        m.SetFloat(CBuild3DMeshNewDlg::IDC_THRESHOLD, 50.0);
        m.SetBool(CBuild3DMeshNewDlg::IDC_SEQUENTIAL, true);
        m.SetText(CBuild3DMeshNewDlg::IDC_FILE_NAME, path.string());
        return true;
    });
    CORVACTTools().Build3DMesh({stack});
    EXPECT_TRUE(log.services.ui.Done());
    // The triangles went to the file, so no mesh joins the document and no undo step is made. The
    // stack stays although Keep old data was not set.
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{stack});
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());
    ASSERT_TRUE(fs::exists(path));
    std::ifstream in(path, std::ios::binary);
    // A binary STL file has an 80 byte header, then a 4 byte triangle count, then 50 bytes per
    // triangle. A file of 200 triangles thus has 84 + 10000 = 10084 bytes. The size check shows
    // that the count agrees with what was written.
    in.seekg(80);
    uint32_t count = 0;
    in.read(reinterpret_cast<char*>(&count), 4);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(fs::file_size(path), 84u + 50u * count);
}

TEST_F(CTToolsCommandTest, The3DMeshOfAVoxelModelUsesTheBlockMesherAndReportsItsFailure)
{
    CObjCTImageStack* ball = AddRekStack("ball", {12, 12, 10, 2, 100.0f, 100.0f}, Ball(5.5, 5.5, 4.5, 3.5));
    // One image has no neighbour in z, so there is no cell to mesh, and this stack brings up the
    // failure message.
    CObjCTImageStack* single = AddRekStack("single", {12, 12, 1, 2, 100.0f, 100.0f}, Ball(5.5, 5.5, 0.0, 3.5));
    // Each selected stack opens a dialog of its own, so two answers are queued for the one call.
    for (int k = 0; k < 2; ++k)
        log.services.ui.ExpectDialog(CBuild3DMeshNewDlg::IDD, [](DialogModel& m) {
            m.SetFloat(CBuild3DMeshNewDlg::IDC_THRESHOLD, 50.0);
            m.SetBool(CBuild3DMeshNewDlg::IDC_KEEP_OLD_DATA, true);
            return true;
        });
    log.services.ui.ExpectMessage("Meshing failed!");
    CORVACTTools().Build3DMesh({ball, single});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> objects = Objects();
    // Both stacks are kept and one mesh is added behind them. Its name shows that it came from the
    // ball, so the failure of one stack does not cost the other its result.
    ASSERT_EQ(objects.size(), 3u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(objects[2]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "ball");
    EXPECT_EQ(mesh->GetDisplayMode(), 6);
    EXPECT_EQ(mesh->GetStatus(), "Generated");
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
}

TEST_F(CTToolsCommandTest, SliceMeshingChoosesItsRunByTheReductionAndStoringFlags)
{
    CObjCTImageStack* stack = AddBitmapStack(10, 10, 6, 0.1f, Ball(4.5, 4.5, 2.5, 2.6));
    stack->SetThreshold(0.3f);
    const State before = StateOf(*stack);
    // The result code alone does not tell whether there is a mesh: the last three rows return
    // MeshInMesh with an empty mesh and no file. The flags are compared with exact values, so a 2
    // does not count as a set flag.
    const struct {
        int reduction, sequential, result;
        bool meshed, file;   // the sequential run's mesh keeps its last part
    } cases[] = {
        {0, 0, CORVACTTools::MeshInMesh, true, false},  {0, 1, CORVACTTools::MeshInFile, true, true},
        {1, 0, CORVACTTools::Success, true, false},     {1, 1, CORVACTTools::MeshInMesh, false, false},
        {0, 2, CORVACTTools::MeshInMesh, false, false}, {2, 0, CORVACTTools::MeshInMesh, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reduction " << c.reduction << ", storing " << c.sequential);
        const fs::path path = folder / "slices.stl";
        // The path is shared by all rows, so a file left by an earlier row would spoil the check
        // for its existence.
        fs::remove(path);
        CObjTriMesh mesh;
        EXPECT_EQ(CORVACTTools().MeshStackSlices(&mesh, stack, 0, 5, 0.5f, 1, 1, 1, 1, c.reduction, 1000000, -1.0f,
                                                 0.05f, 0.01f, c.sequential, 3000000, path.string()),
                  c.result);
        EXPECT_EQ(!mesh.m_vTriangles.empty(), c.meshed);
        EXPECT_EQ(fs::exists(path), c.file);
        // The call meshes at 0.5 while the stack is set to 0.3, so a threshold that is not put
        // back shows up here.
        EXPECT_EQ(StateOf(*stack), before);
    }
}

TEST_F(CTToolsCommandTest, SubvoxelingAndResamplingChangeTheStackForGood)
{
    CObjCTImageStack* stack = AddRekStack("ball", {12, 10, 8, 2, 100.0f, 100.0f}, Ball(5.5, 4.5, 3.5, 3.0));
    stack->SetThreshold(0.4f);
    stack->SetSubvoxelParams(2, 1.5f);
    log.services.ui.ExpectDialog(CCTOptionsDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "CT-Options");
        EXPECT_NEAR(m.GetFloat(CCTOptionsDlg::IDC_THRESHOLD), 40.0, 1e-4);
        EXPECT_EQ(m.GetInt(CCTOptionsDlg::IDC_NEIGHBORHOOD), 2);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCTOptionsDlg::IDC_CALIBRATION)), 1.5f);
        EXPECT_EQ(m.Field(CCTOptionsDlg::IDC_NEIGHBORHOOD).maximum, 100.0);
        m.SetFloat(CCTOptionsDlg::IDC_THRESHOLD, 55.0);
        m.SetInt(CCTOptionsDlg::IDC_NEIGHBORHOOD, 3);
        m.SetFloat(CCTOptionsDlg::IDC_CALIBRATION, 1.25);
        return true;
    });
    // The two dialogs are queued in the order in which the two commands run below.
    log.services.ui.ExpectDialog(CResizeVoxelModelDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetInt(CResizeVoxelModelDlg::IDC_X_RESOLUTION), 12);
        EXPECT_EQ(m.GetInt(CResizeVoxelModelDlg::IDC_Y_RESOLUTION), 10);
        EXPECT_EQ(m.GetInt(CResizeVoxelModelDlg::IDC_Z_RESOLUTION), 8);
        m.SetInt(CResizeVoxelModelDlg::IDC_X_RESOLUTION, 7);
        m.SetInt(CResizeVoxelModelDlg::IDC_Y_RESOLUTION, 6);
        m.SetInt(CResizeVoxelModelDlg::IDC_Z_RESOLUTION, 5);
        return true;
    });
    CORVACTTools().Subvoxeling({stack});
    CORVACTTools().ResampleVoxelModel({stack});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_NEAR(stack->m_fThreshold, 0.55f, 1e-6f);
    int n = 0;
    float factor = 0;
    stack->GetSubvoxelParams(n, factor);
    EXPECT_EQ(n, 3);
    EXPECT_FLOAT_EQ(factor, 1.25f);
    // The threshold is taken from the stack itself, so this line tests the sizes. The threshold
    // was checked on its own above.
    EXPECT_EQ(StateOf(*stack), (State{7, 6, 5, stack->m_fThreshold}));
    // Neither command makes an undo step, so the old resolution and parameters cannot be brought
    // back through the document.
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());

    // Cancel changes nothing.
    log.services.ui.ExpectDialog(CCTOptionsDlg::IDD, [](DialogModel&) { return false; });
    CORVACTTools().Subvoxeling({stack});
    stack->GetSubvoxelParams(n, factor);
    EXPECT_EQ(n, 3);
}

TEST_F(CTToolsCommandTest, TheDispatcherBindsTheSixCommandsAndSmoothImageInvertsTheCurrentImage)
{
    namespace cmd = orvena::document::cmd;
    // Registration is shared by the whole process. The loop at the end removes the six commands
    // again, so later tests start without them.
    orvena::ct::RegisterCTToolCommands();
    for (int id : {cmd::Build2DPointcloud, cmd::Build3DPointcloud, cmd::InvertCurrentImages, cmd::ResampleVoxelModel,
                   cmd::Build3DMesh, cmd::Subvoxeling})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;
    CObjCTImageStack* stack = AddRekStack("ball", {8, 8, 4, 2, 100.0f, 100.0f}, Ball(3.5, 3.5, 1.5, 2.0));
    stack->m_nCurrentImage = 1;
    // A copy, because the command changes the values of the current image.
    const std::vector<float> before = stack->GetCurrentImage(0)->m_Values;
    doc.m_nCommandId = cmd::InvertCurrentImages;
    // The dispatcher gets its input through the document: the command id says what to run and the
    // selection says on which objects.
    doc.m_Selection1 = {stack};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    const CORVACTImage* image = stack->GetCurrentImage(0);
    ASSERT_EQ(image->m_Values.size(), before.size());
    // Inversion maps v to 1 - v, so 0.8 becomes 0.2.
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_FLOAT_EQ(image->m_Values[k], 1.0f - before[k]) << k;
    EXPECT_TRUE(std::all_of(image->m_Counts.begin(), image->m_Counts.end(), [](int c) { return c == 1; }));
    // A depth of 0 means that every wait cursor the command started was also ended.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    for (int id : {cmd::Build2DPointcloud, cmd::Build3DPointcloud, cmd::InvertCurrentImages, cmd::ResampleVoxelModel,
                   cmd::Build3DMesh, cmd::Subvoxeling})
        CORVADispatcher::Unregister(id);
}

TEST_F(CTToolsCommandTest, TheLoadersAddStacksNamedAfterTheirFiles)
{
    // Called for the bitmap files it writes. The stack it adds is the first object in the
    // document, which is why the loaded series is expected at index 1.
    AddBitmapStack(8, 6, 3, 0.1f, Ball(3.5, 2.5, 1.0, 2.0));
    std::vector<fs::path> files;
    // Picked out of order, so the descending order checked below has to come from the loader.
    for (const char* name : {"slice100.bmp", "slice102.bmp", "slice101.bmp"})
        files.push_back(folder / name);
    log.services.ui.ExpectOpenFiles(files);
    log.services.ui.ExpectDialog(CImageParamsDlg::IDD, [](DialogModel& m) {
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CImageParamsDlg::IDC_PIXEL_SIZE)), 0.085f);
        EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CImageParamsDlg::IDC_SLICE_DISTANCE)), 0.085f);
        return true;
    });
    // A path that differs from the folder of the files lets both directions be seen: the file
    // dialog opens at the old path, and the command then stores the folder of the chosen files.
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = "/nowhere";
    CORVACTTools().LoadImageStack();
    ASSERT_EQ(log.services.ui.FileDialogs().size(), 1u);
    EXPECT_EQ(log.services.ui.FileDialogs()[0].title, "Select Image-File(s)...");
    EXPECT_TRUE(log.services.ui.FileDialogs()[0].allowMultiple);
    EXPECT_EQ(log.services.ui.FileDialogs()[0].folder, fs::path("/nowhere"));
    EXPECT_EQ(fs::path(CORVAApp::GetCurrent()->m_Settings.m_strDataPath), folder);
    std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    auto* series = dynamic_cast<CObjCTImageStack*>(objects[1]);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetName(), "slice");
    EXPECT_EQ(series->GetStatus(), "CT-Images");
    EXPECT_EQ(series->m_FileNames, (std::vector<std::string>{"slice102.bmp", "slice101.bmp", "slice100.bmp"}));

    const fs::path rek = folder / "model.rek";
    ASSERT_TRUE(orvena::test::WriteRekVolume(rek, {6, 6, 3, 1, 80.0f, 80.0f}, [](int, int, int) { return 0.5; }));
    log.services.ui.ExpectOpenFiles(std::vector<fs::path>{rek});
    CORVACTTools().LoadVoxelModel();
    // A file it cannot open leaves the document as it was.
    log.services.ui.ExpectOpenFiles(std::vector<fs::path>{folder / "missing.rek"});
    CORVACTTools().LoadVoxelModel();
    EXPECT_TRUE(log.services.ui.Done() && log.services.ui.FileDialogsDone());
    objects = Objects();
    // The earlier two objects plus the one model that could be opened.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[2]->GetName(), "model");
    EXPECT_EQ(objects[2]->GetStatus(), "CT-Images");
    // Dialogs are kept in the order they were shown: entry 0 belongs to the image loader and entry
    // 1 to the first voxel model.
    EXPECT_EQ(log.services.ui.FileDialogs()[1].title, "Load Voxelmodel");
}

}   // namespace
