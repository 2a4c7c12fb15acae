/*
 * Moves overlapping tiles along one direction until the surfaces they share agree. ZAlignment runs
 * the whole job: Align has a CRivIROZAlignData project the tiles onto each other, group the
 * connected ones and build a matrix of point pairs for each group. SolveAllParts then fits the
 * groups one after the other through SolvePart and stores the factors back in that object, from
 * which Align reads them. ApplyShift finally puts a moved copy of each cloud into the document.
 * The projections and the fit must use the same direction, which Align passes to both.
 */
#include "scanners/velkor/CRivIROZAlign.h"

#include <cmath>
#include <cstdint>

#include "core/CMathFloatMatrix.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROZAlignData.h"

using orvena::objects::StrPrintfC;

CRivIROZAlign::CRivIROZAlign() : m_pCalibration(&GetVelkorCalibration())
{
    std::copy(m_pCalibration->CamTrans, m_pCalibration->CamTrans + 3, m_fDirection);
}

CRivIROZAlign::~CRivIROZAlign() = default;

float CRivIROZAlign::ResolutionOf(const CORVABase& owner)
{
    const CORVAApp* app = owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent();
    const float resolution = app ? app->m_Settings.m_RivIRO.m_fResolution : 0.0f;
    // NaN fails the comparison with 0 and infinity fails isfinite, so the result is always a
    // positive, finite divisor.
    return resolution > 0.0f && std::isfinite(resolution) ? resolution : DefaultResolution;
}

void CRivIROZAlign::SetStatusText(const std::string& text) const
{
    if (CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent())
        app->SetStatusText(text, 0);
}

void CRivIROZAlign::Log(const std::string& text) const
{
    if (m_cLog && m_pMonitor)
        m_pMonitor->Log(text);
}

void CRivIROZAlign::ZAlignment(const std::vector<CObjPtCloud*>& clouds)
{
    if (clouds.size() < 2)
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep(UndoLabel);
    orvena::platform::WaitCursor wait;
    // The tiles are in scanner coordinates, where CamTrans is given.
    const float* c = m_pCalibration->CamTrans;
    std::vector<float> factors(clouds.size(), 0.0f);
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    if (Align(clouds, DefaultSampleCount, DefaultRadiusFactor, c, factors.data()) == -1)
        return;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "\n*** Total Time");
    for (size_t i = 0; i < clouds.size(); ++i) {
        CObjPtCloud& cloud = *clouds[i];
        const float f = factors[i];
        Log(StrPrintfC("Cloud %s, Faktor: %.5f\n", cloud.GetName().c_str(), static_cast<double>(f)));
        const float shift[3] = {f * c[0], f * c[1], f * c[2]};
        ApplyShift(cloud, shift);
        const int32_t code = cloud.m_nScanGridSize;
        const int32_t column = code & 255, row = (code / 256) & 255;
        float T[3];
        ComputeTileTranslation(column, row, f, T);
        Log(StrPrintfC("Cloud %d-%d, translation = %f  %f  %f\n", column, row, static_cast<double>(T[0]),
                       static_cast<double>(T[1]), static_cast<double>(T[2])));
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

int32_t CRivIROZAlign::Align(const std::vector<CObjPtCloud*>& clouds, int32_t sampleCount, float radiusFactor,
                             const float* direction, float* values)
{
    // SolvePart reads the direction from this member, so it has to be set before SolveAllParts
    // runs.
    std::copy(direction, direction + 3, m_fDirection);
    CRivIROZAlignData data;
    data.m_pMonitor = m_pMonitor;
    data.m_pApp = m_pApp;
    data.m_cLog = m_cLog;
    Log("\n*******  Z-Alignment\n\n");
    Log("*** Preparing clouds\n");
    SetStatusText("Preparing clouds...");
    // The order is fixed: the projections need the spacings and search grids made here, and the
    // parts are found from the projections.
    data.Prepare(clouds, sampleCount, radiusFactor, direction);
    SetStatusText("Aligning...");
    data.BuildProjections();
    if (m_cLog)
        data.LogProjections();
    const int32_t parts = data.BuildParts();
    if (m_cLog)
        data.LogParts();
    // Without a connected pair of tiles `values` is left unwritten.
    if (parts == 0) {
        Log("JUST SINGLE OBJECTS, NO MATCHING!!!!\n");
        SetStatusText("Ready");
        return -1;
    }
    float mean = 0.0f;
    SolveAllParts(data, mean, parts);
    data.GetValues(values);
    SetStatusText("Ready");
    return 0;
}

// The mean gives each part the same weight, however many pairs it has. A part without pairs adds 0
// to the sum but still counts in the divisor.
int32_t CRivIROZAlign::SolveAllParts(CRivIROZAlignData& data, float& mean, int32_t parts)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < parts; ++i) {
        CMathFloatVector x(static_cast<int>(data.GetPart(i).m_vMembers.size()) - 1);
        sum += SolvePart(data.GetPartMatrix(i), x);
        data.SetPartValues(i, x);
    }
    mean = parts > 0 ? sum / static_cast<float>(parts) : 0.0f;
    if (m_cLog) {
        Log(StrPrintfC("Resulting average point distance: %f\n", static_cast<double>(mean)));
        SetStatusText(StrPrintfC("Average point distance: %f\n", static_cast<double>(mean)));
    }
    return 0;
}

// Minimises the sum of |(s + fa·c) − (h + fb·c)|² over all pairs. With c of length 1 the
// derivatives give linear equations: an element of K pairs adds K·(fa − fb) = −sigma to the row of
// a and the negated equation to the row of b. Sigma is the sum of (s − h)·c, so distances across c
// do not influence the factors.
float CRivIROZAlign::SolvePart(CStorePtrMatrix<CORVAMatchMatrixElement>& elements, CMathFloatVector& x)
{
    const int32_t n = elements.GetRowLength();
    const int m = std::max(n - 1, 0);
    const float* c = m_fDirection;
    CMathFloatMatrix A(m, m);
    CMathFloatVector y(m);
    x = CMathFloatVector(m);
    // The matrix is stored column by column. Index r + col·rows must match what SolveLinearSystem
    // expects.
    auto at = [&A](int r, int col) -> float& { return A.data[r + col * A.rows]; };
    // Every element (a, b) with its pairs: s_k of member a, h_k on member b.
    auto forEachElement = [&elements, n](auto&& visit) {
        // Index a is the source tile and b the tile it was projected onto. The division by 3 drops
        // a remainder: an element made from 5 pairs has 7 floats and counts as 2 pairs.
        for (int32_t a = 0; a < n; ++a)
            for (int32_t b = 0; b < n; ++b)
                if (const CORVAMatchMatrixElement* e = elements.Get(a, b))
                    visit(a, b, e->m_Second.data, e->m_First.data, e->m_First.length / 3);
    };
    int64_t pairs = 0;
    double initial = 0.0;
    forEachElement([&](int32_t a, int32_t b, const float* s, const float* h, int K) {
        const auto w = static_cast<float>(K);
        // Member 0 has no row or column because its factor is fixed at 0. Adding one constant to
        // all factors changes no distance, so with member 0 included the system would have no
        // unique solution.
        if (a > 0)
            at(a - 1, a - 1) += w;
        if (b > 0)
            at(b - 1, b - 1) += w;
        if (a > 0 && b > 0) {
            at(a - 1, b - 1) -= w;
            at(b - 1, a - 1) -= w;
        }
        float sigma = 0.0f;
        for (int k = 0; k < 3 * K; k += 3) {
            const float d[3] = {s[k] - h[k], s[k + 1] - h[k + 1], s[k + 2] - h[k + 2]};
            sigma += d[0] * c[0] + d[1] * c[1] + d[2] * c[2];
            initial += static_cast<double>(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
        // With 50 pairs of source 1 on destination 0, each source 0.2 too far along c, sigma is
        // 10. The system is then 50·f = −10, and f = −0.2 moves the source back.
        if (b > 0)
            y.data[b - 1] += sigma;
        if (a > 0)
            y.data[a - 1] -= sigma;
        pairs += K;
    });
    // A part whose projections kept no pair has nothing to fit and no
    // distance to report.
    if (pairs == 0)
        return 0.0f;
    Log(StrPrintfC("Initial average point distance: %f\n", std::sqrt(initial / static_cast<double>(pairs))));
    if (m > 0)
        x.SolveLinearSystem(&A, &y);
    double remaining = 0.0;
    forEachElement([&](int32_t a, int32_t b, const float* s, const float* h, int K) {
        // The distances are measured again with the factors applied and over all three axes, so
        // what remains also contains the part across c that no factor can remove.
        const float fa = a > 0 ? x.data[a - 1] : 0.0f;
        const float fb = b > 0 ? x.data[b - 1] : 0.0f;
        for (int k = 0; k < 3 * K; ++k) {
            const float d = (s[k] + fa * c[k % 3]) - (h[k] + fb * c[k % 3]);
            remaining += static_cast<double>(d * d);
        }
    });
    return static_cast<float>(std::sqrt(remaining / static_cast<double>(pairs)));
}

CObjPtCloud* CRivIROZAlign::ApplyShift(CObjPtCloud& cloud, const float* shift)
{
    if (!m_pDoc)
        return nullptr;
    auto* copy = new CObjPtCloud;
    m_pDoc->AddObject(&cloud, copy, 0);
    copy->SetStatus(ResultStatus);
    copy->m_nScanGridSize = cloud.m_nScanGridSize;
    copy->ReservePoints(cloud.GetNumPoints());
    const bool normals = cloud.m_bHasNormals != 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        // A pure translation leaves directions unchanged, so the normals are copied as they are.
        const float position[3] = {p.x + shift[0], p.y + shift[1], p.z + shift[2]};
        const float normal[3] = {p.nx, p.ny, p.nz};
        copy->m_vPoints.push_back(CORVAPt::At(position, p.tag, normals ? normal : nullptr));
    }
    copy->m_bHasNormals = normals ? 1 : 0;
    copy->ComputeBoundingBox();
    return copy;
}

// The raster step and the shift are added in scanner coordinates and multiplied by the transposed
// matrix. The first two axes are then swapped and negated: W = (1, 2, 3) with a resolution of
// 0.025 gives (−80, −40, 120).
void CRivIROZAlign::ComputeTileTranslation(int32_t column, int32_t row, float factor, float* translation) const
{
    const VelkorCalibrationData& k = *m_pCalibration;
    float W[3];
    for (int i = 0; i < 3; ++i) {
        W[i] = 0.0f;
        for (int r = 0; r < 3; ++r)
            W[i] += k.Matrix[3 * r + i] * (static_cast<float>(column) * k.XTrans[r] -
                                           static_cast<float>(row) * k.YTrans[r] + factor * k.CamTrans[r]);
    }
    const float res = ResolutionOf(*this);
    translation[0] = -W[1] / res;
    translation[1] = -W[0] / res;
    translation[2] = W[2] / res;
}

// The fixed seed makes a run repeatable for the same cloud order and count. The first cloud stays
// put as the reference.
void CRivIROZAlign::DisturbClouds(const std::vector<CObjPtCloud*>& clouds)
{
    const float* c = m_pCalibration->CamTrans;
    CORVARandom::SeedGenerator(1);
    for (size_t i = 1; i < clouds.size(); ++i) {
        CObjPtCloud& cloud = *clouds[i];
        const float f = static_cast<float>(CORVARandom::NextRaw()) / static_cast<float>(CORVARandom::RawMax) * 20.0f -
                        10.0f;
        Log(StrPrintfC("Cloud %s, Faktor: %.5f\n", cloud.GetName().c_str(), static_cast<double>(f)));
        for (CORVAPt& p : cloud.m_vPoints) {
            p.x += f * c[0];
            p.y += f * c[1];
            p.z += f * c[2];
        }
        // The points moved in place, so the box and the grids built from the old positions no
        // longer fit them.
        cloud.ComputeBoundingBox();
        cloud.DeleteSearchGrids();
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}
