// The upper base tool: outline, openings, enhancements and the plate on OK.

#include "restorations/cast/CCastOKBaseDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CCastOKBase.h"
#include "restorations/cast/CCastOKBaseSupport.h"

namespace {

constexpr int kProcessingString = 204;
// The position in this table is the texture kind itself: OnInitDialog adds the names in this order
// and TextureKind returns the selected index unchanged. Reordering the names would change what a
// stored kind shows on reopening.
constexpr const char* kTextureNames[4] = {"Without Texture", "Base Fine", "Base Medium", "Base Rough"};

}   // namespace

CCastOKBaseDlg::CCastOKBaseDlg() : CCastElementTool(TemplateId) {}

CCastOKBaseDlg::~CCastOKBaseDlg() = default;

void CCastOKBaseDlg::RegisterOKBaseTool()
{
    CPreplineDlg::SetFollowUpTool(CurveTypeBorder, [](CPreplineDlg&) {
        auto* tool = new CCastOKBaseDlg;
        // The token is taken before Create because OnInitDialog can close the tool again, for
        // instance when the model is missing or the patch cannot be cut. The raw pointer may then
        // dangle, and only the expired token tells.
        const std::weak_ptr<char> alive = tool->LifeToken();
        tool->Create(TemplateId);
        if (!alive.expired())
            tool->ShowWindow();
        return true;
    });
}

// ---- fields ------------------------------------------------------------------------------

float CCastOKBaseDlg::ReadField(int id, float current) const { return okbase::ReadNumber(GetItemText(id), current); }

void CCastOKBaseDlg::ShowField(int id, float value) { SetItemText(id, okbase::FormatNumber(value)); }

// The list's selection wins when it is a valid kind. Without a window, or with an index outside
// TextureNone to TextureRough, the last kind kept in m_nTexture is used, so the result stays in
// range for the plate and the record.
int CCastOKBaseDlg::TextureKind() const
{
    if (CToolWindow* window = GetWindow()) {
        const int current = window->GetCurrentItem(IdTexture);
        if (current >= CCastOKBase::TextureNone && current <= CCastOKBase::TextureRough)
            return current;
    }
    return m_nTexture;
}

CObjPtCloud* CCastOKBaseDlg::FindCurve(const char* name) const { return okbase::FindCurve(m_pDoc, name); }

// ---- opening -----------------------------------------------------------------------------

bool CCastOKBaseDlg::OnInitDialog()
{
    CCastElementTool::OnInitDialog();
    if (CToolWindow* window = GetWindow()) {
        window->SetCaption(Caption);
        window->ResetContent(IdTexture);
        for (int k = 0; k < 4; ++k)
            window->AddItem(IdTexture, kTextureNames[k], k);
        window->SetCurrentItem(IdTexture, 0);
    }
    if (GetElementToEdit()) {
        // The record type is tested first, so InitFromElement loads only from an element that
        // carries an upper base record.
        if (!ElementToEditHasRecord(ObjectParamRecord::typeOKBase) || InitFromElement() != 0) {
            RefuseEditing();
            return false;
        }
    } else {
        // Two kinds of failure are told apart: InputsMissing gets its own message here, while for
        // a failed cut InitNewBase has already shown one.
        const int result = InitNewBase();
        if (result == okbase::InputsMissing) {
            // Nothing was added or locked: the document stays as it was.
            ShowMessage(FinalizingFailedString, "Finalizing failed!");
            DestroyWindow();
            return false;
        }
        if (result != 0) {
            RefuseEditing();
            return false;
        }
    }
    UpdateViews();
    return true;
}

// Fills the fields, finds model and outline by name, cuts the patch and only then creates the
// display copy. Both failure returns therefore leave m_pDisplay null and the document without a
// new object. Returns 0, InputsMissing, or -1 when the cut fails.
int CCastOKBaseDlg::InitNewBase()
{
    CastRememberedDimensions& remembered = RememberedCastDimensions();
    m_fThickness = RememberedOr(remembered.okBaseThickness, DefaultThickness);
    m_fEnhanceThickness = RememberedOr(remembered.okBaseEnhanceThickness, DefaultEnhanceThickness);
    m_fEnhanceWidth = RememberedOr(remembered.okBaseEnhanceWidth, DefaultEnhanceWidth);
    ShowField(IdThickness, m_fThickness);
    ShowField(IdEnhanceThickness, m_fEnhanceThickness);
    ShowField(IdEnhanceWidth, m_fEnhanceWidth);

    m_pModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    m_pBorderCurve = FindCurve(BorderName);
    if (!m_pModel || !m_pBorderCurve)
        return okbase::InputsMissing;
    {
        orvena::platform::WaitCursor wait;
        CCastOKBase base;
        if (base.CutPatch(*m_pModel, *m_pBorderCurve, m_Patch, 0) != 0) {
            ShowMessage(DefineFailedString, DefineFailedText);
            m_bOkEnabled = false;
            EnableItem(IdOk, false);
            return -1;
        }
    }
    // The order matters: RebuildDisplayMesh needs an existing m_pDisplay to fill the mesh and to
    // size the three weight vectors, and InsertDisplayCopy resets the pointer to null when there
    // is no document to take the mesh.
    m_pDisplay = new CObjTriMesh;
    RebuildDisplayMesh();
    InsertDisplayCopy();
    m_nTexture = 0;
    m_Outline.Editor().Attach(m_pBorderCurve, m_pModel, 1);
    m_Outline.Editor().SetCurve(m_pBorderCurve, 1);
    return 0;
}

// Reopens a stored plate without cutting anything: patch, display mesh and vectors come straight
// from the record. Everything is loaded into locals and checked first, so a return of -1 leaves
// the members, the fields and the document's curves untouched.
int CCastOKBaseDlg::InitFromElement()
{
    CORVAObject* element = GetElementToEdit();
    float floats[3] = {0.0f, 0.0f, 0.0f};
    int32_t kind = 0;
    CObjPtCloud border, skeleton;
    CObjPtCloud* const clouds[2] = {&border, &skeleton};
    // Held by a smart pointer so that the early returns below free it; ownership is released only
    // once the record has passed its checks.
    auto display = std::make_unique<CObjTriMesh>();
    CObjTriMesh patch;
    std::vector<int32_t> lists[3];
    std::vector<int32_t>* const listPointers[3] = {&lists[0], &lists[1], &lists[2]};
    if (element->m_ParamRecord.LoadOKBase(floats, kind, clouds, display.get(), &patch, listPointers) != 0)
        return -1;
    // The patch's vertex count is the reference. The display mesh and the live, enhancement and
    // extra lists run parallel to it, so a patch of 500 vertices needs exactly 500 entries in each
    // of them.
    const size_t n = static_cast<size_t>(patch.GetNumPoints());
    // A record whose parts disagree cannot be edited: the tool would index
    // past the vectors.
    if (n == 0 || border.GetNumPoints() < 3 || static_cast<size_t>(display->GetNumPoints()) != n ||
        display->GetNumTriangles() != patch.GetNumTriangles() || lists[0].size() != n || lists[1].size() != n ||
        lists[2].size() != n || kind < CCastOKBase::TextureNone || kind > CCastOKBase::TextureRough)
        return -1;
    m_pModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->FindFixedModel(true)) : nullptr;
    if (!m_pModel)
        return -1;

    m_fThickness = floats[0];
    m_fEnhanceThickness = floats[1];
    m_fEnhanceWidth = floats[2];
    ShowField(IdThickness, m_fThickness);
    ShowField(IdEnhanceThickness, m_fEnhanceThickness);
    ShowField(IdEnhanceWidth, m_fEnhanceWidth);
    // The order live, enhancement, extra must match the one in which OnOK writes the lists. All
    // three have the same length, so a swap would pass the checks above unnoticed.
    m_LiveWeight = okbase::FloatsFromBits(lists[0]);
    m_EnhancementWeight = okbase::FloatsFromBits(lists[1]);
    m_ExtraThickness = okbase::FloatsFromBits(lists[2]);
    m_Patch.Clear();
    m_Patch = patch;
    m_Patch.ComputeBoundingBox();

    // The stored curves go back into the document under their fixed names because the other steps
    // look them up there: CutSkeleton and OnOK find the skeleton by name, and PostNcDestroy hands
    // the same names to the clean-up.
    m_pBorderCurve = okbase::AddNamedCurve(m_pDoc, border, BorderName, true);
    if (skeleton.GetNumPoints() > 0) {
        okbase::AddNamedCurve(m_pDoc, skeleton, SkeletonName, true);
        // A stored skeleton means that the stored patch already has its openings, and openings are
        // cut once only.
        m_bSkeletonizeEnabled = false;
        EnableItem(IdSkeletonize, false);
    }
    m_pModel->ComputeBoundingBox();
    m_pModel->GetMeshGrid(3.0f * m_pModel->GetAverageEdgeLength());

    // From here the raw pointer is the only handle on the mesh until InsertDisplayCopy gives it to
    // the document. It keeps the tags and the geometry it was stored with, so RebuildDisplayMesh
    // is not called, which would also zero the loaded vectors.
    m_pDisplay = display.release();
    m_pDisplay->ComputeBoundingBox();
    InsertDisplayCopy();
    m_nTexture = kind;
    if (CToolWindow* window = GetWindow())
        window->SetCurrentItem(IdTexture, kind);
    m_Outline.Editor().Attach(m_pBorderCurve, m_pModel, 1);
    m_Outline.Editor().SetCurve(m_pBorderCurve, 1);
    // Set last, so an element whose record was rejected is not locked by this method.
    element->m_nLockFlag = 1;
    return 0;
}

// ---- the display copy ----------------------------------------------------------------------

void CCastOKBaseDlg::InsertDisplayCopy()
{
    // Settles who owns the mesh: the document once it is added, otherwise nobody, in which case it
    // is deleted here. Later code must therefore expect a null m_pDisplay.
    if (!m_pDisplay)
        return;
    m_pDisplay->SetDisplayMode(DisplayMode);
    m_pDisplay->SetColor(DisplayColour);
    if (m_pDoc) {
        m_pDoc->AddObject(nullptr, m_pDisplay, 0);
    } else {
        delete m_pDisplay;
        m_pDisplay = nullptr;
    }
}

void CCastOKBaseDlg::RemoveDisplayCopy()
{
    // Deleted through the document by id, since the document owns the mesh. The pointer is cleared
    // in either case, so a second call does nothing.
    if (m_pDisplay && m_pDoc)
        m_pDoc->GetObjects().DeleteById(m_pDisplay->GetId());
    m_pDisplay = nullptr;
}

// Makes one display vertex per patch vertex in the same order, which is why the triangles can be
// copied as they are and why index i means the same vertex in the patch, the display and the three
// vectors. All weights and extra thicknesses restart at zero; use RebuildDisplayMeshKeepValues
// where they have to survive.
void CCastOKBaseDlg::RebuildDisplayMesh()
{
    if (!m_pDisplay)
        return;
    m_pDisplay->Clear();
    m_pDisplay->ReserveTrianglesAndPoints(m_Patch.GetNumTriangles(), m_Patch.GetNumPoints());
    for (const CORVAPt& p : m_Patch.m_vPoints) {
        CORVAPt q = p;
        // Each vertex moves 0.05 mm along its own normal, which keeps the copy from coinciding
        // with the model surface. A vertex with normal (0, 0, 1) at z = 2.00 is shown at z = 2.05.
        q.x += DisplayLift * p.nx;
        q.y += DisplayLift * p.ny;
        q.z += DisplayLift * p.nz;
        q.tag = 0;
        m_pDisplay->AddVertex(q);
    }
    m_pDisplay->m_vTriangles = m_Patch.m_vTriangles;
    m_pDisplay->ComputeBoundingBox();
    const size_t n = static_cast<size_t>(m_Patch.GetNumPoints());
    m_LiveWeight.assign(n, 0.0f);
    m_EnhancementWeight.assign(n, 0.0f);
    m_ExtraThickness.assign(n, 0.0f);
}

// Carries the enhancements over to a newly cut patch by position, because a new cut numbers its
// vertices afresh. Old points and values are copied before RebuildDisplayMesh wipes them. Old and
// new points are both lifted, so they compare directly.
void CCastOKBaseDlg::RebuildDisplayMeshKeepValues()
{
    if (!m_pDisplay)
        return;
    CObjPtCloud old;
    old.m_vPoints = m_pDisplay->m_vPoints;
    const std::vector<float> live = m_LiveWeight, weight = m_EnhancementWeight, extra = m_ExtraThickness;
    RebuildDisplayMesh();
    if (old.GetNumPoints() == 0)
        return;
    old.ComputeBoundingBox();
    const CORVACloudGrid* grid = old.GetCloudGrid(3.0f * old.GetAveragePointDistance());
    if (!grid)
        return;
    const CORVAPt* first = old.m_vPoints.data();
    const int n = m_pDisplay->GetNumPoints();
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAPt& p = m_pDisplay->m_vPoints[static_cast<size_t>(i)];
        // A new vertex with no old point within 0.02 mm, such as one in an area the outline has
        // just taken in, keeps tag, weights and extra thickness at zero.
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, KeepValuesReach);
        if (!nearest)
            continue;
        // The grid returns a pointer into old.m_vPoints, so the difference from the first element
        // is the old vertex index, which also indexes the saved vectors. The old points must not
        // be reallocated while the grid is in use.
        const size_t k = static_cast<size_t>(nearest - first);
        p.tag = nearest->tag;
        m_LiveWeight[static_cast<size_t>(i)] = live[k];
        m_EnhancementWeight[static_cast<size_t>(i)] = weight[k];
        m_ExtraThickness[static_cast<size_t>(i)] = extra[k];
    }
}

// Turns the weights into integer vertex tags from 0 to 1000, a weight of 0.5 giving 500. The
// larger of live and accepted weight is used, so a band being drawn never hides one already
// accepted.
void CCastOKBaseDlg::SetDisplayTags()
{
    if (!m_pDisplay)
        return;
    const size_t n = std::min(m_pDisplay->m_vPoints.size(), m_LiveWeight.size());
    for (size_t i = 0; i < n; ++i)
        m_pDisplay->m_vPoints[i].tag =
            static_cast<int32_t>(std::max(m_LiveWeight[i], m_EnhancementWeight[i]) * 1000.0f);
}

// ---- openings and enhancements --------------------------------------------------------------

void CCastOKBaseDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode == NotifySelChange && id == IdTexture) {
        m_nTexture = TextureKind();
        return;
    }
    if (notifyCode == NotifyClicked && id == IdSkeletonize) {
        if (m_bSkeletonizeEnabled)
            OnSkeletonize();
    } else if (notifyCode == NotifyClicked && id == IdStartEnhancement) {
        OnStartEnhancement();
    } else {
        CCastElementTool::OnCommand(id, notifyCode);
    }
}

void CCastOKBaseDlg::OnSkeletonize() { OpenCurveTool(CurveTypeSkeleton); }

void CCastOKBaseDlg::OnStartEnhancement() { OpenCurveTool(CurveTypeEnhancement); }

void CCastOKBaseDlg::OpenCurveTool(int curveType)
{
    // One curve tool at a time: m_pCurveTool stays set until OnCurveToolEnd clears it. An empty
    // patch gives the curve tool nothing to draw on.
    if (m_pCurveTool || m_Patch.GetNumTriangles() == 0)
        return;
    ShowWindow(false);
    auto* curveTool = new CPreplineDlg;
    curveTool->SetCurveType(curveType);
    if (curveType == CurveTypeEnhancement)
        curveTool->m_bOpenAllowed = 1;
    // Connects the curve tool to this one, which receives its reports through OnChildToolUpdate
    // and OnChildToolEnded.
    curveTool->parentTool = this;
    // The curve is drawn on m_Patch itself, not on the display copy or the whole model. The curve
    // tool is given its address, so the patch has to stay in place while that tool runs.
    curveTool->SetObjectList({&m_Patch});
    m_pCurveTool = curveTool;
    curveTool->Create(CPreplineDlg::TemplateId);
    curveTool->ShowWindow();
}

void CCastOKBaseDlg::OnChildToolUpdate(void* pointer, int /*index*/)
{
    OnCurveChanged(static_cast<const CObjPtCloud*>(pointer));
}

void CCastOKBaseDlg::OnChildToolEnded(int code, int result) { OnCurveToolEnd(code, result); }

void CCastOKBaseDlg::OnCurveChanged(const CObjPtCloud* curve)
{
    if (!m_pDisplay)
        return;
    const size_t n = static_cast<size_t>(m_pDisplay->GetNumPoints());
    // The live weights are recomputed from nothing on every report, so they follow the line as it
    // is now. A null curve or one of fewer than two points leaves them all at zero.
    m_LiveWeight.assign(n, 0.0f);
    if (curve && curve->GetNumPoints() >= 2) {
        // The field holds the full width of the band, while BandWeight measures from its centre
        // line: a width of 10 mm reaches 5 mm to each side.
        const float halfWidth = 0.5f * ReadField(IdEnhanceWidth, m_fEnhanceWidth);
        CORVAPtCloudFunc cloudFunc;
        float length = 0.0f;
        for (size_t i = 1; i < curve->m_vPoints.size(); ++i) {
            const CORVAPt &a = curve->m_vPoints[i - 1], &b = curve->m_vPoints[i];
            length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        CObjPtCloud line;
        // The whole-number part of the length serves as the count, which spaces the points about a
        // millimetre apart however densely the line was drawn. A line of 37.6 mm is resampled with
        // a count of 37.
        cloudFunc.ResampleOpenPolylineByCount(*curve, line, static_cast<int>(length), true);
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt& p = m_pDisplay->m_vPoints[i];
            const float point[3] = {p.x, p.y, p.z};
            const float d = cloudFunc.GetDistanceToPolyline(point, line, false);
            m_LiveWeight[i] = okbase::BandWeight(d, halfWidth);
        }
    }
    SetDisplayTags();
    UpdateViews();
}

// Takes control back from the curve tool and applies its result. A cancelled curve drops only the
// live weights, a skeleton cuts the patch, and an enhancement line is merged into the accepted
// bands. The tool's window is shown again on every path.
void CCastOKBaseDlg::OnCurveToolEnd(int curveType, int accepted)
{
    m_pCurveTool = nullptr;
    // Mouse and key events went to the curve tool while it ran; they come back to this tool here.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetInteractionElement(this);
    if (m_pDoc)
        m_pDoc->m_nBusy = 1;
    savedBusyFlag = 0;
    pickMode = PickModeNone;
    attached = 1;
    orvena::platform::WaitCursor wait;
    const float enhancement = ReadField(IdEnhanceThickness, m_fEnhanceThickness);
    if (!accepted) {
        std::fill(m_LiveWeight.begin(), m_LiveWeight.end(), 0.0f);
        SetDisplayTags();
    } else if (curveType == CurveTypeSkeleton) {
        CObjTriMesh cut;
        if (!CutSkeleton(cut)) {
            ShowMessage(SkeletonFailedString, SkeletonFailedText);
            // The rejected curve must go, because its mere presence counts as openings elsewhere:
            // ApplyBorderChange would try to cut it again and OnOK would no longer report a single
            // border.
            if (CObjPtCloud* skeleton = FindCurve(SkeletonName))
                m_pDoc->GetObjects().DeleteById(skeleton->GetId());
        } else {
            m_Patch.Clear();
            m_Patch.SwapGeometryWithAdjacency(cut);
            m_Patch.ComputeBoundingBox();
            m_bSkeletonizeEnabled = false;
            EnableItem(IdSkeletonize, false);
            // The cut patch has a different set of vertices, so display and vectors are built anew
            // and bands accepted before this step do not carry over.
            RebuildDisplayMesh();
        }
    } else if (curveType == CurveTypeEnhancement) {
        // The accepted line counts, also one that reached the document
        // without change reports (read from a file); one of fewer than two
        // points gives no weight and adds nothing.
        if (const CObjPtCloud* line = FindCurve(EnhancementName))
            OnCurveChanged(line);
        // Overlapping bands combine by maximum, not by sum. With an enhancement of 0.3 mm and a
        // weight of 0.5 this line offers 0.15 mm; a vertex that already has 0.3 mm keeps 0.3 and
        // does not become 0.45. The thickness is fixed at this moment, so later edits of the field
        // affect only later bands.
        for (size_t i = 0; i < m_LiveWeight.size(); ++i) {
            m_ExtraThickness[i] = std::max(m_ExtraThickness[i], enhancement * m_LiveWeight[i]);
            m_EnhancementWeight[i] = std::max(m_EnhancementWeight[i], m_LiveWeight[i]);
            m_LiveWeight[i] = 0.0f;
        }
        SetDisplayTags();
        // The band now lives in the vectors, so the line is no longer needed, and it would
        // otherwise still be found under its name when the next one ends.
        if (CObjPtCloud* line = FindCurve(EnhancementName))
            m_pDoc->GetObjects().DeleteById(line->GetId());
    }
    UpdateViews();
    if (CToolWindow* window = GetWindow())
        window->DockTopRight(m_pView);
    ShowWindow(true);
}

// The result goes to a separate mesh, so m_Patch is still whole when the cut fails. The last
// argument of CutPatch is 1 for openings, against 0 where the outline cuts the patch out of the
// model.
bool CCastOKBaseDlg::CutSkeleton(CObjTriMesh& cut)
{
    CObjPtCloud* skeleton = FindCurve(SkeletonName);
    if (!skeleton)
        return false;
    CCastOKBase base;
    return base.CutPatch(m_Patch, *skeleton, cut, 1) == 0;
}

// ---- the outline ------------------------------------------------------------------------------

bool CCastOKBaseDlg::ApplyBorderChange()
{
    // Recuts in a fixed order: the outline from the model, then the openings from that patch, then
    // the display and vectors from the final result. Until the first cut has succeeded, m_Patch is
    // not touched.
    if (!m_pModel || !m_pBorderCurve)
        return false;
    m_Outline.Editor().RebuildControlPoints();
    orvena::platform::WaitCursor wait;
    CCastOKBase base;
    CObjTriMesh patch;
    if (base.CutPatch(*m_pModel, *m_pBorderCurve, patch, 0) != 0) {
        // The display keeps the last good patch; OK stays off until the tool closes.
        ShowMessage(DefineFailedString, DefineFailedText);
        m_bOkEnabled = false;
        EnableItem(IdOk, false);
        return false;
    }
    m_Patch.Clear();
    m_Patch.SwapGeometryWithAdjacency(patch);
    m_Patch.ComputeBoundingBox();
    // The new patch comes from the full model and so has no openings yet; they have to be cut
    // again from the stored skeleton curve.
    if (FindCurve(SkeletonName)) {
        CObjTriMesh cut;
        if (CutSkeleton(cut)) {
            m_Patch.Clear();
            m_Patch.SwapGeometryWithAdjacency(cut);
            m_Patch.ComputeBoundingBox();
        } else {
            // The plate goes on without openings; the display and the
            // vectors follow the new patch all the same, so that they keep
            // one entry per patch vertex.
            ShowMessage(SkeletonFailedString, SkeletonFailedText);
        }
    }
    // Runs once, after both cuts, so that the vectors match the vertices of the patch that is
    // finally kept.
    RebuildDisplayMeshKeepValues();
    UpdateViews();
    return true;
}

// ---- OK, Cancel, closing ----------------------------------------------------------------------

void CCastOKBaseDlg::OnOK()
{
    if (!m_bOkEnabled || m_Patch.GetNumTriangles() == 0)
        return;
    // The plate is built from a copy, while m_Patch itself is what goes into the record for
    // reopening.
    CObjTriMesh patch;
    patch = m_Patch;
    const std::vector<float> extra = m_ExtraThickness;
    m_fThickness = ReadField(IdThickness, m_fThickness);
    m_fEnhanceThickness = ReadField(IdEnhanceThickness, m_fEnhanceThickness);
    m_fEnhanceWidth = ReadField(IdEnhanceWidth, m_fEnhanceWidth);
    const int kind = TextureKind();
    // Each vertex gets the plate thickness plus its own extra: with 0.6 and 0.3 mm, 0.9 at the
    // centre of a band and 0.6 outside it.
    std::vector<float> thickness = extra;
    for (float& value : thickness)
        value += m_fThickness;

    CObjTriMesh plate;
    int built = -1;
    {
        // The scope ends with this block, before the failure message is shown or the element is
        // added.
        FinalizingScope scope(*this);
        SetStatus(kProcessingString, "Processing...", 0);
        CCastOKBase base;
        // A patch with openings has inner borders besides the outline, so the single-border flag
        // is set only when no skeleton curve exists.
        const uint8_t singleBorder = FindCurve(SkeletonName) ? 0 : 1;
        built = base.BuildPlate(patch, thickness, singleBorder, kind, plate);
    }
    if (built != 0) {
        // Outline, openings and enhancements stay for another try.
        ShowMessage(DefineFailedString, DefineFailedText);
        return;
    }
    // Remembered only after a successful build, so values that gave no plate do not become the
    // defaults of the next one.
    CastRememberedDimensions& remembered = RememberedCastDimensions();
    remembered.okBaseThickness = m_fThickness;
    remembered.okBaseEnhanceThickness = m_fEnhanceThickness;
    remembered.okBaseEnhanceWidth = m_fEnhanceWidth;

    AddElementInProgress(new CObjTriMesh, UpperBaseString, Caption, ElementName, ElementTransparency);
    CObjPtCloud noSkeleton;
    CObjPtCloud* skeleton = FindCurve(SkeletonName);
    const float floats[3] = {m_fThickness, m_fEnhanceThickness, m_fEnhanceWidth};
    // A plate without openings stores an empty cloud in the second place; InitFromElement reads
    // zero points there as no openings and leaves Skeletonize available.
    const CObjPtCloud* const clouds[2] = {m_pBorderCurve, skeleton ? skeleton : &noSkeleton};
    // The extra thickness is stored without the plate thickness, which has its own place in
    // floats. Storing the sum would add the plate thickness a second time after reopening.
    const std::vector<int32_t> lists[3] = {okbase::BitsFromFloats(m_LiveWeight),
                                           okbase::BitsFromFloats(m_EnhancementWeight), okbase::BitsFromFloats(extra)};
    const std::vector<int32_t>* const listPointers[3] = {&lists[0], &lists[1], &lists[2]};
    CObjTriMesh* display = m_pDisplay;
    const CObjTriMesh* storedPatch = &m_Patch;
    CommitElement(plate, [&](ObjectParamRecord& record) {
        record.StoreOKBase(floats, kind, clouds, display, storedPatch, listPointers);
    });
}

void CCastOKBaseDlg::OnCancel() { CancelElement(); }

bool CCastOKBaseDlg::PreTranslateKey(int virtualKey)
{
    if (m_Outline.DeleteKey(virtualKey)) {
        UpdateViews();
        return false;
    }
    return CCastElementTool::PreTranslateKey(virtualKey);
}

void CCastOKBaseDlg::PostNcDestroy()
{
    // The display copy and the three named curves are working objects in the document and are
    // dealt with first. The base class comes last, and no member is touched after it.
    RemoveDisplayCopy();
    CloseElementTool({BorderName, SkeletonName, EnhancementName});
    CCastElementTool::PostNcDestroy();
}

// ---- the views' protocol ----------------------------------------------------------------------

void CCastOKBaseDlg::Draw() { m_Outline.Draw(); }

void CCastOKBaseDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_Outline.MouseMove(x, y, flags))
        UpdateViews();
}

void CCastOKBaseDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/) { m_Outline.LButtonDown(); }

void CCastOKBaseDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    // The patch is cut again only when a drag has ended successfully; during the drag OnMouseMove
    // just redraws, as a cut on every move would be slow.
    if (m_Outline.LButtonUp())
        ApplyBorderChange();
}

void CCastOKBaseDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (m_Outline.DeleteKey(virtualKey))
        UpdateViews();
    else
        CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}
