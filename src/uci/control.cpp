#include "uci/control.h"

#include "platform/os_layer.h"
#include "search/search_driver.h"

EngineControl engine_control{};

int32_t target_time = 0;
int32_t single_move_time = 0;
int32_t abort_time = 0;

const char* engine_state_text(EngineState state) {
    switch (state) {
        case ENGINE_WAITING: return "Waiting";
        case ENGINE_THINKING: return "Thinking";
        case ENGINE_START_THINKING: return "Start Thinking";
    }
    return "Waiting";
}

void wait_for_engine_state(EngineState state) {
    while (engine_control.engine_state.load() != state) sleep_one_ms();
}

unsigned search_thread_main(void*) {
    // The state is already Waiting from program start. Storing it here again
    // would swallow a "go" read before this thread got going: "go" would see
    // its hand-over taken and return, and the search would never run.
    engine_control.stop_requested.store(0);
    while (!engine_control.quit_requested.load()) {
        if (engine_control.engine_state.load() == ENGINE_START_THINKING) {
            run_search();
            // Clear the flag before announcing the wait, so a waiting command thread
            // never sees a stale stop.
            engine_control.stop_requested.store(0);
            engine_control.engine_state.store(ENGINE_WAITING);
            continue;
        }
        sleep_one_ms();
    }
    return 0;
}
