// "testperft" and "testperft960".
#pragma once

void run_testperft_command();
void run_testperft960_command();
