// The per-phase control record of the distance program ("  BDAG CDAT<p>"):
// the words DMAX and DAGL with their cut-offs, the Fourier-peak option and the
// coordinate mode, in this order.
#pragma once

#include <string>
#include <string_view>

#include "geometry/dist_angle_control.hpp"

// "  BDAG CDAT" and the phase number as one digit.
std::string controlRecordKey(int phase);

// Parses the record's 68-character value. The words are positional: word 1 is
// "DMAX" followed by its number or is used up; the next word is "DAGL" followed
// by its number or is used up; the next gives the peak option (its first 4
// characters, blank when there is none); the next the coordinate mode ("DFLT"
// when there is none). Words are compared on their first 4 characters, upper-
// cased. 0: parsed; 1: the number after DMAX or DAGL is not a number
// (badWord gets the keyword and the word; that cut-off is left absent).
int parseControlRecord(std::string_view value, DistAngleControl& control, std::string& badWord);
