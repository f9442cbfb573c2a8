#pragma once

// Damped springs: the simulation, presets by perceived duration and bounce,
// and SpringCurve, which turns a spring into an easing curve.

#include <optional>

namespace ui {

struct SpringDescription
{
    double mass = 1;
    double stiffness = 100;
    double damping = 20;

    // A spring that feels `seconds` long and bounces by `bounce`: mass 1,
    // stiffness (2π / seconds)², damping 2ζ√stiffness with ζ = 1 − bounce
    // for a positive bounce, else 1 / (1 + bounce).
    [[nodiscard]] static SpringDescription withDurationAndBounce(double seconds, double bounce = 0);

    bool operator==(const SpringDescription &) const = default;
};

// When a simulation counts as done: this close to its end and this slow.
struct Tolerance
{
    double distance = 1e-3;
    double velocity = 1e-3;
};

// The motion of a damped spring from `start` to `end` with a starting
// velocity, in closed form (critically, over- or under-damped).
class SpringSimulation
{
public:
    SpringSimulation(const SpringDescription &spring, double start, double end, double velocity,
                     Tolerance tolerance = {});

    // Position and velocity `seconds` after the start.
    [[nodiscard]] double x(double seconds) const;
    [[nodiscard]] double dx(double seconds) const;
    [[nodiscard]] bool isDone(double seconds) const;

    [[nodiscard]] double end() const { return _end; }
    [[nodiscard]] const Tolerance &tolerance() const { return _tolerance; }

private:
    enum class Kind { critical, over, under };

    // Displacement from the end.
    [[nodiscard]] double displacement(double t) const;

    Kind _kind;
    double _end;
    Tolerance _tolerance;
    // critical: r, c1, c2; over: r1, r2, c1, c2; under: r (decay), w, c1, c2.
    double _r1 = 0;
    double _r2 = 0;
    double _c1 = 0;
    double _c2 = 0;
};

// An easing curve that follows a 0-to-1 spring over `durationSeconds` and
// spreads what the spring has not yet covered at the end evenly over the
// curve, so that it starts at exactly 0 and ends at exactly 1.
class SpringCurve
{
public:
    SpringCurve(const SpringDescription &spring, double durationSeconds);

    [[nodiscard]] double transform(double t) const;
    double operator()(double t) const { return transform(t); }

    [[nodiscard]] double durationSeconds() const { return _duration; }

private:
    SpringSimulation _simulation;
    double _duration;
    mutable std::optional<double> _residual;
};

} // namespace ui
