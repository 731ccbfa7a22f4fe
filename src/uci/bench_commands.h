// "bench", "test" and "testbook".
#pragma once

void run_bench_command();
void run_test_command();
void run_book_speed_test();
