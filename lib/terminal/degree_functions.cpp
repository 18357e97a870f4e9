// Trigonometric functions of degrees.
#include "terminal/degree_functions.hpp"

#include <cmath>

// The product is rounded to float before widening, so the result follows the single-precision
// radian value, not the exact angle.
float cosDeg(float degrees) { return static_cast<float>(std::cos(static_cast<double>(degrees * kDegreesToRadians))); }
float sinDeg(float degrees) { return static_cast<float>(std::sin(static_cast<double>(degrees * kDegreesToRadians))); }
float tanDeg(float degrees) { return static_cast<float>(std::tan(static_cast<double>(degrees * kDegreesToRadians))); }
