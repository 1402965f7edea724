/*
 * Holds the run's one tally, which ResetProgramState puts back to its defaults.
 */
#include "scan/run_tally.h"

RunTally Tally;
