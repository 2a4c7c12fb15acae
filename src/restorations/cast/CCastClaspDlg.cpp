// The clasp tool: opening (new, or from an element's record), the contour
// from the curve tool, the panel's values, OK, Cancel and the tool's end.
#include "restorations/cast/CCastClaspDlg.h"

#include <cmath>
#include <cstdint>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "restorations/cast/CCastClaspSmoothing.h"

namespace {

// Runs the panel for one swept bar, from opening to OK or Cancel. Opening fills the members either
// from defaults and remembered dimensions or from a checked record, then shows them in the panel.
// Profile, arm type, size and smoothing changes update a member and call OnCurveChanged to rebuild
// the element, while a wheel turn alters the element directly. OK reads the offset, builds a
// finished mesh and commits it together with a record of the unfinished state, so that the element
// can be reopened. Half the width is kept in the members; the panel, the defaults and the
// remembered dimensions use the full width.
constexpr const char* kProfileItems[] = {"Half-Round", "Half-Drop"};
// Positions equal the ArmType values, which also go into the record. Reordering the list would
// change the meaning of stored elements.
constexpr const char* kArmTypeItems[] = {"Double-Armed", "Single-Armed1", "Single-Armed2", "Constant"};
constexpr const char* kAdjustItems[] = {"Width", "Height", "Total Size"};
constexpr float kInProgressTransparency = 0.1f;
constexpr int kSharedStateOffered = 2;
constexpr int kSharedStateOn = 3;

// Rows stand in the order of the Kind values, because DefaultsOf indexes by kind. The first float
// is the full width: the clasp's 2.0 becomes a half width of 1.0 in InitNew.
const CCastClaspDlg::KindDefaults kKinds[3] = {
    {542, "Clasp", 2.0f, 1.0f, 0.0f, CCastClaspDlg::ProfileHalfRound, CCastClaspDlg::ArmDouble,
     CCastClaspDlg::AdjustTotalSize, 0},
    {310, "Lower Base", 4.0f, 1.5f, 0.0f, CCastClaspDlg::ProfileHalfDrop, CCastClaspDlg::ArmConstant,
     CCastClaspDlg::AdjustTotalSize, 1},
    {311, "Connector", 3.0f, 2.0f, 0.0f, CCastClaspDlg::ProfileHalfRound, CCastClaspDlg::ArmConstant,
     CCastClaspDlg::AdjustTotalSize, 0},
};

std::string FormatValue(float value) { return NumericLocale::Format("%.3f", static_cast<double>(value)); }

// Both ends count as inside; NaN and infinities fail.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}   // namespace

// A value outside the enum, such as 7, gets the clasp's row instead of reading past the table.
const CCastClaspDlg::KindDefaults& CCastClaspDlg::DefaultsOf(int kindValue)
{
    return kKinds[kindValue >= KindClasp && kindValue <= KindConnectorBar ? kindValue : KindClasp];
}

CCastClaspDlg::CCastClaspDlg() : CCastContourElementTool(TemplateId) {}

CCastClaspDlg::~CCastClaspDlg() = default;

// Clamping here matters beyond the captions: InitNew and OnOK use kind directly as an index into
// the remembered dimensions.
void CCastClaspDlg::SetKind(int kindValue)
{
    kind = kindValue >= KindClasp && kindValue <= KindConnectorBar ? kindValue : KindClasp;
}

// ---- opening ------------------------------------------------------------------------------

bool CCastClaspDlg::OnInitDialog()
{
    CCastElementTool::OnInitDialog();
    TakeModel();
    if (CToolWindow* window = GetWindow()) {
        const struct {
            int id;
            const char* const* items;
            size_t count;
        } lists[] = {{IdProfile, kProfileItems, std::size(kProfileItems)},
                     {IdArmType, kArmTypeItems, std::size(kArmTypeItems)},
                     {IdAdjust, kAdjustItems, std::size(kAdjustItems)}};
        for (const auto& list : lists) {
            window->ResetContent(list.id);
            // Each item is added with its index, the number that ShowValues selects by and the
            // selection handlers compare with the enums.
            for (size_t i = 0; i < list.count; ++i)
                window->AddItem(list.id, list.items[i], static_cast<int>(i));
        }
    }
    // Both ways of opening are handed over as callbacks, and OpenElement decides which one runs.
    // The lists are filled by then, so ShowValues can select in them.
    return OpenElement([this] { InitNew(); }, [this] { InitEdit(); });
}

// Has to run after every change of halfWidth. The height limits follow the half width too, not the
// height: a half width of 1.5 allows 0.5 to 4.5 for both.
void CCastClaspDlg::SetAdjustLimits()
{
    // Both dimensions of a local change stay within a third and three times
    // the half width.
    sweptSolid.m_fHalfWidthMin = halfWidth / 3.0f;
    sweptSolid.m_fHalfWidthMax = 3.0f * halfWidth;
    sweptSolid.m_fHeightMin = halfWidth / 3.0f;
    sweptSolid.m_fHeightMax = 3.0f * halfWidth;
}

void CCastClaspDlg::ShowValues()
{
    SetItemText(IdWidth, FormatValue(2.0f * halfWidth));
    SetItemText(IdHeight, FormatValue(height));
    SetItemText(IdOffset, FormatValue(offset));
    if (CToolWindow* window = GetWindow()) {
        window->SetCurrentItem(IdProfile, profileIndex);
        window->SetCurrentItem(IdArmType, armType);
        window->SetCurrentItem(IdAdjust, adjust);
        window->SetCaption(Text(DefaultsOf(kind).captionString, DefaultsOf(kind).caption));
    }
}

void CCastClaspDlg::InitNew()
{
    const KindDefaults& defaults = DefaultsOf(kind);
    const CastRememberedDimensions& remembered = RememberedCastDimensions();
    smoothingLevel = DefaultSmoothingLevel;
    // OnOK remembers the full width, so the remembered value and the default are both halved.
    halfWidth = 0.5f * RememberedOr(remembered.claspWidth[kind], defaults.width);
    height = RememberedOr(remembered.claspHeight[kind], defaults.height);
    // An offset of 0 is a choice too: it comes with the width once one was
    // accepted.
    const bool store = m_pApp && m_pApp->m_Settings.m_nStoreDimensions != 0;
    offset = store && remembered.claspWidth[kind] > 0.0f ? remembered.claspOffset[kind] : defaults.offset;
    profileIndex = defaults.profile;
    armType = defaults.armType;
    adjust = defaults.adjust;
    sweptSolid.m_nEndCapMode = defaults.endCapMode;
    SetAdjustLimits();
    ShowValues();
    StartNewElement(defaults.captionString, defaults.caption, Text(defaults.captionString, defaults.caption),
                    kInProgressTransparency);
}

// The array positions must match those StoreRecord writes. The record is loaded into locals first,
// so a rejected one leaves the values and curves of this class as they were.
void CCastClaspDlg::InitEdit()
{
    float floats[3] = {0.0f, 0.0f, 0.0f};
    int32_t ints[5] = {0, 0, 0, 0, 0};
    CObjPtCloud storedContour, storedSwept, storedSolidCurve;
    CObjPtCloud* const clouds[3] = {&storedContour, &storedSwept, &storedSolidCurve};
    std::vector<float> storedAngles;
    CObjTriMesh storedMesh;
    CORVAObject* edited = GetElementToEdit();
    // The record check comes first: only when it succeeds is the edited object dereferenced.
    const bool loaded = ElementToEditHasRecord(RecordType) &&
                        edited->m_ParamRecord.LoadClasp(floats, ints, clouds, &storedAngles, &storedMesh) >= 0;
    // A record with values no panel can show cannot be edited on.
    const bool sound = loaded && InRange(floats[0], MinHalfWidth, MaxHalfWidth) &&
                       InRange(floats[1], MinHeight, MaxHeight) && InRange(floats[2], 0.0f, MaxOffset) &&
                       ints[0] >= KindClasp && ints[0] <= KindConnectorBar && ints[1] >= ProfileHalfRound &&
                       ints[1] <= ProfileHalfDrop && ints[2] >= ArmDouble && ints[2] <= ArmConstant &&
                       ints[3] >= AdjustWidth && ints[3] <= AdjustTotalSize && ints[4] >= 0 &&
                       ints[4] <= CastContourSmoothingMaxLevel;
    if (!AcceptStored(sound, storedContour, storedAngles, storedSolidCurve))
        return;
    // The record holds the half width already, so nothing is halved here.
    halfWidth = floats[0];
    height = floats[1];
    offset = floats[2];
    // The record's kind replaces the one given to SetKind. It must be set before the caption and
    // end cap mode are derived from it.
    kind = ints[0];
    profileIndex = ints[1];
    armType = ints[2];
    adjust = ints[3];
    smoothingLevel = ints[4];
    sweptCurve = storedSwept;
    sweptCurve.SetObjectTag(profileIndex);
    sweptSolid.m_SweptCurve = storedSolidCurve;
    sweptSolid.m_SweptCurve.SetObjectTag(profileIndex);
    sweptSolid.m_vPointAngles = storedAngles;
    const KindDefaults& defaults = DefaultsOf(kind);
    // The end cap mode is not part of the record; it follows from the kind, with the same values
    // as in kKinds.
    sweptSolid.m_nEndCapMode = kind == KindLowerBase ? 1 : 0;
    SetAdjustLimits();
    ShowValues();
    // The stored mesh is the element as it was before finishing, so editing resumes on the uncut
    // shape.
    ResumeStoredElement(storedMesh, storedContour, defaults.captionString, defaults.caption,
                        Text(defaults.captionString, defaults.caption), kInProgressTransparency);
}

// ---- the panel's values ---------------------------------------------------------------------

void CCastClaspDlg::ReadSizeField(int id, bool isWidth)
{
    float typed = 0.0f;
    const bool read = NumericLocale::ParseFloat(GetItemText(id), typed) && std::isfinite(typed);
    if (isWidth)
        typed *= 0.5f;
    float& value = isWidth ? halfWidth : height;
    const float lo = isWidth ? MinHalfWidth : MinHeight;
    const float hi = isWidth ? MaxHalfWidth : MaxHeight;
    // Leaving the field without a change neither asks about wheel changes nor rebuilds. A typed
    // width of 3 was halved to 1.5 above and is compared with halfWidth.
    if (read && typed == value)
        return;
    // The question comes last, so it is asked only for a usable value. On bad input or a No, the
    // field shows the current value again.
    if (!read || !InRange(typed, lo, hi) || !ConfirmDiscardChanges()) {
        SetItemText(id, FormatValue(isWidth ? 2.0f * value : value));
        return;
    }
    value = typed;
    if (isWidth)
        SetAdjustLimits();
    // No curve is passed, so the contour stays; the uniform mode is why wheel changes had to be
    // given up first.
    OnCurveChanged(nullptr, ModeUniform);
}

void CCastClaspDlg::OnKillFocusWidth() { ReadSizeField(IdWidth, true); }
void CCastClaspDlg::OnKillFocusHeight() { ReadSizeField(IdHeight, false); }

void CCastClaspDlg::OnSelChangeProfile()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selected = window->GetCurrentItem(IdProfile);
    // An answer outside the enum, or the profile already in use, causes no rebuild.
    if (selected >= ProfileHalfRound && selected <= ProfileHalfDrop && selected != profileIndex) {
        profileIndex = selected;
        OnCurveChanged(nullptr, ModeKeep);
    }
    window->FocusView();
}

void CCastClaspDlg::OnSelChangeType()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const int selected = window->GetCurrentItem(IdArmType);
    if (selected >= ArmDouble && selected <= ArmConstant && selected != armType) {
        armType = selected;
        OnCurveChanged(nullptr, ModeArmTypeChanged);
    }
    window->FocusView();
}

// The choice takes effect at later wheel turns, where OnMouseWheel reads it.
void CCastClaspDlg::OnSelChangeAdjust() { TakeAdjustSelection(adjust, AdjustTotalSize); }

void CCastClaspDlg::ChangeSmoothing(int step)
{
    // A step beyond either end is ignored without a rebuild.
    const int level = smoothingLevel + step;
    if (level < 0 || level > CastContourSmoothingMaxLevel)
        return;
    smoothingLevel = level;
    OnCurveChanged(nullptr, ModeKeep);
}

void CCastClaspDlg::IncreaseSmoothing() { ChangeSmoothing(1); }
void CCastClaspDlg::DecreaseSmoothing() { ChangeSmoothing(-1); }

void CCastClaspDlg::OnEditingEntered()
{
    if (m_pApp)
        m_pApp->m_nSharedToolState = kSharedStateOffered;
}

void CCastClaspDlg::OnClearanceModeChanged()
{
    if (m_pApp)
        m_pApp->m_nSharedToolState = clearance.IsOn() ? kSharedStateOn : kSharedStateOffered;
}

bool CCastClaspDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    if (!editing || selectedPoint < 0 || (keyFlags & (MouseKeyLeft | MouseKeyShift)) != 0 || !m_pElement)
        return false;
    // The selected index is used on the swept curve, so it is checked against that curve's own
    // size.
    if (static_cast<size_t>(selectedPoint) >= sweptCurve.m_vPoints.size())
        return false;
    // The wheel delta arrives as a signed 16-bit word.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    // Total Size passes the step to both dimensions; Width or Height sets the other one's step to
    // zero.
    const float widthStep = adjust == AdjustHeight ? 0.0f : step;
    const float heightStep = adjust == AdjustWidth ? 0.0f : step;
    const CORVAPt& p = sweptCurve.m_vPoints[static_cast<size_t>(selectedPoint)];
    sweptSolid.AdjustProfileAtPoint(p.x, p.y, p.z, widthStep, heightStep, 0.0f, *m_pElement);
    // From now on ConfirmDiscardChanges has something to ask about.
    profileChanged = true;
    ElementChanged();
    return true;
}

// The offset field has no handler here, since its text is read only at OK.
void CCastClaspDlg::OnCommand(int id, int notifyCode)
{
    switch (notifyCode) {
    case NotifyKillFocus:
        if (id == IdWidth)
            OnKillFocusWidth();
        else if (id == IdHeight)
            OnKillFocusHeight();
        return;
    case NotifySelChange:
        if (id == IdProfile)
            OnSelChangeProfile();
        else if (id == IdArmType)
            OnSelChangeType();
        else if (id == IdAdjust)
            OnSelChangeAdjust();
        return;
    case NotifyClicked:
        OnButtonClicked(id);
        return;
    default:
        return;
    }
}

// ---- OK, Cancel, end ------------------------------------------------------------------------

void CCastClaspDlg::StoreRecord(ObjectParamRecord& record, const CObjTriMesh& unfinished) const
{
    // InitEdit reads these arrays by position, so both places must change together.
    const float floats[3] = {halfWidth, height, offset};
    const int32_t ints[5] = {kind, profileIndex, armType, adjust, smoothingLevel};
    const CObjPtCloud* const clouds[3] = {&contour, &sweptCurve, &sweptSolid.m_SweptCurve};
    record.StoreClasp(floats, ints, clouds, sweptSolid.m_vPointAngles, &unfinished);
}

void CCastClaspDlg::OnOK()
{
    if (IsWindowDestroyed() || !editing || !m_pElement)
        return;
    // Copied before finishing, because the record needs the uncut mesh while the element receives
    // the result.
    const CObjTriMesh unfinished = *m_pElement;
    float typed = 0.0f;
    // A refused offset returns before anything has changed, and editing goes on. Zero is valid and
    // selects finishing without an offset.
    if (!NumericLocale::ParseFloat(GetItemText(IdOffset), typed) || !InRange(typed, 0.0f, MaxOffset)) {
        ShowMessage(OffsetRangeString, "Offset must be between 0 and 5 mm!");
        return;
    }
    offset = typed;
    CObjTriMesh result;
    int outcome = -1;
    {
        // The inner block ends the scope before a failure is reported or the result committed.
        FinalizingScope scope(*this);
        outcome = offset > 0.0f ? FinishWithOffset(offset, result) : FinishWithoutOffset(result);
    }
    // On failure editing stays true and the element is kept, so the user can adjust and press OK
    // again.
    if (outcome != 0) {
        ReportFinalizingFailed();
        UpdateViews();
        return;
    }
    // Dimensions are remembered per kind, and only after finishing succeeded.
    CastRememberedDimensions& remembered = RememberedCastDimensions();
    remembered.claspWidth[kind] = 2.0f * halfWidth;
    remembered.claspHeight[kind] = height;
    remembered.claspOffset[kind] = offset;
    if (clearance.IsOn())
        clearance.SwitchOff(m_pElement);
    m_pElement->m_cDrawFlags = 0;
    editing = false;
    // The callback refers to the local copy, so it must run before OnOK returns.
    CommitElement(result, [this, &unfinished](ObjectParamRecord& record) { StoreRecord(record, unfinished); });
}

void CCastClaspDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    editing = false;
    CancelElement();
}

void CCastClaspDlg::PostNcDestroy()
{
    ClosingSteps();
    // Withdraws the 2 or 3 published during editing.
    if (m_pApp)
        m_pApp->m_nSharedToolState = 0;
    CCastElementTool::PostNcDestroy();
}
