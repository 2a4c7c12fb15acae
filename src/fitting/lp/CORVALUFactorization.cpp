/*
 * Factorises a sparse square matrix into F and V and solves with the factors or their transposes.
 * Factorize repeats Attempt with growing storage; an attempt loads the columns from columnSource,
 * alternates FindPivot and Eliminate over the positions, then builds V's columns and F's rows so
 * that both solve directions have their entries side by side. V grows from the left of one shared
 * index and value area, F from the right, and the gap between them is the free room. Pivots lie
 * apart in diagonal, so V's rows and columns hold off-diagonal entries. Outside a running call,
 * work has to be all zero.
 */
#include "fitting/lp/CORVALUFactorization.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// t / d, without the division for the unit diagonals of slack columns (t / 1 is t exactly).
inline double Quotient(double t, double d) { return d == 1.0 ? t : t / d; }
// Entries that fall below this magnitude during elimination are dropped.
constexpr double kDropTolerance = 1e-15;
// Growth of V beyond this factor over the input marks the factors unusable.
constexpr double kGrowthLimit = 1e12;
// A column without capacity left grows by this many entries.
constexpr int kColumnSlack = 10;
// Places beyond the storage size where entries may lie, so that they need to
// move together less often; at most this many.
constexpr int kMostPlacementSlack = 1 << 20;
// A storage size of 550 gets 550 extra places, while sizes above 1048576 get just 1048576.
int PlacementSlack(int storageSize) { return std::min(storageSize, kMostPlacementSlack); }
}   // namespace

CORVALUFactorization::~CORVALUFactorization() { Free(); }

int CORVALUFactorization::DenseStorageLimit(int n)
{
    // V by rows and by columns, F by columns and by rows, each at most n·n,
    // plus the slack of Create and 50 row-eta factors of n pairs.
    const std::int64_t limit = 4LL * n * n + 5LL * (n + 10) + 51LL * n;
    // The sum is formed in 64 bits because 4·n·n exceeds int from n = 23171 on, and the cap of
    // 2^30 lets the result fit an int again.
    return static_cast<int>(std::min<std::int64_t>(limit, 1LL << 30));
}

// Gives the factor and elimination arrays back but leaves columnSource set, so an object created
// anew still has its source of columns.
void CORVALUFactorization::Free()
{
    FreeWork();
    for (auto* v :
         {&fRowStart,      &fRowLength,   &fColumnStart,  &fColumnLength,   &vRowStart,   &vRowLength, &vRowCapacity,
          &vRowRoom,       &vColumnStart, &vColumnLength, &vColumnCapacity, &vColumnRoom, &rowOrder,   &rowPosition,
          &columnPosition, &columnOrder,  &storageIndex,  &listPrev,        &listNext,    &mark}) {
        std::vector<int>().swap(*v);
    }
    std::vector<double>().swap(diagonal);
    std::vector<double>().swap(storageValue);
    std::vector<double>().swap(work);
    size = 0;
    valid = 0;
    created = false;
}

// These arrays serve the elimination alone: Factorize allocates them at the start and releases
// them on its later ways out. Those needed by solves and updates, such as diagonal, work and mark,
// live from Create to Free.
void CORVALUFactorization::AllocateWork()
{
    const int n = size;
    // A negative maximum means not known; FindPivot has it computed when it first looks at the
    // row.
    rowMax.assign(n + 1, -1.0);
    rowsByCount.assign(n + 1, 0);
    columnsByCount.assign(n + 1, 0);
    rowPrev.assign(n + 1, 0);
    rowNext.assign(n + 1, 0);
    columnPrev.assign(n + 1, 0);
    columnNext.assign(n + 1, 0);
    columnListed_.assign(n + 1, 0);
    columnSuhlOut_.assign(n + 1, 0);
    rowListed_.assign(n + 1, 0);
    rowDone_.assign(n + 1, 0);
    columnCount_.assign(n + 1, 0);
    columnIndexBuffer_.assign(n + 2, 0);
    columnValueBuffer_.assign(n + 2, 0.0);
    fillBuffer_.assign(n + 1, 0);
}

void CORVALUFactorization::FreeWork()
{
    for (auto* v : {&rowsByCount, &rowPrev, &rowNext, &columnsByCount, &columnPrev, &columnNext, &columnIndexBuffer_,
                    &fillBuffer_}) {
        std::vector<int>().swap(*v);
    }
    std::vector<double>().swap(rowMax);
    std::vector<double>().swap(columnValueBuffer_);
    std::vector<char>().swap(columnListed_);
    std::vector<char>().swap(columnSuhlOut_);
    std::vector<char>().swap(rowListed_);
    std::vector<char>().swap(rowDone_);
    std::vector<int>().swap(columnCount_);
}

// Sets up the factors of an identity matrix: no off-diagonal entries, unit pivots, natural order.
// Create leaves the object in this valid state, and Initialize uses it as a clean start for a new
// attempt.
void CORVALUFactorization::ResetIdentity()
{
    const int n = size;
    for (int i = 1; i <= n; ++i) {
        // Empty ranges of F begin one past the last place, where placedEnd starts too.
        fRowStart[i] = fColumnStart[i] = storageSize + storageSlack + 1;
        fRowLength[i] = fColumnLength[i] = 0;
        vRowStart[i] = vColumnStart[i] = 1;
        vRowLength[i] = vRowCapacity[i] = vColumnLength[i] = vColumnCapacity[i] = 0;
        vRowRoom[i] = vColumnRoom[i] = 0;
        diagonal[i] = 1.0;
        rowOrder[i] = rowPosition[i] = columnOrder[i] = columnPosition[i] = i;
    }
    fCount = vCount = 0;
    fColumnRows_.clear();
    fRowRows_.clear();
    // Two pairs of limits run side by side. storageBegin and storageEnd account for room within
    // storageSize and decide when storage is exhausted; placedBegin and placedEnd say where
    // entries really lie, with storageSlack places more, and decide when entries have to move.
    storageBegin = 1;
    storageEnd = storageSize + 1;
    placedBegin = 1;
    placedEnd = storageEnd + storageSlack;
    // Nodes 1 to n are rows and n + 1 to 2n are columns, so with n = 4 node 6 is column 2. The
    // list follows the order of the entries in storage, and 0 ends it.
    for (int node = 1; node <= 2 * n; ++node) {
        listPrev[node] = node - 1;
        listNext[node] = node < 2 * n ? node + 1 : 0;
    }
    listHead = 1;
    listTail = 2 * n;
    listedCount = 2 * n;
}

int CORVALUFactorization::Create(int n)
{
    if (n < 1)
        return -1;
    Free();
    size = n;
    // A start size for sparse input: n = 100 gives 550 places. Factorize enlarges it when that is
    // not enough.
    storageSize = 5 * (n + 10);
    storageSlack = PlacementSlack(storageSize);
    // Indices run from 1, which leaves 0 free to mean no row, no column or end of list.
    for (auto* v : {&fRowStart, &fRowLength, &fColumnStart, &fColumnLength, &vRowStart, &vRowLength, &vRowCapacity,
                    &vRowRoom, &vColumnStart, &vColumnLength, &vColumnCapacity, &vColumnRoom, &rowOrder, &rowPosition,
                    &columnPosition, &columnOrder, &mark}) {
        v->assign(n + 1, 0);
    }
    diagonal.assign(n + 1, 1.0);
    work.assign(n + 1, 0.0);
    listPrev.assign(2 * n + 1, 0);
    listNext.assign(2 * n + 1, 0);
    storageIndex.assign(storageSize + storageSlack + 1, 0);
    storageValue.assign(storageSize + storageSlack + 1, 0.0);
    ResetIdentity();
    // A pivot that is not a singleton must reach this fraction of the largest entry in its row.
    pivotTolerance = 0.1;
    largestInput = largestElement = 1.0;
    requestedSize = 0;
    valid = 1;
    created = true;
    return 0;
}

// The node has to be in the list: one with both links 0 is taken for the sole member, and head and
// tail would become 0.
void CORVALUFactorization::ListRemove(int node)
{
    const int prev = listPrev[node], next = listNext[node];
    if (prev)
        listNext[prev] = next;
    else
        listHead = next;
    if (next)
        listPrev[next] = prev;
    else
        listTail = prev;
    listPrev[node] = listNext[node] = 0;
    --listedCount;
}

// Called when a node's entries are placed behind those of the others, so that list order and
// storage order stay the same.
void CORVALUFactorization::ListAppend(int node)
{
    listPrev[node] = listTail;
    listNext[node] = 0;
    if (listTail)
        listNext[listTail] = node;
    else
        listHead = node;
    listTail = node;
    ++listedCount;
}

// Puts the row at the head of the list for its present length. That length must not change while
// the row is listed, because RowListRemove uses it to find the list head; Eliminate therefore
// takes a row out before touching it.
void CORVALUFactorization::RowListInsert(int row)
{
    const int c = vRowLength[row];
    rowPrev[row] = 0;
    rowNext[row] = rowsByCount[c];
    if (rowsByCount[c])
        rowPrev[rowsByCount[c]] = row;
    rowsByCount[c] = row;
    rowListed_[row] = 1;
}

void CORVALUFactorization::RowListRemove(int row)
{
    if (!rowListed_[row])
        return;
    const int prev = rowPrev[row], next = rowNext[row];
    if (prev)
        rowNext[prev] = next;
    else
        rowsByCount[vRowLength[row]] = next;
    if (next)
        rowPrev[next] = prev;
    rowListed_[row] = 0;
}

// Files the column under columnCount_, its entries in rows not yet used as pivots. vColumnLength
// would not do, as it may still count finished rows.
void CORVALUFactorization::ColumnListInsert(int column)
{
    const int c = columnCount_[column];
    columnPrev[column] = 0;
    columnNext[column] = columnsByCount[c];
    if (columnsByCount[c])
        columnPrev[columnsByCount[c]] = column;
    columnsByCount[c] = column;
    columnListed_[column] = 1;
}

void CORVALUFactorization::ColumnListRemove(int column)
{
    // Columns set aside by FindPivot are in no list, yet Eliminate asks for their removal as well.
    if (!columnListed_[column])
        return;
    const int prev = columnPrev[column], next = columnNext[column];
    if (prev)
        columnNext[prev] = next;
    else
        columnsByCount[columnCount_[column]] = next;
    if (next)
        columnPrev[next] = prev;
    columnListed_[column] = 0;
}

// Searches the column for the row and fills the gap with the last entry, since order within a
// column carries no meaning. Nothing happens when the row is absent. columnCount_ is left to the
// caller.
void CORVALUFactorization::RemoveFromColumn(int column, int row)
{
    const int start = vColumnStart[column];
    const int last = start + vColumnLength[column] - 1;
    for (int p = start; p <= last; ++p) {
        if (storageIndex[p] == row) {
            storageIndex[p] = storageIndex[last];
            storageValue[p] = storageValue[last];
            --vColumnLength[column];
            return;
        }
    }
}

// Removes entries of finished rows, which Eliminate leaves in the pattern and merely subtracts
// from columnCount_. Afterwards the stored length and that count agree.
void CORVALUFactorization::CompactColumn(int column)
{
    const int start = vColumnStart[column];
    int out = start;
    for (int p = start; p < start + vColumnLength[column]; ++p) {
        if (rowDone_[storageIndex[p]])
            continue;
        storageIndex[out] = storageIndex[p];
        storageValue[out] = storageValue[p];
        ++out;
    }
    vColumnLength[column] = out - start;
}

void CORVALUFactorization::RemoveFromRow(int row, int column)
{
    const int start = vRowStart[row];
    const int last = start + vRowLength[row] - 1;
    for (int p = start; p <= last; ++p) {
        if (storageIndex[p] == column) {
            storageIndex[p] = storageIndex[last];
            storageValue[p] = storageValue[last];
            --vRowLength[row];
            return;
        }
    }
}

// Takes back capacity that is reserved but unused by cutting it to the length. Two nodes with
// lengths 3 and 2 and capacities of 10 each end with storageBegin at 6. The next insertion into
// any of them then needs an enlargement first.
void CORVALUFactorization::DefragmentStorage()
{
    // The entries stay where they are placed: only the accounting closes up.
    int free = 1;
    const int n = size;
    if (listedCount == 2 * n) {
        // Every row and column in the list: the same sums without its walk.
        for (int i = 1; i <= n; ++i)
            free += vRowLength[i] + vColumnLength[i];
        std::copy(vRowLength.begin() + 1, vRowLength.begin() + n + 1, vRowCapacity.begin() + 1);
        std::copy(vColumnLength.begin() + 1, vColumnLength.begin() + n + 1, vColumnCapacity.begin() + 1);
        storageBegin = free;
        return;
    }
    for (int node = listHead; node; node = listNext[node]) {
        const int length = node <= n ? vRowLength[node] : vColumnLength[node - n];
        int& capacity = node <= n ? vRowCapacity[node] : vColumnCapacity[node - n];
        capacity = length;
        free += length;
    }
    storageBegin = free;
}

// Shifts entries to the left, node by node in list order. Because the list follows the storage
// order, the target does not lie beyond the source, so copying forwards is right even where the
// two overlap. Starts held by a caller are stale afterwards.
void CORVALUFactorization::CompactPlacement()
{
    int free = 1;
    const int n = size;
    for (int node = listHead; node; node = listNext[node]) {
        int& start = node <= n ? vRowStart[node] : vColumnStart[node - n];
        const int length = node <= n ? vRowLength[node] : vColumnLength[node - n];
        const int capacity = node <= n ? vRowCapacity[node] : vColumnCapacity[node - n];
        int& room = node <= n ? vRowRoom[node] : vColumnRoom[node - n];
        if (start != free) {
            std::copy_n(storageIndex.begin() + start, length, storageIndex.begin() + free);
            std::copy_n(storageValue.begin() + start, length, storageValue.begin() + free);
            start = free;
        }
        // Room is the space a node really occupies, and capacity is its share in the accounting. A
        // defragmentation lowers only the capacity, and the surplus room is given up here.
        room = std::max(capacity, length);
        free += room;
    }
    placedBegin = free;
}

// Callers must have checked storageEnd - storageBegin first. Packed entries take no more than the
// accounting says and the slack comes on top, so after compaction the places are there.
void CORVALUFactorization::PlaceRoom(int count)
{
    if (placedEnd - placedBegin < count)
        CompactPlacement();
}

// Moves the row behind all others on the left side, with the given capacity, which must be at
// least its length. Returns -1, with the row unmoved, when the accounting has no room even after
// defragmentation.
int CORVALUFactorization::EnlargeRow(int row, int capacity)
{
    if (storageEnd - storageBegin < capacity) {
        DefragmentStorage();
        if (storageEnd - storageBegin < capacity)
            return -1;
    }
    PlaceRoom(capacity);
    // Read after PlaceRoom, because compaction may have moved the row.
    const int start = vRowStart[row], length = vRowLength[row];
    std::copy_n(storageIndex.begin() + start, length, storageIndex.begin() + placedBegin);
    std::copy_n(storageValue.begin() + start, length, storageValue.begin() + placedBegin);
    // The space left behind goes to the neighbour in front, which can then grow in place. The
    // first node of the list has no such neighbour, and its old places stay unused until the next
    // defragmentation or compaction.
    const int prev = listPrev[row];
    if (prev) {
        if (prev <= size) {
            vRowCapacity[prev] += vRowCapacity[row];
            vRowRoom[prev] += vRowRoom[row];
        } else {
            vColumnCapacity[prev - size] += vRowCapacity[row];
            vColumnRoom[prev - size] += vRowRoom[row];
        }
    }
    ListRemove(row);
    ListAppend(row);
    vRowStart[row] = placedBegin;
    vRowCapacity[row] = vRowRoom[row] = capacity;
    storageBegin += capacity;
    placedBegin += capacity;
    return 0;
}

// Does for a column what EnlargeRow does for a row; the list node is size + column. After either
// call, callers must read starts again, since compaction may move any row or column of V.
int CORVALUFactorization::EnlargeColumn(int column, int capacity)
{
    if (storageEnd - storageBegin < capacity) {
        DefragmentStorage();
        if (storageEnd - storageBegin < capacity)
            return -1;
    }
    PlaceRoom(capacity);
    const int node = size + column;
    const int start = vColumnStart[column], length = vColumnLength[column];
    std::copy_n(storageIndex.begin() + start, length, storageIndex.begin() + placedBegin);
    std::copy_n(storageValue.begin() + start, length, storageValue.begin() + placedBegin);
    const int prev = listPrev[node];
    if (prev) {
        if (prev <= size) {
            vRowCapacity[prev] += vColumnCapacity[column];
            vRowRoom[prev] += vColumnRoom[column];
        } else {
            vColumnCapacity[prev - size] += vColumnCapacity[column];
            vColumnRoom[prev - size] += vColumnRoom[column];
        }
    }
    ListRemove(node);
    ListAppend(node);
    vColumnStart[column] = placedBegin;
    vColumnCapacity[column] = vColumnRoom[column] = capacity;
    storageBegin += capacity;
    placedBegin += capacity;
    return 0;
}

// Loads the matrix column by column and derives the row copy from it by counting. Returns -1 when
// the entries do not fit, which Attempt treats as a lack of storage and not as a bad matrix.
int CORVALUFactorization::Initialize()
{
    const int n = size;
    ResetIdentity();
    std::fill(rowsByCount.begin(), rowsByCount.end(), 0);
    std::fill(columnsByCount.begin(), columnsByCount.end(), 0);
    std::fill(rowListed_.begin(), rowListed_.end(), 0);
    std::fill(columnListed_.begin(), columnListed_.end(), 0);
    std::fill(rowDone_.begin(), rowDone_.end(), 0);
    int pos = 1;
    double largest = 0.0;
    std::fill(mark.begin(), mark.end(), 0);   // row counts
    for (int j = 1; j <= n; ++j) {
        // The source writes places 1 to count of both buffers, which hold places up to n + 1.
        const int count = columnSource(j, columnIndexBuffer_.data(), columnValueBuffer_.data());
        vColumnStart[j] = pos;
        int stored = 0;
        for (int e = 1; e <= count; ++e) {
            const double v = columnValueBuffer_[e];
            if (v == 0.0)
                continue;   // explicit zeros carry no information and would make zero pivots
            if (pos >= storageEnd)
                return -1;
            storageIndex[pos] = columnIndexBuffer_[e];
            storageValue[pos] = v;
            ++mark[columnIndexBuffer_[e]];
            largest = std::max(largest, std::fabs(v));
            ++pos;
            ++stored;
        }
        vColumnLength[j] = vColumnCapacity[j] = vColumnRoom[j] = stored;
    }
    // The row copy needs as many places as the columns took, pos - 1, and storageEnd - pos are
    // left.
    if (pos - 1 > storageEnd - pos)
        return -1;
    // Turns the counts in mark into starts: counts 2, 0, 3 with pos = 6 give starts 6, 8, 8 and
    // pos = 11. mark goes back to zero, as Eliminate expects.
    for (int i = 1; i <= n; ++i) {
        vRowStart[i] = pos;
        vRowCapacity[i] = vRowRoom[i] = mark[i];
        vRowLength[i] = 0;
        pos += mark[i];
        mark[i] = 0;
    }
    for (int j = 1; j <= n; ++j) {
        for (int p = vColumnStart[j]; p < vColumnStart[j] + vColumnLength[j]; ++p) {
            const int i = storageIndex[p];
            const int q = vRowStart[i] + vRowLength[i]++;
            storageIndex[q] = j;
            storageValue[q] = storageValue[p];
        }
    }
    storageBegin = placedBegin = pos;
    vCount = pos - 1;   // rows and columns each hold every entry once
    vCount /= 2;
    // largestInput is the base of the growth test in Attempt; a matrix without entries gets 1 in
    // place of 0.
    largestInput = largestElement = largest > 0.0 ? largest : 1.0;
    // The list from ResetIdentity has rows first, but here the columns were placed first, so it is
    // built again in that order.
    listHead = listTail = 0;
    listedCount = 0;
    for (int j = 1; j <= n; ++j)
        ListAppend(n + j);
    for (int i = 1; i <= n; ++i)
        ListAppend(i);
    for (int i = 1; i <= n; ++i) {
        rowMax[i] = -1.0;
        RowListInsert(i);
    }
    for (int j = 1; j <= n; ++j) {
        columnSuhlOut_[j] = 0;
        columnCount_[j] = vColumnLength[j];
        ColumnListInsert(j);
    }
    return 0;
}

double CORVALUFactorization::RowValue(int row, int column) const
{
    const int start = vRowStart[row];
    for (int p = start; p < start + vRowLength[row]; ++p)
        if (storageIndex[p] == column)
            return storageValue[p];
    return 0.0;
}

void CORVALUFactorization::ComputeRowMax(int row)
{
    double best = 0.0;
    const int start = vRowStart[row];
    for (int p = start; p < start + vRowLength[row]; ++p)
        best = std::max(best, std::fabs(storageValue[p]));
    rowMax[row] = best;
}

// Looks for a pivot that is large enough within its row and has a small Markowitz cost, the
// product of row length - 1 and column count - 1, which bounds the fill-in. Singletons go first,
// then counts 2, 3 and so on, columns before rows. Returns false when nothing acceptable is left,
// which ends the attempt as singular.
bool CORVALUFactorization::FindPivot(int& pivotRow, int& pivotColumn)
{
    const int n = size;
    // A column with one active entry leaves nothing to eliminate, so its pivot needs no size test.
    // The loop searches for that entry because finished rows may still be in the pattern.
    if (int j = columnsByCount[1]) {
        pivotColumn = j;
        for (int p = vColumnStart[j]; p < vColumnStart[j] + vColumnLength[j]; ++p) {
            if (!rowDone_[storageIndex[p]]) {
                pivotRow = storageIndex[p];
                return true;
            }
        }
    }
    // A row singleton gives multipliers but no fill-in, having no other entries to spread. As the
    // sole entry it is also the row's largest, so the tolerance is met.
    if (int i = rowsByCount[1]) {
        pivotRow = i;
        pivotColumn = storageIndex[vRowStart[i]];
        return true;
    }
    double bestCost = 0.0;
    int bestRow = 0, bestColumn = 0, candidates = 0;
    for (int c = 2; c <= n; ++c) {
        for (int j = columnsByCount[c]; j;) {
            const int nextColumn = columnNext[j];
            int candRow = 0, candLength = n + 1;
            const int start = vColumnStart[j];
            for (int p = start; p < start + vColumnLength[j]; ++p) {
                const int i = storageIndex[p];
                if (rowDone_[i])
                    continue;
                const int length = vRowLength[i];
                if (length >= candLength)
                    continue;
                if (rowMax[i] < 0.0)
                    ComputeRowMax(i);
                // Columns hold only the pattern while the elimination runs; the value lives in the row.
                if (std::fabs(RowValue(i, j)) < pivotTolerance * rowMax[i])
                    continue;
                // The cost is then at most (c - 1)², for instance 4 at c = 3, and the entry is
                // taken without comparing further candidates.
                if (length <= c) {
                    pivotRow = i;
                    pivotColumn = j;
                    return true;
                }
                candRow = i;
                candLength = length;
            }
            if (!candRow) {
                // Suhl's rule: no acceptable pivot in this column until it is a singleton.
                ColumnListRemove(j);
                // The flag makes Eliminate keep the column out of the count lists until its count
                // is 1. Its entries can still be chosen through the row search below.
                columnSuhlOut_[j] = 1;
            } else {
                // A row of length 4 and a column of count 3 cost 3·2 = 6. Doubles keep the product
                // from overflowing.
                const double cost = double(candLength - 1) * double(c - 1);
                if (!bestRow || cost < bestCost) {
                    bestCost = cost;
                    bestRow = candRow;
                    bestColumn = j;
                }
                // Columns and rows share this counter, so at most four candidates are compared
                // before the cheapest one is taken.
                if (++candidates >= 4) {
                    pivotRow = bestRow;
                    pivotColumn = bestColumn;
                    return true;
                }
            }
            j = nextColumn;
        }
        // No test for finished columns is needed, because Eliminate takes the pivot column out of
        // the rows that remain.
        for (int i = rowsByCount[c]; i; i = rowNext[i]) {
            if (rowMax[i] < 0.0)
                ComputeRowMax(i);
            int candColumn = 0, candLength = n + 1;
            const int start = vRowStart[i];
            for (int p = start; p < start + vRowLength[i]; ++p) {
                const int j = storageIndex[p];
                const int length = columnCount_[j];
                if (length >= candLength)
                    continue;
                if (std::fabs(storageValue[p]) < pivotTolerance * rowMax[i])
                    continue;
                if (length <= c) {
                    pivotRow = i;
                    pivotColumn = j;
                    return true;
                }
                candColumn = j;
                candLength = length;
            }
            if (candColumn) {
                const double cost = double(c - 1) * double(candLength - 1);
                if (!bestRow || cost < bestCost) {
                    bestCost = cost;
                    bestRow = i;
                    bestColumn = candColumn;
                }
                if (++candidates >= 4) {
                    pivotRow = bestRow;
                    pivotColumn = bestColumn;
                    return true;
                }
            }
        }
    }
    // Reached when the whole matrix offered fewer than four candidates.
    if (bestRow) {
        pivotRow = bestRow;
        pivotColumn = bestColumn;
        return true;
    }
    return false;
}

// Makes the entry in row p and column q the pivot: subtracts multiples of row p from the active
// rows with an entry in column q and stores the multipliers as column p of F. Meanwhile work and
// mark hold row p spread out by column, and both are zero again on success. After outOfStorage
// they are not, and Attempt clears them.
CORVALUFactorization::StepResult CORVALUFactorization::Eliminate(int p, int q)
{
    const int n = size;
    RowListRemove(p);
    ColumnListRemove(q);
    // The pivot leaves row p; the other columns of row p lose their entry in row p.
    {
        const int start = vRowStart[p];
        for (int e = start; e < start + vRowLength[p]; ++e) {
            // The pivot moves to diagonal, so what stays in row p is its finished off-diagonal
            // part of V.
            if (storageIndex[e] == q) {
                diagonal[p] = storageValue[e];
                const int last = start + vRowLength[p] - 1;
                storageIndex[e] = storageIndex[last];
                storageValue[e] = storageValue[last];
                --vRowLength[p];
                break;
            }
        }
        // Set before the loop over column q, so that this loop skips row p itself.
        rowDone_[p] = 1;
        for (int e = start; e < start + vRowLength[p]; ++e) {
            const int j = storageIndex[e];
            // The counts of these columns are about to change, so they leave their lists now and
            // are filed again at the end.
            ColumnListRemove(j);
            --columnCount_[j];   // the pattern keeps row p until the column is compacted
            mark[j] = 1;
            work[j] = storageValue[e];
        }
    }
    const double pivot = diagonal[p];
    int fLength = 0;
    const int lengthQ = vColumnLength[q];
    for (int offset = 0; offset < lengthQ; ++offset) {
        // Column q does not change during its own elimination, but a defragmentation may move it.
        const int i = storageIndex[vColumnStart[q] + offset];
        if (rowDone_[i])
            continue;
        RowListRemove(i);
        // Take v_iq out of row i and column q.
        double viq = 0.0;
        {
            const int start = vRowStart[i];
            for (int e = start; e < start + vRowLength[i]; ++e) {
                if (storageIndex[e] == q) {
                    viq = storageValue[e];
                    const int last = start + vRowLength[i] - 1;
                    storageIndex[e] = storageIndex[last];
                    storageValue[e] = storageValue[last];
                    --vRowLength[i];
                    break;
                }
            }
        }
        // With v_iq = 6 and a pivot of 2, f is 3. Where row p holds 4 and row i holds 5, the entry
        // becomes 5 - 3·4 = -7; where row i holds nothing, -12 is filled in.
        const double f = viq / pivot;
        // Update the entries row i shares with row p.
        int e = vRowStart[i];
        while (e < vRowStart[i] + vRowLength[i]) {
            const int j = storageIndex[e];
            if (mark[j] == 1) {
                // A cleared mark says row i already had this column. Marks still 1 after the loop
                // are the fill-in columns, and the fill loop sets the cleared ones back to 1 for
                // the next row.
                mark[j] = 0;
                const double v = storageValue[e] - f * work[j];
                if (std::fabs(v) < kDropTolerance) {
                    const int last = vRowStart[i] + vRowLength[i] - 1;
                    storageIndex[e] = storageIndex[last];
                    storageValue[e] = storageValue[last];
                    --vRowLength[i];
                    RemoveFromColumn(j, i);
                    --columnCount_[j];
                    // e stays put, because the entry just moved into its place has not been looked
                    // at.
                    continue;
                }
                storageValue[e] = v;
                largestElement = std::max(largestElement, std::fabs(v));
            }
            ++e;
        }
        // Fill-in: the columns of row p that row i did not contain.
        int fills = 0;
        {
            const int start = vRowStart[p];
            for (int ep = start; ep < start + vRowLength[p]; ++ep)
                if (mark[storageIndex[ep]] == 1)
                    ++fills;
        }
        // The row is enlarged once for all its fill-in. fills also counts values that may be
        // dropped as tiny, so it is an upper bound.
        if (fills > 0 && vRowLength[i] + fills > vRowCapacity[i]) {
            if (EnlargeRow(i, vRowLength[i] + fills) != 0)
                return StepResult::outOfStorage;
        }
        int remembered = 0;
        {
            // Read again, because EnlargeRow may have moved row p.
            const int start = vRowStart[p];
            for (int ep = start; ep < start + vRowLength[p]; ++ep) {
                const int j = storageIndex[ep];
                if (mark[j] == 1) {
                    const double x = -f * work[j];
                    if (std::fabs(x) >= kDropTolerance) {
                        const int slot = vRowStart[i] + vRowLength[i]++;
                        storageIndex[slot] = j;
                        storageValue[slot] = x;
                        fillBuffer_[++remembered] = j;
                        largestElement = std::max(largestElement, std::fabs(x));
                    }
                } else {
                    mark[j] = 1;
                }
            }
        }
        // Kept apart from the loop above, because EnlargeColumn may move rows p and i while that
        // loop holds places in them.
        for (int r = 1; r <= remembered; ++r) {
            const int j = fillBuffer_[r];
            if (vColumnLength[j] >= vColumnCapacity[j]) {
                if (EnlargeColumn(j, vColumnLength[j] + kColumnSlack) != 0)
                    return StepResult::outOfStorage;
            }
            const int slot = vColumnStart[j] + vColumnLength[j]++;
            storageIndex[slot] = i;
            // Just a placeholder; BuildVColumns writes the values once the elimination is over.
            storageValue[slot] = 0.0;
            ++columnCount_[j];
        }
        // The stored maximum no longer holds after the change. A row that has become empty lands
        // in list 0, which FindPivot does not search, so such a matrix ends as singular.
        rowMax[i] = -1.0;
        RowListInsert(i);
        // The multiplier goes to column p of F, growing down from the right end.
        if (storageEnd - storageBegin < 1) {
            DefragmentStorage();
            if (storageEnd - storageBegin < 1)
                return StepResult::outOfStorage;
        }
        PlaceRoom(1);
        --storageEnd;
        --placedEnd;
        storageIndex[placedEnd] = i;
        storageValue[placedEnd] = f;
        ++fLength;
    }
    vColumnLength[q] = 0;
    columnCount_[q] = 0;
    vColumnCapacity[q] = vColumnRoom[q] = 0;
    // Column q holds nothing now, so its node leaves the list until BuildVColumns appends it
    // again.
    ListRemove(n + q);
    // The multipliers of this step lie side by side, since nothing else was stored at the right
    // end meanwhile; the lowest place is the start of the column.
    fColumnStart[p] = placedEnd;
    fColumnLength[p] = fLength;
    fCount += fLength;
    {
        const int start = vRowStart[p];
        for (int e = start; e < start + vRowLength[p]; ++e) {
            const int j = storageIndex[e];
            mark[j] = 0;
            work[j] = 0.0;
            // Finished rows are cleared out when they dominate the pattern: with 5 active entries,
            // from a stored length of 19 on.
            if (vColumnLength[j] > 2 * columnCount_[j] + 8)
                CompactColumn(j);
            if (columnSuhlOut_[j] && columnCount_[j] != 1)
                continue;
            columnSuhlOut_[j] = 0;
            ColumnListInsert(j);
        }
    }
    return StepResult::ok;
}

// Writes the column copy of V, now with values, from the finished rows. The column nodes must be
// out of the list, which holds after n eliminations, because they are appended here. Returns false
// when the room does not suffice.
bool CORVALUFactorization::BuildVColumns()
{
    const int n = size;
    int total = 0;
    for (int i = 1; i <= n; ++i)
        total += vRowLength[i];
    vCount = total;
    if (storageEnd - storageBegin < total)
        return false;
    PlaceRoom(total);
    for (int j = 1; j <= n; ++j)
        vColumnLength[j] = 0;
    for (int i = 1; i <= n; ++i)
        for (int e = vRowStart[i]; e < vRowStart[i] + vRowLength[i]; ++e)
            ++vColumnLength[storageIndex[e]];
    int pos = placedBegin;
    for (int j = 1; j <= n; ++j) {
        vColumnStart[j] = pos;
        vColumnCapacity[j] = vColumnRoom[j] = vColumnLength[j];
        pos += vColumnLength[j];
        // Back to zero so that it can serve as the fill position of the column in the next loop.
        vColumnLength[j] = 0;
        ListAppend(n + j);
    }
    for (int i = 1; i <= n; ++i) {
        for (int e = vRowStart[i]; e < vRowStart[i] + vRowLength[i]; ++e) {
            const int j = storageIndex[e];
            const int slot = vColumnStart[j] + vColumnLength[j]++;
            storageIndex[slot] = i;
            storageValue[slot] = storageValue[e];
        }
    }
    storageBegin += pos - placedBegin;
    placedBegin = pos;
    return true;
}

// Writes the row copy of F below its columns at the right end, for the transposed solve. Returns
// false when there is no room for another fCount entries.
bool CORVALUFactorization::BuildFRows()
{
    const int n = size;
    if (storageEnd - storageBegin < fCount)
        return false;
    PlaceRoom(fCount);
    for (int i = 1; i <= n; ++i)
        fRowLength[i] = 0;
    for (int c = 1; c <= n; ++c)
        for (int e = fColumnStart[c]; e < fColumnStart[c] + fColumnLength[c]; ++e)
            ++fRowLength[storageIndex[e]];
    int pos = placedEnd;
    for (int i = 1; i <= n; ++i) {
        // The starts are assigned downwards: from placedEnd = 100, lengths 2, 0, 3 give 98, 98 and
        // 95.
        pos -= fRowLength[i];
        fRowStart[i] = pos;
        fRowLength[i] = 0;
    }
    for (int c = 1; c <= n; ++c) {
        for (int e = fColumnStart[c]; e < fColumnStart[c] + fColumnLength[c]; ++e) {
            const int r = storageIndex[e];
            const int slot = fRowStart[r] + fRowLength[r]++;
            storageIndex[slot] = c;
            storageValue[slot] = storageValue[e];
        }
    }
    // Both limits move by the same distance, not to the same value, because placedEnd lies
    // storageSlack places higher.
    storageEnd -= placedEnd - pos;
    placedEnd = pos;
    return true;
}

// One attempt with the current storage size: 0, −1 singular or unstable, 1 out of storage.
int CORVALUFactorization::Attempt()
{
    const int n = size;
    if (Initialize() != 0)
        return 1;
    for (int k = 1; k <= n; ++k) {
        int p = 0, q = 0;
        if (!FindPivot(p, q))
            return -1;
        // Exchanges row p with the row at position k and does the same for the columns, so order
        // and position arrays stay inverse to each other. Positions before k are final.
        const int rowAtK = rowOrder[k], posP = rowPosition[p];
        rowOrder[posP] = rowAtK;
        rowPosition[rowAtK] = posP;
        rowOrder[k] = p;
        rowPosition[p] = k;
        const int columnAtK = columnOrder[k], posQ = columnPosition[q];
        columnOrder[posQ] = columnAtK;
        columnPosition[columnAtK] = posQ;
        columnOrder[k] = q;
        columnPosition[q] = k;
        if (Eliminate(p, q) == StepResult::outOfStorage) {
            // An elimination broken off leaves row p spread out in both arrays, which the next
            // attempt and the solves need at zero.
            std::fill(mark.begin(), mark.end(), 0);
            std::fill(work.begin(), work.end(), 0.0);
            return 1;
        }
        // largestElement starts at largestInput and can only rise. With 10 as the largest input, a
        // value above 1e13 ends the attempt.
        if (largestElement > kGrowthLimit * largestInput)
            return -1;
    }
    // Unused capacity is taken back first, so that the copies of V and F find as much room as
    // there is.
    DefragmentStorage();
    if (!BuildVColumns() || !BuildFRows())
        return 1;
    ListFSteps();
    return 0;
}

// Returns 0 with valid set, or -1 when there is no source, the matrix is singular or unstable, or
// the storage limit does not suffice. valid is cleared before the work begins, so a failure does
// not pass for the old factors.
int CORVALUFactorization::Factorize()
{
    if (!created || !columnSource)
        return -1;
    const int n = size;
    valid = 0;
    AllocateWork();
    const int limit = DenseStorageLimit(n);
    for (;;) {
        // The request may come from the last round, from an earlier factorisation or from a failed
        // basis update. Nothing needs copying over, as Attempt reads the matrix from columnSource
        // again.
        if (requestedSize > 0) {
            storageSize = requestedSize;
            storageSlack = PlacementSlack(storageSize);
            requestedSize = 0;
            storageIndex.assign(storageSize + storageSlack + 1, 0);
            storageValue.assign(storageSize + storageSlack + 1, 0.0);
        }
        const int result = Attempt();
        if (result < 0) {
            FreeWork();
            return -1;
        }
        if (result == 0)
            break;
        // Out of storage: start again with twice the area, up to what a dense factor needs.
        if (storageSize >= limit) {
            FreeWork();
            return -1;
        }
        // Sizes run 550, 1100, 2200 and so on. The product is formed in 64 bits so that doubling
        // cannot overflow.
        requestedSize = static_cast<int>(std::min<std::int64_t>(2LL * storageSize, limit));
    }
    valid = 1;
    // Plans room for the next factorisation while the present factors stay where they are. With n
    // = 100, vCount = 300 and fCount = 50 the need is 1300, so 550 is doubled twice to 2200.
    const std::int64_t need = 3LL * n + 3LL * vCount + 2LL * fCount;
    if (storageSize < need) {
        std::int64_t grown = storageSize;
        while (grown < need)
            grown *= 2;
        requestedSize = static_cast<int>(std::min<std::int64_t>(grown, std::max(limit, storageSize)));
        // When the cap leaves nothing to gain, the request is dropped and the next call does not
        // reallocate for nothing.
        if (requestedSize <= storageSize)
            requestedSize = 0;
    }
    FreeWork();
    return 0;
}

// Solves with F or its transpose in place, with x indexed by row throughout. F has a unit
// diagonal, so there is no division, and a zero x[i] changes nothing and is skipped.
void CORVALUFactorization::SolveF(bool transposed, double* x)
{
    // Only the elimination steps that produced multipliers, in pivot order.
    if (!transposed) {
        for (const int i : fColumnRows_) {
            const double xi = x[i];
            if (xi == 0.0)
                continue;
            const int start = fColumnStart[i];
            for (int e = start; e < start + fColumnLength[i]; ++e)
                x[storageIndex[e]] -= storageValue[e] * xi;
        }
    } else {
        // Runs backwards with the row copy, so x[i] has its final value before it is spread to the
        // rows of earlier steps.
        for (auto it = fRowRows_.rbegin(); it != fRowRows_.rend(); ++it) {
            const int i = *it;
            const double xi = x[i];
            if (xi == 0.0)
                continue;
            const int start = fRowStart[i];
            for (int e = start; e < start + fRowLength[i]; ++e)
                x[storageIndex[e]] -= storageValue[e] * xi;
        }
    }
}

// Records the pivot order of F's rows and columns that hold multipliers. SolveF follows these
// lists and not rowOrder, so it stays right after a basis update has permuted rowOrder. Must run
// after BuildFRows, whose row lengths it reads.
void CORVALUFactorization::ListFSteps()
{
    fColumnRows_.clear();
    fRowRows_.clear();
    for (int k = 1; k <= size; ++k) {
        const int i = rowOrder[k];
        if (fColumnLength[i] > 0)
            fColumnRows_.push_back(i);
        if (fRowLength[i] > 0)
            fRowRows_.push_back(i);
    }
}

// Solves with V in place. Position k pairs row rowOrder[k] with column columnOrder[k], so the
// plain solve reads by row and writes by column, and the transposed one does the reverse. The work
// copy keeps right-hand side values from being overwritten before they are read.
void CORVALUFactorization::SolveV(bool transposed, double* x)
{
    const int n = size;
    // Every position writes its result, so x needs no clearing first; work ends all zero.
    double* w = work.data();
    const int* rows = rowOrder.data();
    const int* columns = columnOrder.data();
    const double* diag = diagonal.data();
    const int* index = storageIndex.data();
    const double* value = storageValue.data();
    std::copy_n(x + 1, n, w + 1);
    if (!transposed) {
        const int* start = vColumnStart.data();
        const int* length = vColumnLength.data();
        // Starts at the last position, whose unknown stands alone in its row. With t = 6 and a
        // diagonal of 2, x[j] is 3, and a row above with 4 in column j loses 12.
        for (int k = n; k >= 1; --k) {
            const int i = rows[k], j = columns[k];
            const double t = w[i];
            if (t == 0.0) {
                x[j] = 0.0;
                continue;
            }
            w[i] = 0.0;
            const double xj = Quotient(t, diag[i]);
            x[j] = xj;
            for (int e = start[j]; e < start[j] + length[j]; ++e)
                w[index[e]] -= value[e] * xj;
        }
    } else {
        const int* start = vRowStart.data();
        const int* length = vRowLength.data();
        // V transposed is lower triangular, so the positions run upwards, and each result is
        // spread along its row of V.
        for (int k = 1; k <= n; ++k) {
            const int i = rows[k], j = columns[k];
            const double t = w[j];
            if (t == 0.0) {
                x[i] = 0.0;
                continue;
            }
            w[j] = 0.0;
            const double xi = Quotient(t, diag[i]);
            x[i] = xi;
            for (int e = start[i]; e < start[i] + length[i]; ++e)
                w[index[e]] -= value[e] * xi;
        }
    }
}

// Solves with V transposed, visiting only positions reachable from the listed nonzeros. pattern
// holds columns on entry and rows on a true return. work and mark must be zero on entry and are
// zero again on both returns. x must be zero outside pattern, as other entries are not looked at.
bool CORVALUFactorization::SolveVTransposedSparse(double* x, std::vector<int>& pattern, std::vector<char>& mark,
                                                  int denseLimit)
{
    const int n = size;
    // Positions waiting to be taken, smallest first; a column is marked while its position waits.
    std::vector<int>& heap = positionHeap_;
    heap.clear();
    // The standard heap functions keep the largest element in front; with greater it is the
    // smallest position.
    const auto later = std::greater<int>();
    for (const int j : pattern) {
        if (mark[j])
            continue;
        // x changes its meaning from columns to rows, so the values move to work and x is cleared;
        // results not reached then read as 0.
        work[j] = x[j];
        x[j] = 0.0;
        mark[j] = 1;
        heap.push_back(columnPosition[j]);
        std::push_heap(heap.begin(), heap.end(), later);
    }
    pattern.clear();
    int reached = static_cast<int>(heap.size());
    int k = 0;
    while (!heap.empty()) {
        // Tested before taking a position, so that those still waiting remain in the heap for the
        // clean-up below. reached also counts positions already taken.
        if (reached > denseLimit)
            break;
        std::pop_heap(heap.begin(), heap.end(), later);
        k = heap.back();
        heap.pop_back();
        const int i = rowOrder[k], j = columnOrder[k];
        // Row i of V holds only columns at later positions, so a taken position is not queued
        // again and its work value was final.
        mark[j] = 0;
        const double t = work[j];
        if (t == 0.0)
            continue;
        work[j] = 0.0;
        const double xi = Quotient(t, diagonal[i]);
        x[i] = xi;
        pattern.push_back(i);
        const int start = vRowStart[i];
        for (int e = start; e < start + vRowLength[i]; ++e) {
            const int c = storageIndex[e];
            work[c] -= storageValue[e] * xi;
            if (!mark[c]) {
                mark[c] = 1;
                ++reached;
                heap.push_back(columnPosition[c]);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
    if (heap.empty())
        return true;
    // Too many positions reached: the remaining ones (all after k) as SolveV takes them.
    for (const int position : heap)
        mark[columnOrder[position]] = 0;
    heap.clear();
    // Results up to position k are already in x, those not reached being 0. If the limit was
    // passed at the outset, k is still 0 and the loop covers all positions.
    for (int q = k + 1; q <= n; ++q) {
        const int i = rowOrder[q], j = columnOrder[q];
        const double t = work[j];
        if (t == 0.0) {
            x[i] = 0.0;
            continue;
        }
        work[j] = 0.0;
        const double xi = Quotient(t, diagonal[i]);
        x[i] = xi;
        const int start = vRowStart[i];
        for (int e = start; e < start + vRowLength[i]; ++e)
            work[storageIndex[e]] -= storageValue[e] * xi;
    }
    return false;
}

// The transposed part of SolveF, which also appends newly reached rows to pattern. The caller must
// have marked the rows already listed and has to clear the marks afterwards. It still walks the
// whole step list, so the saving lies in knowing the result's rows.
void CORVALUFactorization::SolveFTransposedTracked(double* x, std::vector<int>& pattern, std::vector<char>& mark)
{
    for (auto it = fRowRows_.rbegin(); it != fRowRows_.rend(); ++it) {
        const int i = *it;
        const double xi = x[i];
        if (xi == 0.0)
            continue;
        const int start = fRowStart[i];
        for (int e = start; e < start + fRowLength[i]; ++e) {
            const int r = storageIndex[e];
            x[r] -= storageValue[e] * xi;
            if (!mark[r]) {
                mark[r] = 1;
                pattern.push_back(r);
            }
        }
    }
}

// Solves with F and V alone: F first for the plain system, V first for the transposed one. Row-eta
// factors from basis updates are not applied, so the result belongs to the matrix as last
// factorised only while no update has changed V.
void CORVALUFactorization::Solve(bool transposed, double* x)
{
    if (!transposed) {
        SolveF(false, x);
        SolveV(false, x);
    } else {
        SolveV(true, x);
        SolveF(true, x);
    }
}
