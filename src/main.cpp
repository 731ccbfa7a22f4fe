#include "uci/command_loop.h"

// Hands over to run_engine, whose result becomes the process exit status.
int main() { return run_engine(); }
