#pragma once
// Sparse LU factorisation P·B·Q = L·U of the revised simplex solver's basis
// matrix, held as B = F·V: F lower triangular with unit diagonal after the row
// permutation, V upper triangular after the row and column permutations.
// Pivots by the Markowitz rule with a threshold test, a search limited to four
// candidates and Suhl's rule for columns without an acceptable entry. The
// rows and columns of V, the columns and rows of F and the basis matrix's
// row-eta factors share one storage area of index/value pairs (1-based).

#include <functional>
#include <vector>

#include "core/CORVABase.h"

class CORVALUFactorization : public CORVABase {
public:
    // Supplies column j (1-based) of the matrix: writes its row indices and
    // values from element 1 of the two arrays (at least n + 1 long) and
    // returns the entry count.
    using ColumnSource = std::function<int(int column, int* indices, double* values)>;

    CORVALUFactorization() = default;
    ~CORVALUFactorization() override;

    int Create(int n);
    int Factorize();
    void SolveF(bool transposed, double* x);
    void SolveV(bool transposed, double* x);
    // Vᵀ·y = x for an x whose nonzeros are at the columns listed in pattern:
    // visits only the positions the nonzeros reach, in the order SolveV takes
    // them, so the values are the same. On return pattern lists the rows where
    // y may be nonzero. Once more than denseLimit positions are reached the
    // rest runs as SolveV does and the result is false (pattern then unusable).
    // mark (size + 1 entries) must be all zero and is left so.
    bool SolveVTransposedSparse(double* x, std::vector<int>& pattern, std::vector<char>& mark, int denseLimit);
    // Fᵀ·y = x as SolveF(true, x) computes it, adding the rows it makes
    // nonzero to pattern (rows marked in mark are already listed).
    void SolveFTransposedTracked(double* x, std::vector<int>& pattern, std::vector<char>& mark);
    void Solve(bool transposed, double* x);
    int EnlargeRow(int row, int capacity);
    int EnlargeColumn(int column, int capacity);
    // Closes up the accounting of the storage area: every row and column of
    // V keeps room for its entries alone. The entries themselves stay where
    // they are placed (see placedBegin).
    void DefragmentStorage();
    // Room for `count` entries between the placed rows and columns of V and
    // the placed entries of F, moving V's entries together where the placing
    // area has less.
    void PlaceRoom(int count);
    void AllocateWork();
    void FreeWork();
    void Free();
    // The storage size a factorisation of order n never needs to exceed (a
    // dense factor with room for the update file); doubling stops there.
    static int DenseStorageLimit(int n);

    int size = 0;
    int valid = 0;
    std::vector<int> fRowStart, fRowLength, fColumnStart, fColumnLength;
    int fCount = 0;
    std::vector<int> vRowStart, vRowLength, vRowCapacity;
    std::vector<int> vColumnStart, vColumnLength, vColumnCapacity;
    std::vector<double> diagonal;
    int vCount = 0;
    std::vector<int> rowOrder, rowPosition, columnPosition, columnOrder;
    // storageBegin and storageEnd, with the capacities, account for an area of
    // storageSize entries: whether room is found, a row or column enlarged
    // or the factors given up for storage depends on these alone. The
    // entries are placed in an area storageSlack longer, between placedBegin
    // and placedEnd (placedEnd - storageEnd is always storageSlack), each row
    // and column of V in its own room (vRowRoom, vColumnRoom, never less
    // than the capacity), so that they need to move together only when that
    // longer area is full.
    int storageSize = 0, storageBegin = 0, storageEnd = 0;
    int storageSlack = 0, placedBegin = 0, placedEnd = 0;
    std::vector<int> vRowRoom, vColumnRoom;
    std::vector<int> storageIndex;
    std::vector<double> storageValue;
    int listHead = 0, listTail = 0;
    // Nodes in the slot list.
    int listedCount = 0;
    std::vector<int> listPrev, listNext;
    int requestedSize = 0;
    std::vector<int> mark;
    std::vector<double> work;
    double pivotTolerance = 0.1;
    double largestInput = 1.0;
    double largestElement = 1.0;
    std::vector<double> rowMax;
    std::vector<int> rowsByCount, rowPrev, rowNext;
    std::vector<int> columnsByCount, columnPrev, columnNext;
    ColumnSource columnSource;
    bool created = false;

    // Slot list nodes: rows 1..n, columns n+1..2n.
    void ListRemove(int node);
    void ListAppend(int node);

private:
    enum class StepResult { ok, singular, outOfStorage };
    int Initialize();
    bool FindPivot(int& pivotRow, int& pivotColumn);
    StepResult Eliminate(int pivotRow, int pivotColumn);
    bool BuildVColumns();
    bool BuildFRows();
    void ComputeRowMax(int row);
    double RowValue(int row, int column) const;
    void RowListInsert(int row);
    void RowListRemove(int row);
    void ColumnListInsert(int column);
    void ColumnListRemove(int column);
    void RemoveFromColumn(int column, int row);
    void RemoveFromRow(int row, int column);
    void ResetIdentity();
    // Moves V's placed entries together in the order of the slot list.
    void CompactPlacement();
    int Attempt();

    std::vector<char> columnListed_;    // the column is in the count lists
    std::vector<char> columnSuhlOut_;   // taken out by Suhl's rule
    std::vector<char> rowListed_;
    // While the elimination runs, a column's pattern may still name rows that
    // have been pivoted (dropped lazily); columnCount_ is its active count.
    std::vector<char> rowDone_;
    std::vector<int> columnCount_;
    void CompactColumn(int column);
    // Rows whose F column (F row) holds entries, in pivot order of the last factorisation.
    std::vector<int> fColumnRows_, fRowRows_;
    void ListFSteps();
    std::vector<int> columnIndexBuffer_;
    std::vector<double> columnValueBuffer_;
    std::vector<int> fillBuffer_;
    std::vector<int> positionHeap_;
};
