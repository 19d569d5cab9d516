#pragma once

#include <vector>

// A direct-form recursive filter: y(n) = sum b[k] x(n-k) - sum a[k] y(n-1-k),
// with the histories kept in rings. Built as the identity (b = {1}, no a);
// the designs are second-order Butterworth filters mapped to the sampled
// domain by the bilinear transform.
class Filter {
public:
    Filter();
    virtual ~Filter() = default;
    Filter(const Filter&) = default;
    Filter& operator=(const Filter&) = default;

    // The order argument does not change the second-order design.
    virtual void DesignLowPass(int order, double rate, double cutoff);
    virtual void DesignBandPass(int order, double rate, double low, double high);
    virtual void DesignHighPass(int order, double rate, double cutoff);
    // The output for the newest input, from the histories.
    virtual double Compute();

    // Runs one sample through the filter.
    double Step(double x);

    const std::vector<double>& GetFeedForward() const noexcept { return b_; }
    // a[0] applies to the previous output.
    const std::vector<double>& GetFeedback() const noexcept { return a_; }

protected:
    // Sets the coefficients and clears the histories.
    void SetCoefficients(std::vector<double> b, std::vector<double> a);

    std::vector<double> b_;
    std::vector<double> a_;
    std::vector<double> inputs_;
    std::vector<double> outputs_;
    // Where the newest input and output are.
    int inputPosition_ = 0;
    int outputPosition_ = 0;
};
