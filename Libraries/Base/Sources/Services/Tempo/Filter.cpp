#include "Services/Tempo/Filter.h"

#include <cmath>

#include "Services/Tempo/Polynom.h"

namespace {

// The single-precision pi of the original design, kept so that the
// coefficients come out the same.
constexpr double kPi = 3.1415927410125732;
const double kSqrt2 = std::sqrt(2.0);

// The analogue frequency that lands on f after the bilinear transform.
double Warp(double rate, double f)
{
    return 2.0 * rate * std::tan(kPi * f / rate);
}

// Maps H(s) = numerator / denominator to the sampled domain with
// s = 2 rate (1 - x) / (1 + x), x the unit delay, both multiplied through by
// (1 + x)^degree and normalised so that the denominator starts with 1.
void Bilinear(const Polynom& numerator, const Polynom& denominator, double rate, std::vector<double>& b,
              std::vector<double>& a)
{
    const int degree = std::max(numerator.GetDegree(), denominator.GetDegree());
    const double k = 2.0 * rate;
    const Polynom minus({1.0, -1.0});
    const Polynom plus({1.0, 1.0});
    Polynom num;
    Polynom den;
    for (int power = 0; power <= degree; ++power) {
        const Polynom term = minus.Power(power) * plus.Power(degree - power) * std::pow(k, power);
        num = num + term * numerator[power];
        den = den + term * denominator[power];
    }
    num.Extend(degree);
    den.Extend(degree);
    const double scale = 1.0 / den[0];
    num *= scale;
    den *= scale;
    den.DropConstant();
    b = num.GetCoefficients();
    a = den.GetCoefficients();
}

} // namespace

Filter::Filter()
    : b_{1.0}
    , inputs_(1, 0.0)
{
}

void Filter::SetCoefficients(std::vector<double> b, std::vector<double> a)
{
    b_ = std::move(b);
    a_ = std::move(a);
    inputs_.assign(b_.size(), 0.0);
    outputs_.assign(a_.size(), 0.0);
    inputPosition_ = 0;
    outputPosition_ = 0;
}

void Filter::DesignLowPass(int /*order*/, double rate, double cutoff)
{
    const double w = Warp(rate, cutoff);
    std::vector<double> b;
    std::vector<double> a;
    Bilinear(Polynom({w * w}), Polynom({w * w, kSqrt2 * w, 1.0}), rate, b, a);
    SetCoefficients(std::move(b), std::move(a));
}

void Filter::DesignHighPass(int /*order*/, double rate, double cutoff)
{
    // 1 / (S^2 + sqrt2 S + 1) with S = w / s.
    const double w = Warp(rate, cutoff);
    std::vector<double> b;
    std::vector<double> a;
    Bilinear(Polynom({0.0, 0.0, 1.0}), Polynom({w * w, kSqrt2 * w, 1.0}), rate, b, a);
    SetCoefficients(std::move(b), std::move(a));
}

void Filter::DesignBandPass(int /*order*/, double rate, double low, double high)
{
    // 1 / (S^2 + sqrt2 S + 1) with S = (s^2 + w1 w2) / ((w2 - w1) s).
    const double w1 = Warp(rate, low);
    const double w2 = Warp(rate, high);
    const Polynom centre({w1 * w2, 0.0, 1.0});
    const Polynom width({0.0, w2 - w1});
    std::vector<double> b;
    std::vector<double> a;
    Bilinear(width * width, centre * centre + width * centre * kSqrt2 + width * width, rate, b, a);
    SetCoefficients(std::move(b), std::move(a));
}

double Filter::Compute()
{
    double y = 0.0;
    const std::size_t nb = b_.size();
    for (std::size_t k = 0; k < nb; ++k) {
        y += b_[k] * inputs_[(static_cast<std::size_t>(inputPosition_) + k) % nb];
    }
    const std::size_t na = a_.size();
    for (std::size_t k = 0; k < na; ++k) {
        y -= a_[k] * outputs_[(static_cast<std::size_t>(outputPosition_) + k) % na];
    }
    return y;
}

double Filter::Step(double x)
{
    const int nb = static_cast<int>(inputs_.size());
    if (nb > 0) {
        inputPosition_ = (inputPosition_ + nb - 1) % nb;
        inputs_[static_cast<std::size_t>(inputPosition_)] = x;
    }
    const double y = Compute();
    const int na = static_cast<int>(outputs_.size());
    if (na > 0) {
        outputPosition_ = (outputPosition_ + na - 1) % na;
        outputs_[static_cast<std::size_t>(outputPosition_)] = y;
    }
    return y;
}
