// Contours drawn by hand on a coarse jaw, as a technician draws them: a new
// order on the family's partial lower jaw without undercuts (about 30 k
// triangles) with the first indication's library material (spacer 0,
// thickness 2, edge 1.5, the inner bead; or the user-defined material with
// those figures), direction, block-out and work model by Next, then "Define
// Contour" and a few clicks around the arch in the main view from above, the
// last on the first to close the curve. The design step must give a clean
// tray without a message: no folded edge, no material thinner than 0.45 mm
// and no degenerate triangle.
//
// The clicks are pixels of a picture of the work model from above in which
// the scan's bounding box spans kPixelsPerMm per millimetre around the
// pixel kModelCentrePixel; the view is set up to show it so. A row with a
// camera gives screen pixels of the running program instead, and the main
// view takes the program's camera: the picks land where the program's do.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/TrayOrderWalk.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

using Pixel = std::array<int, 2>;

// The main view's camera as the running program had it when the contour was
// drawn, and where the view's client area starts on the screen.
struct ViewCamera {
    double modelview[16];
    double projection[16];
    int viewport[4];
    Pixel origin;
};

struct HandDrawnContour {
    const char* name;
    std::vector<Pixel> clicks;
    // Without a camera, the picture of the work model from above (below).
    const ViewCamera* camera = nullptr;
    // The order's material: the library one with the inner bead, or the
    // user-defined one with the same figures and no bead.
    bool libraryMaterial = true;
};

void PrintTo(const HandDrawnContour& contour, std::ostream* os) { *os << contour.name; }

constexpr int kViewWidth = 1600, kViewHeight = 1000;
constexpr float kPixelsPerMm = 5.6f;
constexpr std::array<int, 2> kModelCentrePixel{931, 429};

// Clicks (x, y, x, y, ...) given on the picture shown at 1 / 1.152 of its size.
std::vector<Pixel> Scaled(std::initializer_list<int> shown)
{
    std::vector<Pixel> pixels;
    const std::vector<int> xy(shown);
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        pixels.push_back(
            {static_cast<int>(std::lround(xy[i] * 1.152)), static_cast<int>(std::lround(xy[i + 1] * 1.152))});
    return pixels;
}

// The running program's main view on the contour step of this order, in a
// window of 1360 x 757 client pixels at (120, 141) on a 1600 x 1000 screen:
// the work model seen orthographically along its insertion direction.
const ViewCamera kProgramView = {{0.99920911276946078, -0.0012955148547449319, -0.039742554016171674, 0,
                                  -0.0012954943381748908, 0.99787791217933253, -0.065099877719056551, 0,
                                  0.03974255468495886, 0.065099877310771437, 0.99708702494879331, 0, 23.450978061340702,
                                  2.8080606141725539, -282.66109469813534, 1},
                                 {0.0082589527778786087, 0, 0, 0, 0, 0.014837748912260286, 0, 0, 0, 0,
                                  -0.0018547186140325357, 0, 0, 0, 0, 1},
                                 {0, 0, 1360, 757},
                                 {120, 141}};

const std::vector<HandDrawnContour>& Contours()
{
    static const std::vector<Pixel> ontoTheTeeth =
        Scaled({660, 470, 652, 380, 682, 292, 742, 244, 808, 232, 874, 244, 934, 292, 962, 380, 955, 470, 920,
                512, 900, 470, 900, 380, 862, 332, 808, 324, 754, 332, 716, 380, 712, 470, 698, 512, 660, 470});
    static const std::vector<HandDrawnContour> rows = {
        // Nineteen clicks around the arch; on the inner side of the molars
        // the curve runs close to the teeth.
        {"NineteenClicks",
         Scaled({660, 470, 652, 380, 682, 292, 742, 244, 808, 232, 874, 244, 934, 292, 962, 380, 955, 470, 920,
                 512, 886, 470, 882, 380, 862, 332, 808, 324, 754, 332, 736, 380, 732, 470, 698, 512, 660, 470})},
        // The same clicks on the program's screen: the one in the middle of
        // the front misses the model, and behind the right molars the curve
        // runs down a slit of the work model about 2 mm wide and 8 mm deep
        // and back up.
        {"NineteenClicksInTheProgram",
         Scaled({660, 470, 652, 380, 682, 292, 742, 244, 808, 232, 874, 244, 934, 292, 962, 380, 955, 470, 920,
                 512, 886, 470, 882, 380, 862, 332, 808, 324, 754, 332, 736, 380, 732, 470, 698, 512, 660, 470}),
         &kProgramView},
        // Ten of them, farther apart: where the curve climbs a left molar on
        // its inner side, the outer offset folds in a notch.
        {"TenClicks",
         Scaled({660, 470, 682, 292, 808, 232, 934, 292, 955, 470, 886, 470, 862, 332, 754, 332, 732, 470, 660, 470})},
        // Wider on the outer side, along the steep wall of the jaw: the
        // inner bead's path closes there, and its last ring must not stand
        // a hair before its first.
        {"AlongTheSteepWall",
         Scaled({646, 470, 645, 380, 676, 288, 740, 238, 808, 222, 876, 238, 940, 288, 970, 380, 968, 470, 920,
                 512, 886, 470, 882, 380, 862, 332, 808, 324, 754, 332, 736, 380, 732, 470, 698, 512, 646, 470})},
        // The inner side of the curve runs onto the teeth, where the
        // whole-tray smoothing pulls the rim and its band in: the wall mend
        // after it must take the rim's neighbours and the band out with the
        // rim, or the band folds under the outer surface as a thin lip.
        // With the library material the inner bead is swept along that rim
        // and united with the tray; the weld of its seam points must leave
        // no sliver there.
        {"OntoTheTeeth", ontoTheTeeth},
        {"OntoTheTeethUserDefinedMaterial", ontoTheTeeth, nullptr, false},
    };
    return rows;
}

const JawFamilyMember& FamilyMember(const std::string& name)
{
    for (const JawFamilyMember& member : JawFamily())
        if (member.name == name)
            return member;
    ADD_FAILURE() << "no family jaw " << name;
    return JawFamily().front();
}

class TrayHandDrawnContour : public TrayOrderWalk, public ::testing::WithParamInterface<HandDrawnContour> {};

TEST_P(TrayHandDrawnContour, TheDesignStepGivesACleanTrayWithoutAMessage)
{
    const HandDrawnContour& row = GetParam();
    ScopedTraySettings settings;
    SyntheticJawModel jaw = MakeJaw(FamilyMember("LowerPartialNoUndercuts").spec);
    const TrayFigures figures{"0.000", "2.000", "1.500"};
    ASSERT_NO_FATAL_FAILURE(WalkToWorkModel(jaw, "H-1", &figures));
    // The order's material is a library material with the inner bead: the
    // first indication's first material (a new order's), its values in the
    // application, the user-defined material another code (or that code,
    // for the user-defined material).
    const float library[] = {2.0f, 1.5f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f};
    std::copy(std::begin(library), std::end(library), td.app.m_fLibraryMaterial);
    td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode() + (row.libraryMaterial ? 100 : 0);
    auto* work = Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);

    // The picture's scale and centre are the scan's bounding box.
    float box[6];
    jaw.mesh.ComputeBoundingBox();
    jaw.mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float cx = 0.5f * (box[0] + box[1]), cy = 0.5f * (box[2] + box[3]);
    const float half = 0.5f * kViewWidth / kPixelsPerMm;
    if (row.camera) {
        const int* viewport = row.camera->viewport;
        td.views.Main().GetOpenGL().SetSceneSize(0.0f, viewport[2], viewport[3]);
        td.views.Main().SetCamera(row.camera->modelview, row.camera->projection, viewport);
    } else {
        td.views.Main().LookDownZ(cx + (0.5f * kViewWidth - kModelCentrePixel[0]) / kPixelsPerMm,
                                  cy - (0.5f * kViewHeight - kModelCentrePixel[1]) / kPixelsPerMm, half, kViewWidth,
                                  kViewHeight);
    }
    wizard->OnDefineContour();
    auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
    ASSERT_NE(curveTool, nullptr) << "Define Contour opened no curve tool";
    const Pixel origin = row.camera ? row.camera->origin : Pixel{0, 0};
    for (const Pixel& p : row.clicks)
        Click({p[0] - origin[0], p[1] - origin[1]});
    if (td.views.Current() != static_cast<CORVAInteractionElement*>(wizard)) {
        curveTool->OnCancel();
        FAIL() << "the curve did not close at its first click";
    }
    auto* contour = Find<CObjPtCloud>("TrayBoundaryCurve");
    ASSERT_NE(contour, nullptr);
    ASSERT_TRUE(NextEnabled());
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 5);
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 6);
    EXPECT_TRUE(ui.Done());
    auto* initial = Find<CObjTriMesh>("InitialTray");
    ASSERT_NE(initial, nullptr);
    const FoldFigures folds = FoldedEdges(*initial);
    EXPECT_EQ(folds.count, 0) << folds.Describe();
    const ThicknessFigures thickness = ThinnestPiece(*initial);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    const DegenerateFigures degenerate = DegenerateTriangles(*initial);
    EXPECT_EQ(degenerate.count, 0) << degenerate.Describe();
    std::cout << "[ contour  ] " << row.name << ": " << contour->GetNumPoints() << " contour points, initial tray "
              << initial->GetNumTriangles() << " triangles, thinnest " << thickness.thinnest << "\n";
}

INSTANTIATE_TEST_SUITE_P(CoarseJaw, TrayHandDrawnContour, ::testing::ValuesIn(Contours()),
                         [](const ::testing::TestParamInfo<HandDrawnContour>& info) {
                             return std::string(info.param.name);
                         });

}   // namespace
