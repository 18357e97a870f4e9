// PLOTCK: exercises the graphics layer end to end: device selection, colours,
// line styles, rotated text, markers, the screen cursor and every hardcopy.
#include <string>
#include <string_view>

#include "plot/plot_layer.hpp"
#include "plotck_figures.hpp"
#include "terminal/command_line.hpp"
#include "terminal/listing.hpp"     // setProgramInvocation, BuildDate
#include "terminal/run_stop.hpp"    // stopRun
#include "terminal/term_input.hpp"  // termInput, UpperCase
#include "terminal/unit_table.hpp"

namespace {

// The help text for -h and --help. Its example pipes four answers in the order the prompts come: Z
// for no screen, B for PostScript, an empty line for the <CR> after the ellipses, and N to the
// repeat question.
constexpr std::string_view kUsage =
    "Usage: plotck\n"
    "\n"
    "Display test of the graphics layer: 41 concentric ellipses in the seven\n"
    "pen colours, then 28 nested squares in every line style with labelled\n"
    "edges, on an X window and as hardcopy.\n"
    "\n"
    "Reads:  only the answers (the screen options need an X display)\n"
    "Writes: the hardcopy: Plot_Ck.HGL (HP-GL/2), Plot_Ck.PS (PostScript) or\n"
    "        one NAME.EPS per figure; while a figure is drawn, the scratch\n"
    "        file PLOTFL.TMP, removed again\n"
    "Asks:   the screen option (A: X window, B: persistent X window, Z: no\n"
    "        screen); with a screen, whether to save graphics; the hardcopy\n"
    "        option (A: HP-GL/2, B: PostScript, C: EPS per figure, D and E: B\n"
    "        and C in colour); <CR> between the figures; with a screen,\n"
    "        whether to keep each figure; for EPS a title and a file name of\n"
    "        at most 8 characters; whether to draw the squares again\n"
    "On the screen, left clicks in the square figure label points, the right\n"
    "button ends the figure and a key in the window ends each plot.\n"
    "Answers can be recorded into a macro file (@M) and replayed (@R).\n"
    "\n"
    "Example (no screen needed; writes Plot_Ck.PS with two pages):\n"
    "  printf 'Z\\nB\\n\\nN\\n' | plotck\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n";

}  // namespace

// The ellipse figure is drawn once and the square figure at least once. The squares are drawn
// again for as long as the reply starts with Y.
int main(int argc, char** argv) {
  setProgramInvocation(argv[0]);
  // Operands::None means the program takes no operands, only the help options.
  readCommandLine(argc, argv, {"plotck", kUsage, Operands::None});
  UnitTable& units = unitTable();
  units.writeLine(UnitTable::kTerminalOut, " PLOTCK starting");
  units.writeLine(UnitTable::kTerminalOut, " PLOTCK linked " + BuildDate());

  PlotLayer& layer = plotLayer();
  // The base name matches the hardcopy file names the usage text lists (Plot_Ck.HGL, Plot_Ck.PS).
  // Devices are chosen before any figure is drawn.
  layer.selectDevices("Plot_Ck", 7);
  drawEllipses(layer);

  std::string answer(1, ' ');
  termInput().nextItem("Hit a <CR> to continue", TermInput::kFreshLine, answer);
  do {
    drawSquaresWithCursor(layer);
    // The buffer is reset to a blank before each prompt. The loop test then sees this prompt's
    // reply and never the previous Y, so a reply that leaves the buffer alone counts as the
    // default N.
    answer.assign(1, ' ');
    termInput().nextItem("Do again (Y,<N>)?", TermInput::kFreshLine, answer);
    // Only the first character is upper-cased and tested, so y and Y both repeat.
    UpperCase(answer, 1);
  } while (answer[0] == 'Y');

  // The layer is closed before stopRun, which ends the run with the completion message.
  layer.close();
  stopRun(" Plotck complete");
}
