/*
 * Implements the polynomial arithmetic that the filter design uses to expand and combine its
 * terms. Coefficients are indexed by power, and reads outside the stored range give 0, so operands
 * of different lengths combine without padding.
 */
#include "Services/Tempo/Polynom.h"

#include <algorithm>

Polynom::Polynom(std::initializer_list<double> coefficients)
    : coefficients_(coefficients)
{
}

Polynom::Polynom(std::vector<double> coefficients)
    : coefficients_(std::move(coefficients))
{
}

double Polynom::operator[](int power) const noexcept
{
    if (power < 0 || power > GetDegree()) {
        return 0.0;
    }
    return coefficients_[static_cast<std::size_t>(power)];
}

Polynom Polynom::operator+(const Polynom& other) const
{
    std::vector<double> sum(std::max(coefficients_.size(), other.coefficients_.size()), 0.0);
    for (std::size_t i = 0; i < sum.size(); ++i) {
        sum[i] = (*this)[static_cast<int>(i)] + other[static_cast<int>(i)];
    }
    return Polynom(std::move(sum));
}

Polynom Polynom::operator*(const Polynom& other) const
{
    if (coefficients_.empty() || other.coefficients_.empty()) {
        return Polynom();
    }
    // Multiplying powers adds their exponents, hence i + j: {1, 1} times {1, -1} gives {1, 0, -1}.
    std::vector<double> product(coefficients_.size() + other.coefficients_.size() - 1, 0.0);
    for (std::size_t i = 0; i < coefficients_.size(); ++i) {
        for (std::size_t j = 0; j < other.coefficients_.size(); ++j) {
            product[i + j] += coefficients_[i] * other.coefficients_[j];
        }
    }
    return Polynom(std::move(product));
}

Polynom Polynom::operator*(double factor) const
{
    Polynom scaled(*this);
    scaled *= factor;
    return scaled;
}

Polynom& Polynom::operator*=(double factor)
{
    for (double& coefficient : coefficients_) {
        coefficient *= factor;
    }
    return *this;
}

Polynom Polynom::Power(int exponent) const
{
    // Starting from 1 makes exponent 0 return 1, which the bilinear sum needs for its end terms.
    Polynom result = Constant(1.0);
    for (int i = 0; i < exponent; ++i) {
        result = result * *this;
    }
    return result;
}

void Polynom::Extend(int degree)
{
    // Never shortens; trailing zeros that are already there stay.
    if (degree > GetDegree()) {
        coefficients_.resize(static_cast<std::size_t>(degree) + 1, 0.0);
    }
}

void Polynom::DropConstant()
{
    if (!coefficients_.empty()) {
        // Every remaining coefficient moves down one power, so in a filter denominator a[0] then
        // belongs to the previous output.
        coefficients_.erase(coefficients_.begin());
    }
}
