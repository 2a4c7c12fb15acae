#include "core/ScaledCholesky.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "core/SparseRefinement.h"

#if __has_include(<suitesparse/cholmod.h>)
#include <suitesparse/cholmod.h>
#else
#include <cholmod.h>
#endif

extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, size_t, size_t);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, size_t, size_t, size_t,
            size_t);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
}

namespace orvena::core {

namespace {

// CHOLMOD's workspace for the length of one solve.
struct Common {
    cholmod_common common{};
    bool started = false;
    Common()
    {
        started = cholmod_start(&common) != 0;
        if (!started)
            return;
        common.print = 0;
        common.error_handler = nullptr;
        common.supernodal = CHOLMOD_SUPERNODAL;
        common.nmethods = 1;
        common.method[0].ordering = CHOLMOD_AMD;
        common.postorder = 1;
        common.quick_return_if_not_posdef = 1;
    }
    ~Common()
    {
        if (started)
            cholmod_finish(&common);
    }
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;
};

template <typename T, int (*Free)(T**, cholmod_common*)>
struct Owned {
    T* object = nullptr;
    cholmod_common* common = nullptr;
    explicit Owned(cholmod_common* c) : common(c) {}
    ~Owned()
    {
        if (object)
            Free(&object, common);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};
using Sparse = Owned<cholmod_sparse, cholmod_free_sparse>;
using Factor = Owned<cholmod_factor, cholmod_free_factor>;

// CHOLMOD's own parallel loops (scattering frontal blocks on up to four
// threads) cost more in waking threads than they save on these systems and
// would crowd a processor the caller holds alone: within this scope every
// parallel region it opens runs on the calling thread. The limit belongs to
// the calling task only.
class SerialRegions {
public:
    SerialRegions() : saved_(omp_get_max_active_levels()) { omp_set_max_active_levels(omp_get_active_level()); }
    ~SerialRegions() { omp_set_max_active_levels(saved_); }
    SerialRegions(const SerialRegions&) = delete;
    SerialRegions& operator=(const SerialRegions&) = delete;

private:
    int saved_;
};

// A supernodal Cholesky factor (the structure from CHOLMOD's analysis, the
// values made here) factored and solved on the caller's team along its
// tree. The tree is split once, by its structure alone, into subtrees that
// share no column (the heaviest split first, while it holds more than
// 1/kSubtreeShare of the factor's entries) and the split supernodes above
// them. The subtrees are factored as tasks, each supernode from the ones
// below it in ascending order; the supernodes above one after another, each
// one's updates and the solve of its rows below the diagonal block in
// pieces of rows. Forward, each subtree solves its own columns and sums
// what it takes off the columns above into a row of its own; those rows are
// taken off in subtree order before the supernodes above are solved, their
// blocks below in pieces of rows. Back, the supernodes above go first (in
// pieces of columns), then the subtrees, which only read the columns above.
// Every value comes from the same operations in the same order whatever
// the pieces and whichever thread takes them (the reference BLAS, pinned by
// run path, sums each entry of a product along the inner dimension in
// order, whatever block of rows it is asked for): the same factor and
// solution on any number of threads.
class SupernodalTree {
public:
    // The structure of a supernodal analysis; false when it is not one.
    bool Prepare(const cholmod_factor* factor)
    {
        if (!factor->is_super || factor->itype != CHOLMOD_INT || !factor->Perm || !factor->super || !factor->pi ||
            !factor->px || !factor->s)
            return false;
        n_ = static_cast<int>(factor->n);
        nsuper_ = static_cast<int>(factor->nsuper);
        super_ = static_cast<const int*>(factor->super);
        pi_ = static_cast<const int*>(factor->pi);
        px_ = static_cast<const int*>(factor->px);
        ls_ = static_cast<const int*>(factor->s);
        xsize_ = factor->xsize;
        perm_ = static_cast<const int*>(factor->Perm);
        std::vector<int> columnSuper(static_cast<size_t>(n_));
        for (int s = 0; s < nsuper_; ++s)
            for (int k = super_[s]; k < super_[s + 1]; ++k)
                columnSuper[static_cast<size_t>(k)] = s;
        // Parents, and each subtree's weight (its factor entries).
        std::vector<int> parent(static_cast<size_t>(nsuper_), -1);
        std::vector<double> weight(static_cast<size_t>(nsuper_), 0.0);
        std::vector<std::vector<int>> children(static_cast<size_t>(nsuper_));
        std::vector<int> roots;
        for (int s = 0; s < nsuper_; ++s) {
            const int nscol = super_[s + 1] - super_[s];
            const int nsrow = pi_[s + 1] - pi_[s];
            if (nsrow < nscol || px_[s + 1] - px_[s] < nsrow * nscol)
                return false;
            weight[static_cast<size_t>(s)] += static_cast<double>(nsrow) * nscol;
            if (nsrow > nscol) {
                const int p = columnSuper[static_cast<size_t>(ls_[pi_[s] + nscol])];
                if (p <= s)
                    return false;
                parent[static_cast<size_t>(s)] = p;
                weight[static_cast<size_t>(p)] += weight[static_cast<size_t>(s)];
                children[static_cast<size_t>(p)].push_back(s);
            } else {
                roots.push_back(s);
            }
        }
        double total = 0.0;
        for (int r : roots)
            total += weight[static_cast<size_t>(r)];
        std::vector<int> candidates = roots;
        std::vector<uint8_t> above(static_cast<size_t>(nsuper_), 0);
        for (;;) {
            auto heaviest = std::max_element(candidates.begin(), candidates.end(), [&](int a, int b) {
                return weight[static_cast<size_t>(a)] < weight[static_cast<size_t>(b)] ||
                       (weight[static_cast<size_t>(a)] == weight[static_cast<size_t>(b)] && a > b);
            });
            if (heaviest == candidates.end() || weight[static_cast<size_t>(*heaviest)] * kSubtreeShare <= total ||
                children[static_cast<size_t>(*heaviest)].empty())
                break;
            const int split = *heaviest;
            candidates.erase(heaviest);
            above[static_cast<size_t>(split)] = 1;
            for (int c : children[static_cast<size_t>(split)])
                candidates.push_back(c);
        }
        std::sort(candidates.begin(), candidates.end(), [&](int a, int b) {
            return weight[static_cast<size_t>(a)] > weight[static_cast<size_t>(b)] ||
                   (weight[static_cast<size_t>(a)] == weight[static_cast<size_t>(b)] && a < b);
        });
        // Each supernode's subtree (-1 above the subtrees).
        std::vector<int> owner(static_cast<size_t>(nsuper_), -1);
        for (size_t t = 0; t < candidates.size(); ++t)
            owner[static_cast<size_t>(candidates[t])] = static_cast<int>(t);
        for (int s = nsuper_ - 1; s >= 0; --s)
            if (owner[static_cast<size_t>(s)] < 0 && !above[static_cast<size_t>(s)] &&
                parent[static_cast<size_t>(s)] >= 0)
                owner[static_cast<size_t>(s)] = owner[static_cast<size_t>(parent[static_cast<size_t>(s)])];
        subtrees_.assign(candidates.size(), {});
        top_.clear();
        for (int s = 0; s < nsuper_; ++s) {
            if (owner[static_cast<size_t>(s)] >= 0)
                subtrees_[static_cast<size_t>(owner[static_cast<size_t>(s)])].push_back(s);
            else
                top_.push_back(s);
        }
        // Rows above the subtrees: their place in a subtree's row of sums.
        topIndex_.assign(static_cast<size_t>(n_), -1);
        topColumns_.clear();
        for (int s : top_)
            for (int k = super_[s]; k < super_[s + 1]; ++k) {
                topIndex_[static_cast<size_t>(k)] = static_cast<int>(topColumns_.size());
                topColumns_.push_back(k);
            }
        columnOwner_.assign(static_cast<size_t>(n_), -1);
        for (int s = 0; s < nsuper_; ++s)
            for (int k = super_[s]; k < super_[s + 1]; ++k)
                columnOwner_[static_cast<size_t>(k)] = owner[static_cast<size_t>(s)];
        maxRows_ = 0;
        for (int s = 0; s < nsuper_; ++s)
            maxRows_ = std::max(maxRows_, pi_[s + 1] - pi_[s]);
        // The supernodes each one updates: those holding its rows below
        // its own columns, in ascending order; listed per updated one.
        updateStart_.assign(static_cast<size_t>(nsuper_) + 1, 0);
        std::vector<std::vector<int>> updates(static_cast<size_t>(nsuper_));
        for (int d = 0; d < nsuper_; ++d) {
            const int nscol = super_[d + 1] - super_[d];
            int last = -1;
            for (int p = pi_[d] + nscol; p < pi_[d + 1]; ++p) {
                const int a = columnSuper[static_cast<size_t>(ls_[p])];
                if (a != last)
                    updates[static_cast<size_t>(a)].push_back(d);
                last = a;
            }
        }
        updaters_.clear();
        for (int s = 0; s < nsuper_; ++s) {
            updaters_.insert(updaters_.end(), updates[static_cast<size_t>(s)].begin(),
                             updates[static_cast<size_t>(s)].end());
            updateStart_[static_cast<size_t>(s) + 1] = static_cast<int>(updaters_.size());
        }
        return true;
    }

    // The factor's values from the upper triangle of the symmetric matrix
    // (CHOLMOD's stype 1, unpermuted): each subtree on a task of its own,
    // then the supernodes above one after another, the updates and the
    // solve below the diagonal block split by rows. Every value is
    // computed by the same operations whatever thread takes it. False when
    // the matrix is not positive definite.
    bool Factorize(const cholmod_sparse* upper)
    {
        values_.assign(xsize_, 0.0);
        lx_ = values_.data();
        // The permuted lower triangle by columns.
        const int* ap = static_cast<const int*>(upper->p);
        const int* ai = static_cast<const int*>(upper->i);
        const double* ax = static_cast<const double*>(upper->x);
        std::vector<int> inverse(static_cast<size_t>(n_));
        for (int k = 0; k < n_; ++k)
            inverse[static_cast<size_t>(perm_[k])] = k;
        columnStart_.assign(static_cast<size_t>(n_) + 1, 0);
        for (int j = 0; j < n_; ++j)
            for (int p = ap[j]; p < ap[j + 1]; ++p)
                ++columnStart_[static_cast<size_t>(
                                   std::min(inverse[static_cast<size_t>(ai[p])], inverse[static_cast<size_t>(j)])) +
                               1];
        for (int k = 0; k < n_; ++k)
            columnStart_[static_cast<size_t>(k) + 1] += columnStart_[static_cast<size_t>(k)];
        rowOf_.resize(static_cast<size_t>(columnStart_[static_cast<size_t>(n_)]));
        valueOf_.resize(rowOf_.size());
        {
            std::vector<int> at(columnStart_.begin(), columnStart_.end() - 1);
            for (int j = 0; j < n_; ++j)
                for (int p = ap[j]; p < ap[j + 1]; ++p) {
                    const int a = inverse[static_cast<size_t>(ai[p])], b = inverse[static_cast<size_t>(j)];
                    const int column = std::min(a, b);
                    const int q = at[static_cast<size_t>(column)]++;
                    rowOf_[static_cast<size_t>(q)] = std::max(a, b);
                    valueOf_[static_cast<size_t>(q)] = ax[p];
                }
        }
        std::atomic<bool> failed{false};
        auto subtree = [&](int t) {
            try {
                std::vector<int> map(static_cast<size_t>(n_));
                std::vector<double> update;
                for (int s : subtrees_[static_cast<size_t>(t)]) {
                    if (failed.load(std::memory_order_relaxed))
                        return;
                    if (!FactorSupernode(s, map, update, false))
                        failed.store(true);
                }
            } catch (const std::bad_alloc&) {
                failed.store(true);
            }
        };
        RunParts(static_cast<int>(subtrees_.size()), subtree);
        if (failed.load())
            return false;
        std::vector<int> map(static_cast<size_t>(n_));
        std::vector<double> update;
        for (int s : top_)
            if (!FactorSupernode(s, map, update, true))
                return false;
        return true;
    }

    // out = P' L'⁻¹ L⁻¹ P in; `work` holds the permuted values, the
    // subtrees' rows of sums and their scratch rows between calls.
    void Solve(const double* in, double* out, std::vector<double>& work) const
    {
        const size_t count = static_cast<size_t>(n_);
        const size_t topCount = topColumns_.size();
        const size_t rows = static_cast<size_t>(maxRows_);
        const int parts = static_cast<int>(subtrees_.size());
        work.resize(count + (topCount + rows) * static_cast<size_t>(parts + 1));
        double* x = work.data();
        double* sums = x + count;
        double* scratchOf = sums + topCount * static_cast<size_t>(parts);
        for (size_t k = 0; k < count; ++k)
            x[k] = in[perm_[k]];
        auto forwardPart = [&](int t) {
            double* mine = sums + static_cast<size_t>(t) * topCount;
            std::fill(mine, mine + topCount, 0.0);
            for (int s : subtrees_[static_cast<size_t>(t)])
                Forward(s, x, scratchOf + static_cast<size_t>(t) * rows, t, mine);
        };
        auto backPart = [&](int t) {
            const std::vector<int>& list = subtrees_[static_cast<size_t>(t)];
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                Back(*it, x, scratchOf + static_cast<size_t>(t) * rows, false);
        };
        RunParts(parts, forwardPart);
        for (size_t j = 0; j < topCount; ++j) {
            double value = x[topColumns_[j]];
            for (int t = 0; t < parts; ++t)
                value -= sums[static_cast<size_t>(t) * topCount + j];
            x[topColumns_[j]] = value;
        }
        double* scratch = scratchOf + static_cast<size_t>(parts) * rows;
        for (int s : top_)
            Forward(s, x, scratch, -1, nullptr);
        for (auto it = top_.rbegin(); it != top_.rend(); ++it)
            Back(*it, x, scratch, true);
        RunParts(parts, backPart);
        for (size_t k = 0; k < count; ++k)
            out[perm_[k]] = x[k];
    }

private:
    // Supernode s's columns: its entries of the matrix, the updates of the
    // supernodes below it in ascending order, its diagonal block's Cholesky
    // factor and the solve of the rows below it. `split`: the updates and
    // the solve in pieces of rows as tasks.
    bool FactorSupernode(int s, std::vector<int>& map, std::vector<double>& update, bool split)
    {
        const int k1 = super_[s];
        const int nscol = super_[s + 1] - k1;
        const int nsrow = pi_[s + 1] - pi_[s];
        const int* rows = ls_ + pi_[s];
        double* block = values_.data() + px_[s];
        for (int i = 0; i < nsrow; ++i)
            map[static_cast<size_t>(rows[i])] = i;
        for (int j = 0; j < nscol; ++j) {
            const int k = k1 + j;
            double* column = block + static_cast<size_t>(j) * nsrow;
            for (int p = columnStart_[static_cast<size_t>(k)]; p < columnStart_[static_cast<size_t>(k) + 1]; ++p)
                column[map[static_cast<size_t>(rowOf_[static_cast<size_t>(p)])]] += valueOf_[static_cast<size_t>(p)];
        }
        const int pieces = split ? Pieces(nsrow, std::max(nscol, 1) * 4) : 1;
        // The updates to rows [rowFirst, rowEnd) of the block.
        auto updateRows = [&](int rowFirst, int rowEnd, std::vector<double>& c) {
            const int firstRow = rows[rowFirst];
            const int endRow = rowEnd < nsrow ? rows[rowEnd] : n_;
            for (int u = updateStart_[static_cast<size_t>(s)]; u < updateStart_[static_cast<size_t>(s) + 1]; ++u) {
                const int d = updaters_[static_cast<size_t>(u)];
                const int dcol = super_[d + 1] - super_[d];
                const int drow = pi_[d + 1] - pi_[d];
                const int* drows = ls_ + pi_[d];
                const double* dblock = lx_ + px_[d];
                // d's rows in s's columns [p1, p2) and in the piece [q1, q2).
                const int* begin = drows + dcol;
                const int* end = drows + drow;
                const int p1 = static_cast<int>(std::lower_bound(begin, end, k1) - drows);
                const int p2 = static_cast<int>(std::lower_bound(drows + p1, end, k1 + nscol) - drows);
                const int q1 = static_cast<int>(std::lower_bound(drows + p1, end, firstRow) - drows);
                const int q2 = static_cast<int>(std::lower_bound(drows + q1, end, endRow) - drows);
                const int m = q2 - q1, w = p2 - p1;
                if (m <= 0 || w <= 0)
                    continue;
                c.resize(static_cast<size_t>(m) * static_cast<size_t>(w));
                const double one = 1.0, zero = 0.0;
                dgemm_("N", "T", &m, &w, &dcol, &one, dblock + q1, &drow, dblock + p1, &drow, &zero, c.data(), &m, 1,
                       1);
                for (int jj = 0; jj < w; ++jj) {
                    const int column = drows[p1 + jj] - k1;
                    double* target = block + static_cast<size_t>(column) * nsrow;
                    const double* source = c.data() + static_cast<size_t>(jj) * m;
                    for (int ii = 0; ii < m; ++ii) {
                        const int row = drows[q1 + ii];
                        if (row >= k1 + column)
                            target[map[static_cast<size_t>(row)]] -= source[ii];
                    }
                }
            }
        };
        if (pieces > 1) {
            std::atomic<bool> outOfMemory{false};
#pragma omp taskloop grainsize(1) shared(outOfMemory)
            for (int piece = 0; piece < pieces; ++piece) {
                try {
                    std::vector<double> c;
                    updateRows(nsrow * piece / pieces, nsrow * (piece + 1) / pieces, c);
                } catch (const std::bad_alloc&) {
                    outOfMemory.store(true);
                }
            }
            if (outOfMemory.load())
                throw std::bad_alloc();
        } else {
            updateRows(0, nsrow, update);
        }
        int info = 0;
        dpotrf_("L", &nscol, block, &nsrow, &info, 1);
        if (info != 0)
            return false;
        const int below = nsrow - nscol;
        if (below == 0)
            return true;
        // Rows below: each row solved on its own.
        auto solveRows = [&](int first, int last) {
            const int m = last - first;
            const double one = 1.0;
            if (m > 0)
                dtrsm_("R", "L", "T", "N", &m, &nscol, &one, block, &nsrow, block + nscol + first, &nsrow, 1, 1, 1, 1);
        };
        InPieces(split ? Pieces(below, nscol) : 1, below, solveRows);
        return true;
    }

    static constexpr double kSubtreeShare = 24.0;
    static constexpr long kPieceEntries = 16384;
    static constexpr int kMostPieces = 8;

    template <class Part>
    static void RunParts(int parts, Part&& part)
    {
        if (omp_in_parallel()) {
#pragma omp taskloop grainsize(1)
            for (int t = 0; t < parts; ++t)
                part(t);
        } else {
            for (int t = 0; t < parts; ++t)
                part(t);
        }
    }

    // Supernode s forward: its diagonal block solved, its rows below taken
    // off the columns they reach (inside subtree `part` directly, above it
    // into `mine`).
    void Forward(int s, double* x, double* scratch, int part, double* mine) const
    {
        const int k1 = super_[s];
        const int nscol = super_[s + 1] - k1;
        const int nsrow = pi_[s + 1] - pi_[s];
        const double* L = lx_ + px_[s];
        const int* rows = ls_ + pi_[s];
        double* xs = x + k1;
        for (int j = 0; j < nscol; ++j) {
            const double* column = L + static_cast<size_t>(j) * nsrow;
            const double xj = xs[j] / column[j];
            xs[j] = xj;
            for (int i = j + 1; i < nscol; ++i)
                xs[i] -= column[i] * xj;
        }
        const int below = nsrow - nscol;
        if (below == 0)
            return;
        // Rows [first, last) of the block below: each row's sum in column
        // order whatever the rows are split into.
        auto rowsBelow = [&](int first, int last) {
            std::fill(scratch + first, scratch + last, 0.0);
            for (int j = 0; j < nscol; ++j) {
                const double* column = L + static_cast<size_t>(j) * nsrow + nscol;
                const double xj = xs[j];
                for (int i = first; i < last; ++i)
                    scratch[i] += column[i] * xj;
            }
            for (int i = first; i < last; ++i) {
                const int r = rows[nscol + i];
                if (part >= 0 && columnOwner_[static_cast<size_t>(r)] != part)
                    mine[topIndex_[static_cast<size_t>(r)]] += scratch[i];
                else
                    x[r] -= scratch[i];
            }
        };
        InPieces(part < 0 ? Pieces(below, nscol) : 1, below, rowsBelow);
    }

    // body(first, last) over [0, total) cut into `pieces` pieces, as tasks
    // of the caller's team (one piece: on the calling thread).
    template <class Body>
    static void InPieces(int pieces, int total, const Body& body)
    {
        if (pieces > 1) {
#pragma omp taskloop grainsize(1)
            for (int piece = 0; piece < pieces; ++piece)
                body(total * piece / pieces, total * (piece + 1) / pieces);
        } else {
            body(0, total);
        }
    }

    // Pieces a block of the supernodes above the subtrees is split into
    // (1: on the calling thread).
    static int Pieces(int rows, int columns)
    {
        if (!omp_in_parallel())
            return 1;
        const long entries = static_cast<long>(rows) * columns;
        return static_cast<int>(std::clamp(entries / kPieceEntries, 1L, static_cast<long>(kMostPieces)));
    }

    // Supernode s back: the solved rows below taken off, then its diagonal
    // block's transpose solved.
    void Back(int s, double* x, double* scratch, bool top) const
    {
        const int k1 = super_[s];
        const int nscol = super_[s + 1] - k1;
        const int nsrow = pi_[s + 1] - pi_[s];
        const double* L = lx_ + px_[s];
        const int* rows = ls_ + pi_[s];
        double* xs = x + k1;
        const int below = nsrow - nscol;
        for (int i = 0; i < below; ++i)
            scratch[i] = x[rows[nscol + i]];
        // Columns [first, last): each column's sum in row order whatever
        // the columns are split into.
        auto columnsBelow = [&](int first, int last) {
            for (int j = first; j < last; ++j) {
                const double* column = L + static_cast<size_t>(j) * nsrow + nscol;
                double sum = 0.0;
                for (int i = 0; i < below; ++i)
                    sum += column[i] * scratch[i];
                xs[j] -= sum;
            }
        };
        InPieces(top ? std::min(Pieces(below, nscol), nscol) : 1, nscol, columnsBelow);
        for (int j = nscol - 1; j >= 0; --j) {
            const double* column = L + static_cast<size_t>(j) * nsrow;
            double sum = xs[j];
            for (int i = j + 1; i < nscol; ++i)
                sum -= column[i] * xs[i];
            xs[j] = sum / column[j];
        }
    }

    int n_ = 0, nsuper_ = 0, maxRows_ = 0;
    size_t xsize_ = 0;
    std::vector<double> values_;
    std::vector<int> updateStart_, updaters_, columnStart_, rowOf_;
    std::vector<double> valueOf_;
    const int *super_ = nullptr, *pi_ = nullptr, *px_ = nullptr, *ls_ = nullptr, *perm_ = nullptr;
    const double* lx_ = nullptr;
    std::vector<std::vector<int>> subtrees_;
    std::vector<int> top_, topIndex_, topColumns_, columnOwner_;
};

// One right side through the factors, refined against A: false when the
// solution's backward error stays above the accepted level or a value is
// not finite.
bool SolveSide(int n, const int* rowStart, const int* columnIndex, const double* value, const double* rowScale,
               const SupernodalTree& tree, const float* b, float* x)
{
    const size_t count = static_cast<size_t>(n);
    std::vector<double> rhs(b, b + count), solution(count), scaled(count), work;
    // out = M⁻¹ (D in) through the factors.
    const auto solveFactors = [&](const double* in, double* out) {
        for (size_t i = 0; i < count; ++i)
            scaled[i] = rowScale[i] * in[i];
        tree.Solve(scaled.data(), out, work);
        return true;
    };
    return solveFactors(rhs.data(), solution.data()) &&
           RefineAgainstRows(n, rowStart, columnIndex, value, 1, rhs, solution, solveFactors) &&
           RoundRefinedSolution(solution, x);
}

bool Solve(int n, const int* rowStart, const int* columnIndex, const double* value, const double* rowScale,
           const float* b, int columns, float* x)
{
    if (n <= 0 || columns <= 0 || !rowStart || !columnIndex || !value || !rowScale || !b || !x || rowStart[0] != 0)
        return false;
    size_t lower = 0;
    for (int i = 0; i < n; ++i) {
        if (rowStart[i + 1] < rowStart[i] || !(rowScale[i] > 0.0) || !std::isfinite(rowScale[i]))
            return false;
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            if (columnIndex[p] < 0 || columnIndex[p] >= n || (p > rowStart[i] && columnIndex[p] <= columnIndex[p - 1]))
                return false;
            lower += columnIndex[p] <= i ? 1 : 0;
        }
    }
    Common c;
    if (!c.started)
        return false;
    Factor factor(&c.common);
    SupernodalTree tree;
    // Row i's entries up to the diagonal, scaled, are column i of the upper
    // triangle that CHOLMOD reads (stype 1): the lower triangle of D A taken
    // as the symmetric matrix.
    Sparse matrix(&c.common);
    {
        matrix.object = cholmod_allocate_sparse(static_cast<size_t>(n), static_cast<size_t>(n), lower, 1, 1, 1,
                                                CHOLMOD_REAL, &c.common);
        if (!matrix.object)
            return false;
        int* start = static_cast<int*>(matrix.object->p);
        int* rows = static_cast<int*>(matrix.object->i);
        double* values = static_cast<double*>(matrix.object->x);
        int at = 0;
        for (int i = 0; i < n; ++i) {
            start[i] = at;
            for (int p = rowStart[i]; p < rowStart[i + 1] && columnIndex[p] <= i; ++p) {
                rows[at] = columnIndex[p];
                values[at] = rowScale[i] * value[p];
                ++at;
            }
        }
        start[n] = at;
        {
            SerialRegions serial;
            factor.object = cholmod_analyze(matrix.object, &c.common);
        }
        if (!factor.object || c.common.status != CHOLMOD_OK || !tree.Prepare(factor.object))
            return false;
    }
    // The factorisation, then the sides each solved and refined on its own
    // (the solves only read the factors), as tasks of the caller's team
    // inside a parallel region, else of a team of their own (one thread:
    // one after the other); the same result either way.
    std::vector<float> solution(static_cast<size_t>(n) * static_cast<size_t>(columns));
    std::atomic<int> failed{0};
    auto side = [&](int s) {
        try {
            const size_t base = static_cast<size_t>(s) * static_cast<size_t>(n);
            if (!SolveSide(n, rowStart, columnIndex, value, rowScale, tree, b + base, solution.data() + base))
                ++failed;
        } catch (...) {
            ++failed;
        }
    };
    auto factorAndSolve = [&] {
        try {
            if (!tree.Factorize(matrix.object)) {
                ++failed;
                return;
            }
        } catch (...) {
            ++failed;
            return;
        }
#pragma omp taskloop grainsize(1)
        for (int s = 0; s < columns; ++s)
            side(s);
    };
    if (omp_in_parallel()) {
        factorAndSolve();
    } else {
        const int threads = omp_get_max_threads();
#pragma omp parallel num_threads(threads) if (threads > 1)
#pragma omp single
        factorAndSolve();
    }
    if (failed.load() != 0)
        return false;
    std::copy(solution.begin(), solution.end(), x);
    return true;
}

}   // namespace

bool SolveScaledCholesky(int n, const int* rowStart, const int* columnIndex, const double* value,
                         const double* rowScale, const float* b, int columns, float* x)
{
    try {
        return Solve(n, rowStart, columnIndex, value, rowScale, b, columns, x);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}   // namespace orvena::core
