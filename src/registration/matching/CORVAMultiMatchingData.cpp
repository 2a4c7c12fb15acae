/*
 * Turns the stored projections into parts that an adjustment can read, and carries the resulting
 * motion steps back into samples and transforms. SetObjects wipes the state and fixes the record
 * order by which the matrices and member lists are indexed. BuildParts groups the records
 * connected by projections and fills each part's matrix with coordinates relative to the run's
 * centre. ApplyUpdate then moves samples and transforms together, so both describe the same
 * position at the next pair search; the projections keep the old positions until they are rebuilt.
 * CFixPtMatchingData does the same for two clouds with a single pair element.
 */
#include "registration/matching/CORVAMultiMatchingData.h"

#include <cmath>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAView.h"

namespace {

// R = Rz(az)·Ry(ay)·Rx(ax) in double precision, row-major.
void RotationXYZ(double ax, double ay, double az, double R[9])
{
    const double ca = std::cos(ax), sa = std::sin(ax);
    const double cb = std::cos(ay), sb = std::sin(ay);
    const double cc = std::cos(az), sc = std::sin(az);
    // Row-major here, whereas m_dR and the 12-float output are column by column, so callers have
    // to reorder. With az = 90° and the other angles 0, R[1] = -1 and R[3] = 1: the x axis turns
    // onto the y axis.
    R[0] = cc * cb;
    R[1] = cc * sb * sa - sc * ca;
    R[2] = cc * sb * ca + sc * sa;
    R[3] = sc * cb;
    R[4] = sc * sb * sa + cc * ca;
    R[5] = sc * sb * ca - cc * sa;
    R[6] = -sb;
    R[7] = cb * sa;
    R[8] = cb * ca;
}

}   // namespace

CORVAMultiMatchingData::CORVAMultiMatchingData() = default;

CORVAMultiMatchingData::~CORVAMultiMatchingData() = default;

void CORVAMultiMatchingData::SetObjects(const std::vector<CORVAObject*>& objects)
{
    // Parts hold record indices and would point at the wrong objects once the records change.
    m_vParts.clear();
    // Clearing before the resize makes every record a fresh one; a resize alone would keep the
    // transforms, grids and normal stores of the previous objects.
    m_vRecords.clear();
    m_vRecords.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        m_vRecords[i].m_pObject = objects[i];
    const auto n = static_cast<int32_t>(objects.size());
    m_Projections.Resize(n, n);
    m_SearchRadii.Resize(n, n);
}

// Works in three passes: number the connected groups, list their members, then fill the matrices.
// With five records and pairs at (1,0) and (4,3), the parts are {0,1} and {3,4}, record 2 is in
// none, and the slots end as 0, 1, -1, 0, 1.
int32_t CORVAMultiMatchingData::BuildParts()
{
    for (OneMatchRecord& r : m_vRecords)
        r.m_nPartSlot = -1;
    m_vParts.clear();
    int32_t counter = 0;
    const auto n = static_cast<int32_t>(m_vRecords.size());
    for (int32_t i = 0; i < n; ++i)
        if (m_vRecords[static_cast<size_t>(i)].m_nPartSlot < 0)
            CollectPart(i, counter);
    // Sized once, while the matrices are still empty: copying a OnePart drops its matrix, so the
    // list must not grow by copying after the matrices are filled.
    m_vParts.resize(static_cast<size_t>(counter));
    for (int32_t i = 0; i < n; ++i) {
        const OneMatchRecord& r = m_vRecords[static_cast<size_t>(i)];
        if (r.m_nPartSlot >= 0) {
            OnePart& part = m_vParts[static_cast<size_t>(r.m_nPartSlot)];
            part.m_vMembers.push_back(i);
            part.m_vLocks.push_back(r.m_nLocks);
        }
    }
    // From here on the slot changes meaning, from the part's number to the row and column within
    // the part's matrix.
    for (OnePart& part : m_vParts)
        for (size_t k = 0; k < part.m_vMembers.size(); ++k)
            m_vRecords[static_cast<size_t>(part.m_vMembers[k])].m_nPartSlot = static_cast<int32_t>(k);
    for (OnePart& part : m_vParts) {
        const auto m = static_cast<int32_t>(part.m_vMembers.size());
        part.m_Matrix.Resize(m, m);
        for (int32_t j : part.m_vMembers) {
            // Rows start at j because FindCorrespondences stores projections with row greater than
            // column. An element at (l, j) connects the two records, so l is in this part and has
            // a valid slot; as members ascend, its slot lies below the diagonal.
            for (int32_t l = j; l < n; ++l) {
                const ProjMatrixElement* proj = m_Projections.Get(l, j);
                if (!proj)
                    continue;
                auto* e = new CORVAMatchMatrixElement;
                // First takes the feet on the column object, second the row object's samples;
                // CFixPtMatchingData::Prepare keeps the same order with destination and source.
                CopyCentredCoordinates(proj->m_vTargets, e->m_First);
                CopyCentredCoordinates(proj->m_vSamples, e->m_Second);
                part.m_Matrix.Set(m_vRecords[static_cast<size_t>(l)].m_nPartSlot,
                                  m_vRecords[static_cast<size_t>(j)].m_nPartSlot, e);
            }
        }
    }
    return counter;
}

// Flood fill with an explicit stack. A record is marked when it is pushed, so it enters the stack
// once even if several members connect to it. Both (i, d) and (d, i) are tested, which makes the
// connection independent of the projection's direction.
void CORVAMultiMatchingData::CollectPart(int32_t start, int32_t& partCounter)
{
    const auto n = static_cast<int32_t>(m_vRecords.size());
    m_vRecords[static_cast<size_t>(start)].m_nPartSlot = partCounter;
    std::vector<int32_t> stack{start};
    bool found = false;
    while (!stack.empty()) {
        const int32_t d = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < n; ++i) {
            OneMatchRecord& r = m_vRecords[static_cast<size_t>(i)];
            if (r.m_nPartSlot >= 0)
                continue;
            if (m_Projections.Get(i, d) || m_Projections.Get(d, i)) {
                r.m_nPartSlot = partCounter;
                stack.push_back(i);
                found = true;
            }
        }
    }
    // A lone start gives its mark back and the counter stays, so the next group reuses the number
    // and part numbers have no gaps.
    if (found)
        ++partCounter;
    else
        m_vRecords[static_cast<size_t>(start)].m_nPartSlot = -1;
}

CStorePtrMatrix<CORVAMatchMatrixElement>& CORVAMultiMatchingData::GetPartMatrix(int32_t part)
{
    return m_vParts[static_cast<size_t>(part)].m_Matrix;
}

std::vector<uint8_t>& CORVAMultiMatchingData::GetPartLocks(int32_t part)
{
    return m_vParts[static_cast<size_t>(part)].m_vLocks;
}

// Member 0 gets no step and stays where it is. The lock bits are not consulted here, so a held
// parameter has to arrive as 0.
void CORVAMultiMatchingData::ApplyUpdate(int32_t part, const CMathFloatVector& parameters)
{
    const OnePart& p = m_vParts[static_cast<size_t>(part)];
    const double c[3] = {m_fCentre[0], m_fCentre[1], m_fCentre[2]};
    for (size_t i = 1; i < p.m_vMembers.size(); ++i) {
        OneMatchRecord& record = m_vRecords[static_cast<size_t>(p.m_vMembers[i])];
        // Member 1 owns the first six values: member 3 reads parameters 12 to 17.
        const float* theta = parameters.data + 6 * (i - 1);
        double R[9];
        RotationXYZ(theta[3], theta[4], theta[5], R);
        // Folds the turn about the centre c into one translation, since R·(p − c) + c + θ = R·p +
        // t. With c = (1,0,0), a 90° turn about z and no shift, t = (1,-1,0), and c itself maps
        // back to (1,0,0).
        double t[3];
        for (int k = 0; k < 3; ++k)
            t[k] = theta[k] + c[k] - (R[3 * k] * c[0] + R[3 * k + 1] * c[1] + R[3 * k + 2] * c[2]);
        if (record.m_pSample) {
            for (CORVAPt& s : record.m_pSample->m_vPoints) {
                // Each output coordinate needs all three old ones, so they are copied before the
                // first is overwritten.
                const double x = s.x, y = s.y, z = s.z;
                s.x = static_cast<float>(R[0] * x + R[1] * y + R[2] * z + t[0]);
                s.y = static_cast<float>(R[3] * x + R[4] * y + R[5] * z + t[1]);
                s.z = static_cast<float>(R[6] * x + R[7] * y + R[8] * z + t[2]);
            }
        }
        CORVAQTrafo step;
        // The arguments go column by column, hence the stride of three through the row-major R.
        step.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
        CORVAQTrafo& q = record.m_Trafo;
        // Quaternion product step · q, with the step on the left because it acts after the motion
        // accumulated so far. Swapping the factors would apply the step in the object's own frame.
        const double w1 = step.m_dQw, x1 = step.m_dQx, y1 = step.m_dQy, z1 = step.m_dQz;
        const double w2 = q.m_dQw, x2 = q.m_dQx, y2 = q.m_dQy, z2 = q.m_dQz;
        q.m_dQw = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
        q.m_dQx = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
        q.m_dQy = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
        q.m_dQz = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
        const double tx = q.m_dTx, ty = q.m_dTy, tz = q.m_dTz;
        // The old translation is itself a point in the common frame, so it is turned and shifted
        // like the samples.
        q.m_dTx = R[0] * tx + R[1] * ty + R[2] * tz + t[0];
        q.m_dTy = R[3] * tx + R[4] * ty + R[5] * tz + t[1];
        q.m_dTz = R[6] * tx + R[7] * ty + R[8] * tz + t[2];
        // The frame conversions and GetTransforms read m_dR, not the quaternion, so the matrix has
        // to follow every change of it.
        q.UpdateMatrix();
    }
}

// Needs the spacings, so it comes after Prepare; SetObjects resets the matrix, after which the
// radii must be set again. A spacing of 0.02 and a factor of 5 give 0.1 in the whole column.
void CORVAMultiMatchingData::SetSearchRadii(float factor)
{
    const auto n = static_cast<int32_t>(m_vRecords.size());
    for (int32_t c = 0; c < n; ++c) {
        const float radius = m_vRecords[static_cast<size_t>(c)].m_fAvgPointDistance * factor;
        for (int32_t r = 0; r < n; ++r)
            m_SearchRadii.At(r, c) = radius;
    }
    if (m_bLog && m_pMonitor) {
        m_pMonitor->LogFormat("SearchRadFac: %f\n", static_cast<double>(factor));
        m_pMonitor->Log("SearchRads:\n");
        for (const OneMatchRecord& r : m_vRecords)
            m_pMonitor->LogFormat("%3.4f\t\n", static_cast<double>(r.m_fAvgPointDistance * factor));
    }
}

// The caller provides 12 floats per record, including records in no part. Record 2 starts at
// out[24] and its translation at out[33].
void CORVAMultiMatchingData::GetTransforms(float* out) const
{
    for (const OneMatchRecord& r : m_vRecords) {
        for (int k = 0; k < 9; ++k)
            *out++ = static_cast<float>(r.m_Trafo.m_dR[k]);
        *out++ = static_cast<float>(r.m_Trafo.m_dTx);
        *out++ = static_cast<float>(r.m_Trafo.m_dTy);
        *out++ = static_cast<float>(r.m_Trafo.m_dTz);
    }
}

void CORVAMultiMatchingData::LogProjections()
{
    if (!m_bLog || !m_pMonitor)
        return;
    const auto n = static_cast<int32_t>(m_vRecords.size());
    m_pMonitor->Log("\nProjections:\n");
    for (int32_t c = 0; c < n; ++c) {
        m_pMonitor->LogFormat("Onto %d: ", c + 1);
        for (int32_t r = 0; r < n; ++r)
            if (const ProjMatrixElement* e = m_Projections.Get(r, c))
                m_pMonitor->LogFormat("%d (%d Pts) ", r + 1, static_cast<int>(e->m_vTargets.size() / 3));
        m_pMonitor->Log("\n");
    }
}

// Objects are printed counting from 1, parts from 0. Each printed line is one matrix column, and
// the figures count coordinates, three per pair, unlike the point counts in LogProjections.
void CORVAMultiMatchingData::LogParts()
{
    if (!m_bLog || !m_pMonitor)
        return;
    m_pMonitor->Log("\nParts:\n");
    for (size_t p = 0; p < m_vParts.size(); ++p) {
        const OnePart& part = m_vParts[p];
        m_pMonitor->LogFormat("Part %d: ", static_cast<int>(p));
        for (int32_t member : part.m_vMembers)
            m_pMonitor->LogFormat("%d ", member + 1);
        m_pMonitor->Log("\n\nMatrix:\n");
        const int32_t m = part.m_Matrix.GetRows();
        for (int32_t j = 0; j < part.m_Matrix.GetRowLength(); ++j) {
            for (int32_t k = 0; k < m; ++k) {
                if (const CORVAMatchMatrixElement* e = part.m_Matrix.Get(k, j))
                    m_pMonitor->LogFormat("%d\t", e->m_First.length);
                else
                    m_pMonitor->Log("XXX\t");
            }
            m_pMonitor->Log("\n");
        }
        m_pMonitor->Log("\n");
    }
}

void CORVAMultiMatchingData::ShowSamplePoints()
{
    if (!m_pView)
        return;
    m_pView->ClearMarkerPoints();
    for (size_t i = 0; i < m_vRecords.size(); ++i) {
        const CObjPtCloud* sample = m_vRecords[i].m_pSample.get();
        if (!sample)
            continue;
        for (const CORVAPt& p : sample->m_vPoints) {
            const float position[3] = {p.x, p.y, p.z};
            m_pView->AddMarkerPoint(position, 1.0f, static_cast<int>(i));
        }
    }
    m_pView->RedrawNow();
}

void CORVAMultiMatchingData::ShowPairLines(int32_t row)
{
    if (!m_pView)
        return;
    m_pView->ClearMarkerLines();
    const auto n = static_cast<int32_t>(m_vRecords.size());
    for (int32_t r = 0; r < n; ++r) {
        if (row != -1 && r != row)
            continue;
        // Stops below the diagonal, where FindCorrespondences puts its projections.
        for (int32_t c = 0; c < r; ++c) {
            const ProjMatrixElement* e = m_Projections.Get(r, c);
            if (!e)
                continue;
            for (size_t i = 0; i + 2 < e->m_vSamples.size(); i += 3)
                m_pView->AddMarkerLine(&e->m_vSamples[i], &e->m_vTargets[i], 1.0f, r);
        }
    }
    m_pView->RedrawNow();
}

// Replaces the content of out. The centre must be the one ApplyUpdate turns about, or the angles
// would refer to another point. Index 7 has 7 % 3 = 1 and is the y of the third point.
void CORVAMultiMatchingData::CopyCentredCoordinates(const std::vector<float>& points, CMathFloatVector& out) const
{
    CMathFloatVector v(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        v.data[i] = points[i] - m_fCentre[i % 3];
    out = v;
}

// ---- fixed-point data --------------------------------------------------------------

CFixPtMatchingData::CFixPtMatchingData() = default;

CFixPtMatchingData::~CFixPtMatchingData() = default;

void CFixPtMatchingData::Prepare(const CObjPtCloud& source, const CObjPtCloud& destination, int32_t log)
{
    m_nLog = log;
    m_PairMatrix.Resize(2, 2);
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CObjPtCloud* cloud : {&source, &destination})
        for (const CORVAPt& p : cloud->m_vPoints) {
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
    const size_t total = source.m_vPoints.size() + destination.m_vPoints.size();
    // Both clouds weigh in by their number of points; two empty clouds leave the centre at the
    // origin instead of dividing by zero.
    for (int k = 0; k < 3; ++k)
        m_fCentre[k] = total ? static_cast<float>(sum[k] / static_cast<double>(total)) : 0.0f;
    auto centred = [&](const CObjPtCloud& cloud, CMathFloatVector& out) {
        CMathFloatVector v(3 * cloud.GetNumPoints());
        for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
            const CORVAPt& p = cloud.m_vPoints[i];
            v.data[3 * i] = p.x - m_fCentre[0];
            v.data[3 * i + 1] = p.y - m_fCentre[1];
            v.data[3 * i + 2] = p.z - m_fCentre[2];
        }
        out = v;
    };
    auto* e = new CORVAMatchMatrixElement;
    centred(destination, e->m_First);
    centred(source, e->m_Second);
    m_PairMatrix.Set(1, 0, e);
}

// Uses the centre left by Prepare, so that has to run first. It reads six parameters and writes 12
// floats.
void CFixPtMatchingData::GetTransform(const CMathFloatVector& parameters, float* out) const
{
    CMathFloatMatrix R(3, 3);
    R.SetRotationXYZ(parameters.data[3], parameters.data[4], parameters.data[5]);
    for (int k = 0; k < 9; ++k)
        out[k] = R.data[k];
    for (int i = 0; i < 3; ++i) {
        float rc = 0.0f;
        // R.data is column by column, so i + 3 * j is row i, column j.
        for (int j = 0; j < 3; ++j)
            rc += R.data[i + 3 * j] * m_fCentre[j];
        out[9 + i] = parameters.data[i] + m_fCentre[i] - rc;
    }
}
