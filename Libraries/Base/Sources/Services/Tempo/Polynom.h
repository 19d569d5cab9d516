#pragma once

#include <initializer_list>
#include <vector>

// A polynomial with real coefficients, lowest power first: the working type
// of the filter design.
class Polynom {
public:
    Polynom() = default;
    Polynom(std::initializer_list<double> coefficients);
    explicit Polynom(std::vector<double> coefficients);

    static Polynom Constant(double value) { return Polynom({value}); }

    // -1 for the empty polynomial.
    int GetDegree() const noexcept { return static_cast<int>(coefficients_.size()) - 1; }
    // 0 beyond the degree.
    double operator[](int power) const noexcept;
    const std::vector<double>& GetCoefficients() const noexcept { return coefficients_; }

    Polynom operator+(const Polynom& other) const;
    Polynom operator*(const Polynom& other) const;
    Polynom operator*(double factor) const;
    Polynom& operator*=(double factor);
    // Raised to a whole power (1 for 0).
    Polynom Power(int exponent) const;
    // Raises the degree to at least degree with zero coefficients.
    void Extend(int degree);
    // Divides by the variable, dropping the constant term.
    void DropConstant();

private:
    std::vector<double> coefficients_;
};
