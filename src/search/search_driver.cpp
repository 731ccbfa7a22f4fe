#include "search/search_driver.h"

#include "uci/control.h"

void run_search() { engine_control.engine_state.store(ENGINE_THINKING); }
