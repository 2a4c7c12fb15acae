/*
 * Implements a dense vector that owns its array, with `length` and `data` replaced together.
 * Copying goes through Copy, which keeps the array when the lengths match, while moves hand the
 * array over and leave the source empty. The numeric methods loop over the elements in place and
 * do not allocate.
 */
#include "core/CMathVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/CMathMatrix.h"

namespace {

double* AllocateZeros(int length) { return length > 0 ? new double[static_cast<size_t>(length)]() : nullptr; }

}   // namespace

CMathVector::CMathVector(int n) : data(nullptr), length(std::max(n, 0)) { data = AllocateZeros(length); }

CMathVector::CMathVector(const CMathVector& v) : data(AllocateZeros(v.length)), length(v.length)
{
    if (length > 0)
        std::copy(v.data, v.data + length, data);
}

CMathVector::CMathVector(CMathVector&& v) noexcept : data(v.data), length(v.length)
{
    v.data = nullptr;
    v.length = 0;
}

CMathVector& CMathVector::operator=(const CMathVector& v)
{
    Copy(&v);
    return *this;
}

CMathVector& CMathVector::operator=(CMathVector&& v) noexcept
{
    if (this != &v) {
        delete[] data;
        data = std::exchange(v.data, nullptr);
        length = std::exchange(v.length, 0);
    }
    return *this;
}

CMathVector::~CMathVector() { delete[] data; }

void CMathVector::Copy(const CMathVector* v)
{
    // std::copy must not be given a destination that starts inside its source.
    if (v == this)
        return;
    if (v->length != length) {
        delete[] data;
        length = v->length;
        data = AllocateZeros(length);
    }
    if (length > 0)
        std::copy(v->data, v->data + length, data);
}

void CMathVector::Resize(int n)
{
    // Old elements are dropped even when n equals the present length, and pointers from GetData
    // become stale.
    delete[] data;
    length = std::max(n, 0);
    data = AllocateZeros(length);
}

double CMathVector::SquaredNorm() const
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += data[i] * data[i];
    return sum;
}

double CMathVector::Dot(const CMathVector* v) const
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += data[i] * v->data[i];
    return sum;
}

void CMathVector::MultiplyTransposed(const CMathMatrix* A, const CMathVector* x)
{
    // This vector must already hold A.columns elements and must not be x, since results are
    // written while x is still being read. A is column-major, so each sum runs along one
    // contiguous column.
    for (int i = 0; i < A->columns; ++i) {
        const double* column = A->data + static_cast<size_t>(i) * A->rows;
        double sum = 0.0;
        for (int j = 0; j < A->rows; ++j)
            sum += column[j] * x->data[j];
        data[i] = sum;
    }
}

void CMathVector::GetMin(int& index, double& value) const
{
    if (length <= 0) {
        index = -1;
        value = 0.0;
        return;
    }
    index = 0;
    value = data[0];
    // The strict comparison keeps the first of equals: {3, 1, 1} gives index 1.
    for (int i = 1; i < length; ++i)
        if (data[i] < value) {
            index = i;
            value = data[i];
        }
}

void CMathVector::GetMax(int& index, double& value) const
{
    if (length <= 0) {
        index = -1;
        value = 0.0;
        return;
    }
    index = 0;
    value = data[0];
    for (int i = 1; i < length; ++i)
        if (data[i] > value) {
            index = i;
            value = data[i];
        }
}

double CMathVector::MeanSqrt() const
{
    if (length <= 0)
        return 1.0;
    // {4, 9} gives (2 + 3) / 2 = 2.5; an element below zero makes the result NaN.
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += std::sqrt(data[i]);
    return sum / length;
}

int CMathVector::WriteToFile(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return -1;
    for (int i = 0; i < length; ++i)
        std::fprintf(file, "%3.15f\n", data[i]);
    std::fprintf(file, "\n");
    bool failed = std::ferror(file) != 0;
    // fclose runs whatever ferror found, so the file is closed in either case.
    failed = (std::fclose(file) != 0) || failed;
    return failed ? -1 : 0;
}
