/*
 * Solves a damped spring in closed form and shapes the result into an easing curve. The
 * simulation's constructor picks one of three solutions by the damping and fits its coefficients
 * to the start position and velocity. Position and velocity can then be read at any time without
 * stepping. SpringCurve runs such a simulation from 0 to 1 and corrects its end.
 */
#include "platform/ui/motion/spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

SpringDescription SpringDescription::withDurationAndBounce(double seconds, double bounce)
{
    // With a mass of 1 this makes `seconds` the undamped period: 0.5 gives (4π)², about 157.9. It
    // must not be 0.
    const double stiffness = std::pow(2 * std::numbers::pi / seconds, 2);
    // Bounce 0.3 gives 0.7, under-damped; 0 gives 1, critical; -0.25 gives about 1.33,
    // over-damped. It must stay above -1.
    const double ratio = bounce > 0 ? 1 - bounce : 1 / (1 + bounce);
    return SpringDescription{1, stiffness, 2 * ratio * std::sqrt(stiffness)};
}

SpringSimulation::SpringSimulation(const SpringDescription &spring, double start, double end, double velocity,
                                   Tolerance tolerance)
    : _end(end)
    , _tolerance(tolerance)
{
    const double m = spring.mass;
    const double k = spring.stiffness;
    const double c = spring.damping;
    const double distance = start - end;
    const double cmk = c * c - 4 * m * k;
    // Presets of no bounce are meant critical; rounding in √k must not tip
    // them into a nearly degenerate over- or under-damped form.
    const double scale = std::max(c * c, 4 * m * k);
    if (std::abs(cmk) <= 1e-9 * scale) {
        _kind = Kind::critical;
        _r1 = -c / (2 * m);
        _c1 = distance;
        // Follows from the velocity at time 0, which is _r1 * _c1 + _c2.
        _c2 = velocity - _r1 * distance;
    } else if (cmk > 0) {
        _kind = Kind::over;
        _r1 = (-c - std::sqrt(cmk)) / (2 * m);
        _r2 = (-c + std::sqrt(cmk)) / (2 * m);
        // The roots differ here, since nearly equal ones went to the critical branch.
        _c2 = (velocity - _r1 * distance) / (_r2 - _r1);
        _c1 = distance - _c2;
    } else {
        _kind = Kind::under;
        _r1 = -c / (2 * m);
        // In this form _r2 is the angular frequency of the swing, not a second root.
        _r2 = std::sqrt(4 * m * k - c * c) / (2 * m);
        _c1 = distance;
        _c2 = (velocity - _r1 * distance) / _r2;
    }
}

double SpringSimulation::displacement(double t) const
{
    switch (_kind) {
    case Kind::critical:
        return (_c1 + _c2 * t) * std::exp(_r1 * t);
    case Kind::over:
        return _c1 * std::exp(_r1 * t) + _c2 * std::exp(_r2 * t);
    case Kind::under:
        return std::exp(_r1 * t) * (_c1 * std::cos(_r2 * t) + _c2 * std::sin(_r2 * t));
    }
    return 0;
}

double SpringSimulation::x(double seconds) const
{
    return _end + displacement(seconds);
}

double SpringSimulation::dx(double t) const
{
    switch (_kind) {
    case Kind::critical: {
        const double power = std::exp(_r1 * t);
        return _r1 * (_c1 + _c2 * t) * power + _c2 * power;
    }
    case Kind::over:
        return _c1 * _r1 * std::exp(_r1 * t) + _c2 * _r2 * std::exp(_r2 * t);
    case Kind::under: {
        const double power = std::exp(_r1 * t);
        const double cosine = std::cos(_r2 * t);
        const double sine = std::sin(_r2 * t);
        return power * (_c2 * _r2 * cosine - _c1 * _r2 * sine) + _r1 * power * (_c2 * sine + _c1 * cosine);
    }
    }
    return 0;
}

bool SpringSimulation::isDone(double seconds) const
{
    // Both are needed: a swinging spring has no displacement as it crosses the target and no
    // velocity where it turns.
    return std::abs(displacement(seconds)) < _tolerance.distance && std::abs(dx(seconds)) < _tolerance.velocity;
}

SpringCurve::SpringCurve(const SpringDescription &spring, double durationSeconds)
    : _simulation(spring, 0, 1, 0)
    , _duration(durationSeconds)
{
}

double SpringCurve::transform(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Worked out at the first use and kept: how far the spring still is from 1 when the span ends.
    if (!_residual)
        _residual = 1 - _simulation.x(_duration);
    // Spreads that gap evenly over the run, so the curve meets 1 without a jump. If the spring
    // ends at 0.98, t = 0.5 adds 0.01.
    return _simulation.x(_duration * t) + *_residual * t;
}

} // namespace ui
