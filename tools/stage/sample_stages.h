// Crafted stages that the solver's tests and its benchmark share.
#pragma once

// Twelve planets spread over the field, the goal in the far corner: the ball
// crashes at once without a press, and the fewest presses (four) come close
// together at the start.
inline constexpr const char* TwelvePlanetsStage = R"(
planet 0   90  60  18 0
planet 1  200  50  20 1
planet 2  320  80  16 0
planet 3   60 180  20 0
planet 4  170 160  22 1
planet 5  290 190  18 0
planet 6  370 250  15 1
planet 7   80 300  20 1
planet 8  200 280  18 0
planet 9  300 330  20 0
planet 10 140 370  16 1
planet 11 250 390  14 0
goal 370 370 12
)";
