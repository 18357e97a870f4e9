// The opening of a program's listing on an experiment: the title from the
// experiment's description record, the page header and the program's banner.
#pragma once

#include <string_view>

#include "expfile/experiment_file.hpp"  // OpenExperiment

// Whether the terminal gets the banner of a listing that goes to a file.
enum class BannerOnTerminal {
  no,     // the listing alone gets the page header and the banner (on the terminal when it is the listing)
  first,  // the terminal gets the banner first; a listing file then gets the page header and the banner
};

// Sets the listing title from value columns 3-68 of "      DESCR " (blank
// without the record) and writes the page header and the banner of
// programName with its description, as bannerOnTerminal says.
void writeRunPrologue(const OpenExperiment& experiment, std::string_view programName, std::string_view description,
                      BannerOnTerminal bannerOnTerminal);
