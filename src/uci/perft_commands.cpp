#include "uci/perft_commands.h"

void run_testperft_command() {}
void run_testperft960_command() {}
