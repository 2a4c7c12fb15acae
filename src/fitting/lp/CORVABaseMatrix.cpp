/*
 * Keeps a simplex basis solvable while its columns change one at a time. Factorize builds fresh
 * factors in lu, Ftran and Btran run a vector through F, the row-eta factors and V, and Update
 * edits V in place and adds at most one eta. Update consumes the spike that an earlier Ftran with
 * keep set has saved for the entering column, so such a call has to come before each update. The
 * etas share lu's storage with F, and updates permute lu's row and column order directly. A failed
 * update clears valid, and further updates are refused until Factorize or Create succeeds.
 */
#include "fitting/lp/CORVABaseMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Spike entries and entries of the rewritten row below this magnitude stay out of V, so that
// rounding residue does not fill it.
constexpr double kDropTolerance = 1e-15;
// The new diagonal of an update must reach this fraction of the largest entry
// of its row and column, else the update counts as unstable.
constexpr double kStabilityRatio = 1e-6;
// Spare places given to a row or column that an update finds full, so the next few insertions need
// no move.
constexpr int kRowSlack = 10;
// Number of BtranSparse calls that go straight to the full solve after one result filled in.
constexpr int kSparseSkipsAfterFill = 8;
}   // namespace

CORVABaseMatrix::~CORVABaseMatrix() { Free(); }

void CORVABaseMatrix::Free()
{
    lu.Free();
    // Swapping with an empty temporary gives the memory back, which clear() would not promise.
    std::vector<int>().swap(etaRow);
    std::vector<int>().swap(etaStart);
    std::vector<int>().swap(etaLength);
    std::vector<int>().swap(freshRowOrder);
    std::vector<int>().swap(freshRowPosition);
    std::vector<int>().swap(spikeIndex);
    std::vector<double>().swap(spikeValue);
    std::vector<char>().swap(sparseMark_);
    sparseSkips_ = 0;
    order = 0;
    valid = 0;
    etaCount = 0;
    spikeLength = -1;
    created = false;
}

int CORVABaseMatrix::Create(int m)
{
    Free();
    // Fails for m below 1. Free has already run by then, so the object is left empty and not
    // created.
    if (lu.Create(m) != 0)
        return -1;
    order = m;
    etaCapacity = kEtaCapacity;
    etaCount = 0;
    // One place more than the capacity, because factors are numbered from 1.
    etaRow.assign(kEtaCapacity + 1, 0);
    etaStart.assign(kEtaCapacity + 1, 0);
    etaLength.assign(kEtaCapacity + 1, 0);
    freshRowOrder.resize(m + 1);
    freshRowPosition.resize(m + 1);
    for (int i = 0; i <= m; ++i)
        freshRowOrder[i] = freshRowPosition[i] = i;
    spikeLength = -1;
    spikeIndex.assign(m + 1, 0);
    spikeValue.assign(m + 1, 0.0);
    valid = 1;
    created = true;
    return 0;
}

int CORVABaseMatrix::Factorize()
{
    if (!created)
        return -1;
    // A failed attempt may leave lu half built, so valid drops to 0 and Update refuses to work on
    // it.
    if (lu.Factorize() != 0) {
        valid = 0;
        return -1;
    }
    valid = 1;
    // The new factors come from the columns themselves, and the storage that held the old etas has
    // been reset, so the eta file starts empty.
    etaCount = 0;
    freshRowOrder = lu.rowOrder;
    freshRowPosition = lu.rowPosition;
    spikeLength = -1;
    return 0;
}

// F keeps the row permutation of the fresh factorisation after updates have changed the current one.
void CORVABaseMatrix::SolveFFresh(bool transposed, double* x)
{
    // The swaps exchange buffers without copying, and repeating them after the solve restores the
    // current order for SolveV and Update.
    lu.rowOrder.swap(freshRowOrder);
    lu.rowPosition.swap(freshRowPosition);
    lu.SolveF(transposed, x);
    lu.rowOrder.swap(freshRowOrder);
    lu.rowPosition.swap(freshRowPosition);
}

// Applies the inverse etas in place. Each factor is an identity with multipliers added in one row,
// so inverting it just turns addition into subtraction. The plain solve runs oldest first;
// transposing the product reverses the order, so the other runs newest first.
void CORVABaseMatrix::SolveEtas(bool transposed, double* x)
{
    const auto& index = lu.storageIndex;
    const auto& value = lu.storageValue;
    if (!transposed) {
        for (int k = 1; k <= etaCount; ++k) {
            // With eta row 1 holding 2 at index 3 and 0.5 at index 4, and x[1] = 10, x[3] = 1,
            // x[4] = 4, the sum is 4 and x[1] becomes 6.
            double sum = 0.0;
            const int start = etaStart[k];
            for (int e = start; e < start + etaLength[k]; ++e)
                sum += value[e] * x[index[e]];
            x[etaRow[k]] -= sum;
        }
    } else {
        for (int k = etaCount; k >= 1; --k) {
            // Transposed, the eta row acts as a column: x[etaRow[k]] stays as it is and is spread
            // over the other entries.
            const double v = x[etaRow[k]];
            if (v == 0.0)
                continue;
            const int start = etaStart[k];
            for (int e = start; e < start + etaLength[k]; ++e)
                x[index[e]] -= value[e] * v;
        }
    }
}

// Solves in place; x is indexed by row on entry and by basis column on return. The vector between
// the etas and V is what V must hold for the incoming column, so keep saves it there, before
// SolveV overwrites x.
void CORVABaseMatrix::Ftran(double* x, bool keep)
{
    SolveFFresh(false, x);
    SolveEtas(false, x);
    if (keep) {
        int count = 0;
        for (int i = 1; i <= order; ++i) {
            if (x[i] != 0.0 && std::fabs(x[i]) >= kDropTolerance) {
                ++count;
                spikeIndex[count] = i;
                spikeValue[count] = x[i];
            }
        }
        // Zero is a real count here, while -1 means no spike. An empty spike fails later in
        // Update, where k2 stays 0.
        spikeLength = count;
    }
    lu.SolveV(false, x);
}

void CORVABaseMatrix::Btran(double* x)
{
    lu.SolveV(true, x);
    SolveEtas(true, x);
    SolveFFresh(true, x);
}

// Runs the stages of Btran on the entries reachable from pattern. Nonzeros of x missing from
// pattern would be lost. sparseMark_ is all zero between calls; inside one it keeps a row from
// being listed twice.
bool CORVABaseMatrix::BtranSparse(double* x, std::vector<int>& pattern)
{
    // After a result that filled in, the next few solves go the full way at once.
    if (sparseSkips_ > 0) {
        --sparseSkips_;
        Btran(x);
        return false;
    }
    sparseMark_.resize(order + 1, 0);
    // Beyond about a fiftieth of the positions a full pass is cheaper than the heap.
    if (!lu.SolveVTransposedSparse(x, pattern, sparseMark_, order / 50 + 4)) {
        // For order 1000 the limit is 24 positions. Past it the V stage has already finished the
        // dense way, so just the etas and F remain.
        SolveEtas(true, x);
        SolveFFresh(true, x);
        sparseSkips_ = kSparseSkipsAfterFill;
        return false;
    }
    // The V stage used the marks for columns and left them zero; from here on they stand for rows.
    for (const int i : pattern)
        sparseMark_[i] = 1;
    const auto& index = lu.storageIndex;
    const auto& value = lu.storageValue;
    for (int k = etaCount; k >= 1; --k) {
        const double v = x[etaRow[k]];
        if (v == 0.0)
            continue;
        const int start = etaStart[k];
        for (int e = start; e < start + etaLength[k]; ++e) {
            const int r = index[e];
            x[r] -= value[e] * v;
            if (!sparseMark_[r]) {
                sparseMark_[r] = 1;
                pattern.push_back(r);
            }
        }
    }
    lu.SolveFTransposedTracked(x, pattern, sparseMark_);
    for (const int i : pattern)
        sparseMark_[i] = 0;
    // Rows were collected in pivot order and then as they filled in, but callers are promised
    // increasing order.
    std::sort(pattern.begin(), pattern.end());
    return true;
}

// Makes this object and lu unusable until refactorised. When storage ran out it also asks lu for
// twice the area, which the next lu.Factorize allocates: 550 places become 1100. The inner maximum
// keeps the bound from falling below the present size.
int CORVABaseMatrix::Fail(bool storageFull)
{
    valid = 0;
    lu.valid = 0;
    spikeLength = -1;
    if (storageFull) {
        const int limit = CORVALUFactorization::DenseStorageLimit(order);
        const int grown =
            static_cast<int>(std::min<std::int64_t>(2LL * lu.storageSize, std::max(limit, lu.storageSize)));
        if (grown > lu.storageSize)
            lu.requestedSize = grown;
    }
    return -1;
}

// Takes old column j out of V, inserts the spike, rotates positions k1 to k2, eliminates the row
// that then sticks out to the left, and stores what is left of it. A failure may come when V is
// half changed, so the factors must not be used afterwards.
int CORVABaseMatrix::Update(int j)
{
    if (!created || valid != 1 || spikeLength < 0 || j < 1 || j > order)
        return Fail(false);
    if (etaCount >= etaCapacity)
        return Fail(false);
    auto& index = lu.storageIndex;
    auto& value = lu.storageValue;
    // Old column j leaves the rows of V.
    for (int e = lu.vColumnStart[j]; e < lu.vColumnStart[j] + lu.vColumnLength[j]; ++e) {
        const int i = index[e];
        const int start = lu.vRowStart[i];
        const int last = start + lu.vRowLength[i] - 1;
        for (int p = start; p <= last; ++p) {
            if (index[p] == j) {
                index[p] = index[last];
                value[p] = value[last];
                --lu.vRowLength[i];
                break;
            }
        }
    }
    lu.vCount -= lu.vColumnLength[j];
    lu.vColumnLength[j] = 0;
    // The spike goes into the rows.
    int k2 = 0;
    for (int s = 1; s <= spikeLength; ++s) {
        const int i = spikeIndex[s];
        if (lu.vRowLength[i] >= lu.vRowCapacity[i]) {
            if (lu.EnlargeRow(i, lu.vRowLength[i] + kRowSlack) != 0)
                return Fail(true);
        }
        const int slot = lu.vRowStart[i] + lu.vRowLength[i]++;
        index[slot] = j;
        value[slot] = spikeValue[s];
        // Ends as the last position the spike reaches, where column j has to move for V to become
        // triangular again.
        k2 = std::max(k2, lu.rowPosition[i]);
    }
    const int k1 = lu.columnPosition[j];
    // The length is already 0, so enlarging copies nothing and just provides room.
    if (lu.vColumnCapacity[j] < spikeLength) {
        if (lu.EnlargeColumn(j, spikeLength) != 0)
            return Fail(true);
    }
    for (int s = 1; s <= spikeLength; ++s) {
        index[lu.vColumnStart[j] + s - 1] = spikeIndex[s];
        value[lu.vColumnStart[j] + s - 1] = spikeValue[s];
    }
    lu.vColumnLength[j] = spikeLength;
    lu.vCount += spikeLength;
    // The new column then has nothing at or below its diagonal position, so the new basis is
    // numerically singular.
    if (k2 < k1)
        return Fail(false);
    // Cyclic permutation: position k1 moves to k2, k1+1..k2 move up by one.
    const int i = lu.rowOrder[k1];
    // With k1 = 2 and k2 = 4, the order a b c d e becomes a c d b e. Rows and columns shift
    // together, so the diagonals in between stay on the diagonal and only row i breaks the
    // triangle.
    for (int k = k1; k < k2; ++k) {
        const int r = lu.rowOrder[k + 1], c = lu.columnOrder[k + 1];
        lu.rowOrder[k] = r;
        lu.rowPosition[r] = k;
        lu.columnOrder[k] = c;
        lu.columnPosition[c] = k;
    }
    lu.rowOrder[k2] = i;
    lu.rowPosition[i] = k2;
    lu.columnOrder[k2] = j;
    lu.columnPosition[j] = k2;
    // Row i leaves V into the dense work vector.
    // touched_ lists the columns where w may be nonzero, so that the new row is
    // gathered and w cleared without a pass over all positions.
    double* w = lu.work.data();
    int* seen = lu.mark.data();
    touched_.clear();
    for (int e = lu.vRowStart[i]; e < lu.vRowStart[i] + lu.vRowLength[i]; ++e) {
        const int c = index[e];
        w[c] = value[e];
        seen[c] = 1;
        touched_.push_back(c);
        const int start = lu.vColumnStart[c];
        const int last = start + lu.vColumnLength[c] - 1;
        for (int p = start; p <= last; ++p) {
            if (index[p] == i) {
                index[p] = index[last];
                value[p] = value[last];
                --lu.vColumnLength[c];
                break;
            }
        }
    }
    lu.vCount -= lu.vRowLength[i];
    lu.vRowLength[i] = 0;
    auto clearWork = [&] {
        for (const int c : touched_) {
            w[c] = 0.0;
            seen[c] = 0;
        }
    };
    // Each position from k1 to k2 - 1 yields at most one multiplier, so reserving k2 - k1 places
    // keeps the elimination from running out halfway.
    if (lu.storageEnd - lu.storageBegin < k2 - k1) {
        lu.DefragmentStorage();
        if (lu.storageEnd - lu.storageBegin < k2 - k1) {
            clearWork();
            return Fail(true);
        }
    }
    lu.PlaceRoom(k2 - k1);
    // Eliminate the row's entries left of position k2 with the rows above; the multipliers form the factor.
    int pairs = 0;
    // Left to right matters: row r reaches only columns after position k, so an eliminated entry
    // is not filled again. With w[c] = 6 and a diagonal of 2, f is 3.
    for (int k = k1; k < k2; ++k) {
        const int c = lu.columnOrder[k];
        const double wc = w[c];
        if (wc == 0.0)
            continue;
        w[c] = 0.0;
        const int r = lu.rowOrder[k];
        const double f = wc / lu.diagonal[r];
        for (int e = lu.vRowStart[r]; e < lu.vRowStart[r] + lu.vRowLength[r]; ++e) {
            const int c2 = index[e];
            w[c2] -= f * value[e];
            if (!seen[c2]) {
                seen[c2] = 1;
                touched_.push_back(c2);
            }
        }
        --lu.storageEnd;
        --lu.placedEnd;
        index[lu.placedEnd] = r;
        value[lu.placedEnd] = f;
        ++pairs;
    }
    // Without multipliers the factor would be the identity, so none is stored.
    if (pairs > 0) {
        ++etaCount;
        etaRow[etaCount] = i;
        etaStart[etaCount] = lu.placedEnd;
        etaLength[etaCount] = pairs;
    }
    const double newDiagonal = w[j];
    w[j] = 0.0;
    int rowLength = 0;
    bool full = false;
    double big = 0.0;
    for (const int c : touched_) {
        seen[c] = 0;
        const double wc = w[c];
        if (wc == 0.0)
            continue;
        w[c] = 0.0;
        if (lu.columnPosition[c] <= k2)
            continue;
        if (std::fabs(wc) < kDropTolerance || full)
            continue;
        if (lu.vColumnLength[c] >= lu.vColumnCapacity[c]) {
            if (lu.EnlargeColumn(c, lu.vColumnLength[c] + kRowSlack) != 0) {
                // The loop runs on to clear w and seen for the remaining columns; the failure is
                // reported after it.
                full = true;
                continue;
            }
        }
        const int slot = lu.vColumnStart[c] + lu.vColumnLength[c]++;
        index[slot] = i;
        value[slot] = wc;
        ++rowLength;
        // The spike is already in V, so its buffers can collect the new row.
        spikeIndex[rowLength] = c;
        spikeValue[rowLength] = wc;
        big = std::max(big, std::fabs(wc));
    }
    if (full)
        return Fail(true);
    if (lu.vRowCapacity[i] < rowLength) {
        if (lu.EnlargeRow(i, rowLength) != 0)
            return Fail(true);
    }
    for (int s = 1; s <= rowLength; ++s) {
        index[lu.vRowStart[i] + s - 1] = spikeIndex[s];
        value[lu.vRowStart[i] + s - 1] = spikeValue[s];
    }
    lu.vRowLength[i] = rowLength;
    lu.vCount += rowLength;
    lu.diagonal[i] = newDiagonal;
    for (int e = lu.vColumnStart[j]; e < lu.vColumnStart[j] + lu.vColumnLength[j]; ++e)
        big = std::max(big, std::fabs(value[e]));
    // With a largest entry of 1000 the diagonal must reach 0.001. The negated comparison also
    // rejects NaN.
    if (!(std::fabs(newDiagonal) >= kStabilityRatio * big) || newDiagonal == 0.0)
        return Fail(false);
    // The buffers now hold row data, so another Ftran with keep is needed before the next update.
    spikeLength = -1;
    return 0;
}
