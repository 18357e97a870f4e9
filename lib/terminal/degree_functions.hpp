// Angles in degrees, as every program of the suite takes them: the conversion
// constants and the trigonometric functions of degrees.
#pragma once

// pi/180 and 180/pi as the suite has always rounded them.
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.295776f;

// Trigonometric functions of an angle in degrees: the angle is turned into
// radians in single precision, the function evaluated in double and rounded.
float cosDeg(float degrees);
float sinDeg(float degrees);
float tanDeg(float degrees);
